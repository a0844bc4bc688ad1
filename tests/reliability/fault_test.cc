// Failing file-system calls at every step of a message's life, of the
// commit of a batch and of the run around it: the run goes on or halts as
// its error model says, with the right exit code and log, no incoming
// message is ever damaged, and the next run finishes the work with every
// message formatted once and nothing left behind.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

#include "reliability_support.h"

namespace zephanor::reliability {
namespace {

enum class Outcome {
  MessageSkipped,  // one message fails, the others are formatted: exit 1
  HaltAtMessage,   // writing or placing a message fails (no fault of the
                   // message): the run halts there, exit 2; what was done
                   // before stays done, the rest untouched
  HaltBefore,      // the run halts before any message is touched
  WriteToPrompt,   // the WriteTo probe failed: the create prompt, answered No
  HaltAtEnd,       // every message formatted, then the halt
  Unnoticed,       // the run ends as if nothing had failed
};

// What the log and the screen must say.
struct Report {
  std::string errorLine;  // the log's error report, or ""
  std::string screen;     // a text the transcript must hold
  std::string logLine;    // a further line the log must hold, or ""
};

// The texts of a report one by one.
Report Says(const std::string& errorLine, const std::string& screen, const std::string& logLine) {
  return {errorLine, screen, logLine};
}

// A failure of the disk while messages are written or placed halts the run.
Report DiskHalt(int code, const std::string& text) {
  const std::string number = std::to_string(code);
  return {"ERROR #" + number + " {" + text + "} IN ROUTINE #26",
          " Program reports ERROR #" + number + ", {" + text + "} in routine #26...",
          "Generic ERROR Reported!"};
}

struct FaultCase {
  std::string name;
  bool writeTo;
  // The shim's selection; op "" means no shim (fileSizeLimit instead).
  std::string op;
  std::string path;
  int nth;
  std::string err;
  Outcome outcome;
  int exitCode;
  Report report;
  // The messages formatted by the failing run, whatever the directory
  // order; -1 when that order decides.
  int formatted;
  bool journalLeft = false;  // WriteTo: left for the next start to finish
  bool noRenameAt2 = false;  // copies placed by link, as where renameat2 is missing
  long long fileSizeLimit = -1;
  std::string cause = "";  // the system's text a message not read is named with
};

// Three formattable messages; the fault hits the second one handled (the
// directory order decides which file that is), or the long one, which alone
// is over the file-size limit.
std::vector<TestMessage> ThreeMessages(bool withLongOne) {
  std::vector<TestMessage> messages = MakeNetmail(3);
  if (withLongOne) messages[1] = MakeLongMessage(2, 3000);
  return messages;
}

// Every step of a message's life and of the commit of a batch (the three
// messages are one batch: written to temporaries, flushed together, placed,
// in WriteTo mode under a journal before the incoming files are deleted),
// then the run around it.
const FaultCase kCases[] = {
    {"ReadingTheMessage", false, "open", ".msg", 2, "EACCES", Outcome::MessageSkipped, 1,
     Says("ERROR #75 {Path File Access} IN ROUTINE #30", " (ERROR!)", ""), 2, false, false, -1,
     "Permission denied"},
    {"CreatingTheTempFile", true, "open", "out/.zephanor-", 2, "EMFILE", Outcome::HaltAtMessage, 2,
     DiskHalt(67, "Too Many Files"), 1},
    {"WritingTheTempFileDiskFull", false, "write", ".zephanor-", 2, "ENOSPC",
     Outcome::HaltAtMessage, 2, DiskHalt(61, "Disk Full"), 1},
    {"WritingTheTempFileIoError", true, "write", "out/.zephanor-", 2, "EIO", Outcome::HaltAtMessage,
     2, DiskHalt(57, "Device I/O Error"), 1},
    {"FileSizeLimit", false, "", "", 0, "", Outcome::HaltAtMessage, 2, DiskHalt(61, "Disk Full"),
     -1, false, false, 64 * 1024},
    {"CreatingTheJournal", true, "open", kJournal, 1, "EACCES", Outcome::HaltAtMessage, 2,
     DiskHalt(75, "Path File Access"), 0},
    {"WritingTheJournal", true, "write", kJournal, 1, "ENOSPC", Outcome::HaltAtMessage, 2,
     DiskHalt(61, "Disk Full"), 0},
    {"SyncingTheTempFiles", false, "syncfs", "netmail", 1, "EIO", Outcome::HaltAtMessage, 2,
     DiskHalt(57, "Device I/O Error"), 0},
    {"SyncingTheCopies", true, "syncfs", "out", 1, "EIO", Outcome::HaltAtMessage, 2,
     DiskHalt(57, "Device I/O Error"), 0},
    {"CheckingTheMessageBeforeReplacing", false, "stat", ".msg", 2, "EIO", Outcome::HaltAtMessage,
     2, DiskHalt(57, "Device I/O Error"), 1},
    {"RenamingIntoPlace", false, "rename", ".zephanor-", 2, "EROFS", Outcome::HaltAtMessage, 2,
     DiskHalt(70, "Permission Denied"), 1},
    {"PlacingTheCopy", true, "rename", ".zephanor-", 2, "EIO", Outcome::HaltAtMessage, 2,
     DiskHalt(57, "Device I/O Error"), 1, true},
    {"LinkingTheCopy", true, "link", ".zephanor-", 2, "EIO", Outcome::HaltAtMessage, 2,
     DiskHalt(57, "Device I/O Error"), 1, true, true},
    {"SyncingTheNetmailDirectory", false, "fsync", "netmail", 1, "EIO", Outcome::HaltAtMessage, 2,
     DiskHalt(57, "Device I/O Error"), 3},
    {"SyncingTheWriteToDirectory", true, "fsync", "out", 1, "EIO", Outcome::HaltAtMessage, 2,
     DiskHalt(57, "Device I/O Error"), 3, true},
    // The probe is the first file deleted in the netmail directory.
    {"RemovingTheIncomingFileDenied", true, "unlink", "netmail/", 3, "EACCES",
     Outcome::MessageSkipped, 1,
     Says("ERROR #75 {Path File Access} IN ROUTINE #26", " Total Messages Formatted: 2 of 3", ""),
     2},
    {"RemovingTheIncomingFileIoError", true, "unlink", "netmail/", 3, "EIO", Outcome::HaltAtMessage,
     2, DiskHalt(57, "Device I/O Error"), 3, true},
    {"SyncingTheDeletions", true, "fsync", "netmail", 1, "EIO", Outcome::HaltAtMessage, 2,
     DiskHalt(57, "Device I/O Error"), 3, true},
    {"RemovingTheJournal", true, "unlink", kJournal, 1, "EIO", Outcome::Unnoticed, 1,
     Says("", " Total Messages Formatted: 3 of 3", ""), 3, true},
    // The run around it.
    {"CreatingTheSemaphore", false, "open", "zephanor.sem", 1, "EACCES", Outcome::HaltBefore, 2,
     Says("ERROR #75 {Path File Access} IN ROUTINE #30", " Program Halted!",
          "Generic ERROR Reported!"),
     0},
    {"WritingTheSemaphore", false, "write", "zephanor.sem", 1, "ENOSPC", Outcome::HaltBefore, 2,
     Says("ERROR #61 {Disk Full} IN ROUTINE #30", " Program Halted!", "Generic ERROR Reported!"),
     0},
    {"CreatingTheNetmailProbe", false, "open", "netmail/temp.$$$", 1, "EROFS", Outcome::HaltBefore,
     2,
     Says("ERROR #70 {Permission Denied} IN ROUTINE #13", "} doesn't seem to exist...",
          "} does not seem to exist!"),
     0},
    {"DeletingTheNetmailProbe", false, "unlink", "netmail/temp.$$$", 1, "EACCES",
     Outcome::HaltBefore, 2,
     Says("ERROR #75 {Path File Access} IN ROUTINE #13", "} doesn't seem to exist...",
          "} does not seem to exist!"),
     0},
    // A WriteTo directory that is there but refuses writes is not offered
    // for creation: the run halts.
    {"CreatingTheWriteToProbe", true, "open", "out/temp.$$$", 1, "EACCES", Outcome::HaltBefore,
     2,
     Says("ERROR #75 {Path File Access} IN ROUTINE #14", " Oops!  WriteTo path {OUT} cannot be written!",
          "Oops!  WriteTo path {OUT} cannot be written!"),
     0},
    {"MeasuringTheLog", false, "open", "zephanor.log", 1, "EACCES", Outcome::HaltBefore, 2,
     Says("ERROR #75 {Path File Access} IN ROUTINE #15", " Program Halted!",
          "Generic ERROR Reported!"),
     0},
    // The first open measures the log, the second reads its last byte (a
    // log that does not end with a line end gets one), the third appends.
    {"OpeningTheLogAtTheEnd", false, "open", "zephanor.log", 3, "EACCES", Outcome::HaltAtEnd, 2,
     Says("", "} PATH invalid!", ""), 3},
    {"AppendingToTheLog", true, "write", "zephanor.log", 1, "ENOSPC", Outcome::HaltAtEnd, 2,
     Says("", "} PATH invalid!", ""), 3},
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

// The transcript without its line ends: a long line wraps at the window edge.
std::string Flat(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
  return text;
}

// The messages named in the log's lines that start with key, up to "}".
std::set<std::string> NamedInLog(const std::string& log, const std::string& key) {
  std::set<std::string> names;
  for (std::size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
    const std::size_t start = at + key.size();
    names.insert(log.substr(start, log.find('}', start) - start));
  }
  return names;
}

// The messages the log reports as failed: unreadable, or not placed.
std::set<std::string> FailedMessages(const std::string& log) {
  std::set<std::string> names = NamedInLog(log, "Error reading netmail message {");
  names.merge(NamedInLog(log, "Error placing netmail message {"));
  return names;
}

// The messages the log reports as formatted: not given up afterwards.
std::set<std::string> FormattedMessages(const std::string& log) {
  std::set<std::string> names = NamedInLog(log, "Formatted: {");
  for (const auto& name : NamedInLog(log, "Error placing netmail message {")) names.erase(name);
  for (std::size_t at = log.find("} left as it was, for the next run"); at != std::string::npos;
       at = log.find("} left as it was, for the next run", at + 1)) {
    const std::size_t open = log.rfind('{', at);
    names.erase(log.substr(open + 1, at - open - 1));
  }
  return names;
}

// Where each message is: formatted (in place, or copied to OUT), and still
// incoming; any other bytes are a failure.
struct Where {
  std::set<std::string> formatted;
  std::set<std::string> incoming;  // as it was
  std::set<std::string> twice;     // WriteTo: copied and still incoming
};

Where Look(const Scratch& s, const std::vector<TestMessage>& messages, bool writeTo) {
  Where w;
  std::map<std::string, const TestMessage*> byCopy;
  for (const auto& m : messages) byCopy[m.formatted] = &m;
  if (writeTo) {
    for (const auto& name : s.List("out")) {
      if (!IsMessageName(name)) continue;
      const auto it = byCopy.find(s.Read("out/" + name));
      if (it == byCopy.end()) {
        ADD_FAILURE() << "out/" << name << " is not a formatted message";
      } else if (!w.formatted.insert(it->second->name).second) {
        ADD_FAILURE() << it->second->name << " copied twice";
      }
    }
  }
  for (const auto& m : messages) {
    if (!s.Exists("netmail/" + m.name)) {
      if (!w.formatted.count(m.name)) ADD_FAILURE() << m.name << " is lost";
      continue;
    }
    const std::string bytes = s.Read("netmail/" + m.name);
    if (bytes == m.original) {
      w.incoming.insert(m.name);
      if (w.formatted.count(m.name)) w.twice.insert(m.name);
    } else if (!writeTo && bytes == m.formatted) {
      w.formatted.insert(m.name);
    } else {
      ADD_FAILURE() << m.name << " is neither its original nor its formatted form";
    }
  }
  return w;
}

// The names in a directory that are no message.
std::vector<std::string> Hidden(const Scratch& s, const std::string& dir) {
  std::vector<std::string> names;
  if (!s.Exists(dir)) return names;
  for (const auto& name : s.List(dir)) {
    if (!IsMessageName(name)) names.push_back(name);
  }
  return names;
}

int faultsInjected[2] = {0, 0};  // in place, WriteTo

TEST_P(FaultTest, RunGoesOnOrHaltsAsTheErrorModelSaysAndTheNextRunFinishes) {
  const FaultCase& c = GetParam();
  const std::vector<TestMessage> messages = ThreeMessages(c.fileSizeLimit >= 0);
  Scratch s(Scratch::MemoryBase());
  Populate(s, messages, c.writeTo);

  RunOptions options;
  options.fileSizeLimit = c.fileSizeLimit;
  if (!c.op.empty()) {
    options.preload = ZEPHANOR_FAULT_SHIM;
    options.env = {{"ZEPHANOR_FAULT_OP", c.op},
                   {"ZEPHANOR_FAULT_PATH", c.path},
                   {"ZEPHANOR_FAULT_NTH", std::to_string(c.nth)},
                   {"ZEPHANOR_FAULT_ERRNO", c.err},
                   {"ZEPHANOR_FAULT_LOG", s.File(".fault")}};
    if (c.noRenameAt2) options.env["ZEPHANOR_FAULT_NO_RENAMEAT2"] = "1";
  }
  const RunResult run = RunZephanor(s, options);
  if (!c.op.empty()) {
    ASSERT_TRUE(s.Exists(".fault")) << "the fault never fired";
    const std::string fired = s.Read(".fault");
    EXPECT_EQ(std::count(fired.begin(), fired.end(), '\n'), 1) << fired;
    s.Remove(".fault");
  }
  ++faultsInjected[c.writeTo];

  EXPECT_EQ(run.exitCode, c.exitCode) << run.transcript << run.errors;
  EXPECT_NE(Flat(run.transcript).find(c.report.screen), std::string::npos) << run.transcript;
  // A run that stops short says why in one line on standard error; one that
  // goes on names there each message it could not read.
  if (c.outcome == Outcome::Unnoticed) {
    EXPECT_EQ(run.errors, "") << run.errors;
  } else if (c.outcome == Outcome::MessageSkipped) {
    std::string named;
    const std::string log = s.Exists("zephanor.log") ? LogText(s) : "";
    for (const std::string& name : NamedInLog(log, "Error reading netmail message {")) {
      named += "zephanor: " + s.File("netmail/" + name) + ": " + c.cause + "\n";
    }
    EXPECT_EQ(run.errors, named) << log;
  } else {
    EXPECT_EQ(run.errors.rfind("zephanor: ", 0), 0u) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  }
  EXPECT_FALSE(s.Exists("zephanor.sem"));
  const std::string log = s.Exists("zephanor.log") ? LogText(s) : "";
  if (!c.report.errorLine.empty()) {
    EXPECT_NE(log.find(c.report.errorLine), std::string::npos) << log;
  }
  if (!c.report.logLine.empty()) {
    EXPECT_NE(log.find(c.report.logLine), std::string::npos) << log;
  }

  const Where after = Look(s, messages, c.writeTo);
  if (c.formatted >= 0) {
    EXPECT_EQ(static_cast<int>(after.formatted.size()), c.formatted) << log;
  }
  switch (c.outcome) {
    case Outcome::MessageSkipped: {
      const std::set<std::string> failed = FailedMessages(log);
      ASSERT_EQ(failed.size(), 1u) << log;
      EXPECT_TRUE(after.incoming.count(*failed.begin())) << log;
      EXPECT_NE(log.find("Total NON-critical session ERRORS: 1"), std::string::npos) << log;
      EXPECT_NE(log.find("Dropping system errorlevel: 1"), std::string::npos) << log;
      break;
    }
    case Outcome::HaltAtMessage:
    case Outcome::HaltBefore:
      EXPECT_TRUE(FailedMessages(log).empty()) << "no message is blamed: " << log;
      EXPECT_NE(log.find("Run HALTED with ERRORS Reported"), std::string::npos) << log;
      break;
    case Outcome::WriteToPrompt:
    case Outcome::Unnoticed:
      break;
    case Outcome::HaltAtEnd:
      // The last batch of the log is lost with the log file.
      EXPECT_EQ(log.find("SESSION INVOKED"), std::string::npos) << log;
      break;
  }
  // What the log calls formatted is formatted, and the rest as it was.
  if (c.outcome != Outcome::HaltAtEnd) {
    EXPECT_EQ(FormattedMessages(log), after.formatted) << log;
  }
  for (const auto& m : messages) {
    EXPECT_TRUE(after.formatted.count(m.name) || after.incoming.count(m.name)) << m.name;
  }
  // A message copied and still incoming is named in the journal, which the
  // next start finishes; no temporary file is left behind, only a probe
  // whose deletion failed.
  if (!after.twice.empty()) {
    EXPECT_TRUE(s.Exists(std::string("netmail/") + kJournal));
  }
  EXPECT_EQ(s.Exists(std::string("netmail/") + kJournal), c.journalLeft);
  std::vector<std::string> leftovers = Hidden(s, "netmail");
  std::erase(leftovers, std::string(kJournal));
  if (c.name == "DeletingTheNetmailProbe") {
    // A later run cannot tell it from a file of the user's: it stays until
    // removed by hand.
    EXPECT_EQ(leftovers, std::vector<std::string>{"temp.$$$"});
    s.Remove("netmail/temp.$$$");
  } else {
    EXPECT_TRUE(leftovers.empty()) << leftovers.front();
  }
  EXPECT_TRUE(Hidden(s, "out").empty()) << Hidden(s, "out").front();

  // The next run finishes the work: each message formatted once, nothing
  // left behind.
  bool rest = false;
  for (const auto& m : messages) rest = rest || !after.formatted.count(m.name);
  const RunResult next = RunZephanor(s);
  EXPECT_EQ(next.exitCode, rest ? 1 : 0) << next.transcript << next.errors;
  const Where done = Look(s, messages, c.writeTo);
  EXPECT_EQ(done.formatted.size(), messages.size());
  EXPECT_TRUE(done.incoming.empty()) << *done.incoming.begin();
  EXPECT_TRUE(Hidden(s, "netmail").empty()) << Hidden(s, "netmail").front();
  EXPECT_TRUE(Hidden(s, "out").empty()) << Hidden(s, "out").front();
  EXPECT_FALSE(s.Exists("zephanor.sem"));
}

// A real full disk: the netmail directory on a small tmpfs, filled up. The
// first formatted message cannot be written, so the run halts with exit
// code 2 instead of skipping every message and calling it a clean exit.
TEST(FullDiskTest, AFullNetmailFileSystemHaltsTheRunWithEveryMessageAsItWas) {
  const std::vector<TestMessage> messages = MakeNetmail(3);
  Scratch s(Scratch::MemoryBase());
  s.MakeDir("netmail");
  const std::string netmail = s.File("netmail");
  if (::mount("tmpfs", netmail.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  }
  struct Unmount {
    std::string dir;
    ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
  } unmount{netmail};
  Populate(s, messages, false);
  {
    // A hidden file is no message: it only takes the space.
    std::ofstream fill(s.File("netmail/.fill"), std::ios::binary);
    const std::string block(4096, 'x');
    while (fill.write(block.data(), block.size())) {
    }
  }
  const RunResult run = RunZephanor(s);
  EXPECT_EQ(run.exitCode, 2) << run.transcript;
  EXPECT_NE(Flat(run.transcript).find(" Program reports ERROR #61, {Disk Full} in routine #26..."),
            std::string::npos)
      << run.transcript;
  const std::string log = LogText(s);
  EXPECT_NE(log.find("ERROR #61 {Disk Full} IN ROUTINE #26"), std::string::npos) << log;
  EXPECT_EQ(log.find("CLEAN EXIT"), std::string::npos) << log;
  for (const auto& m : messages) EXPECT_EQ(s.Read("netmail/" + m.name), m.original) << m.name;
  EXPECT_FALSE(s.Exists("zephanor.sem"));
}

INSTANTIATE_TEST_SUITE_P(Steps, FaultTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Prints the figure once all cases have run.
class FaultFigures : public ::testing::Environment {
 public:
  void TearDown() override {
    if (faultsInjected[0] + faultsInjected[1] > 0) {
      std::cout << "faults injected: " << faultsInjected[0] + faultsInjected[1]
                << " (in place: " << faultsInjected[0] << ", WriteTo: " << faultsInjected[1] << ")"
                << std::endl;
    }
  }
};
const auto* const kFigures = ::testing::AddGlobalTestEnvironment(new FaultFigures);

}  // namespace
}  // namespace zephanor::reliability
