// Failing file-system calls at every step of a message's life and of the
// run around it: the run goes on or halts as its error model says, with the
// right exit code and log, and no incoming message is ever damaged.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <fstream>
#include <iostream>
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
};

struct FaultCase {
  const char* name;
  bool writeTo;
  // The shim's selection; op "" means no shim (fileSizeLimit instead).
  const char* op;
  const char* path;
  int nth;
  const char* err;
  long long fileSizeLimit;
  Outcome outcome;
  int exitCode;
  const char* errorLine;  // the log's error report, or ""
  const char* screen;     // a text the transcript must hold
  const char* logLine;    // a further line the log must hold, or ""
};

// Three formattable messages; the fault hits the second one handled (the
// directory order decides which file that is), or the big one.
std::vector<TestMessage> ThreeMessages(bool withBigOne) {
  std::vector<TestMessage> messages = MakeNetmail(3);
  if (withBigOne) {
    TestMessage& big = messages[1];
    const std::string header = big.original.substr(0, 190);
    big.original = header + "\x01REPLYADDR big@b.example\r";
    big.formatted.clear();
    for (int k = 0; k < 3000; ++k)
      big.original += "Line " + std::to_string(k) + " of a long text.\r";
    big.original += '\0';
  }
  return messages;
}

constexpr FaultCase kCases[] = {
    // A message's life.
    {"ReadingTheMessage", false, "open", ".msg", 2, "EACCES", -1, Outcome::MessageSkipped, 1,
     "ERROR #75 {Path File Access} IN ROUTINE #30", " (ERROR!)", ""},
    {"CreatingTheTempFile", true, "open", ".zephanor-", 2, "EMFILE", -1, Outcome::HaltAtMessage, 2,
     "ERROR #67 {Too Many Files} IN ROUTINE #26",
     " Program reports ERROR #67, {Too Many Files} in routine #26...", "Generic ERROR Reported!"},
    {"WritingTheTempFileDiskFull", false, "write", ".zephanor-", 2, "ENOSPC", -1,
     Outcome::HaltAtMessage, 2, "ERROR #61 {Disk Full} IN ROUTINE #26",
     " Program reports ERROR #61, {Disk Full} in routine #26...", "Generic ERROR Reported!"},
    {"WritingTheTempFileIoError", true, "write", ".zephanor-", 2, "EIO", -1, Outcome::HaltAtMessage,
     2, "ERROR #57 {Device I/O Error} IN ROUTINE #26",
     " Program reports ERROR #57, {Device I/O Error} in routine #26...", "Generic ERROR Reported!"},
    {"FileSizeLimit", false, "", "", 0, "", 64 * 1024, Outcome::HaltAtMessage, 2,
     "ERROR #61 {Disk Full} IN ROUTINE #26",
     " Program reports ERROR #61, {Disk Full} in routine #26...", "Generic ERROR Reported!"},
    {"SyncingTheTempFile", false, "fsync", ".zephanor-", 2, "EIO", -1, Outcome::HaltAtMessage, 2,
     "ERROR #57 {Device I/O Error} IN ROUTINE #26",
     " Program reports ERROR #57, {Device I/O Error} in routine #26...", "Generic ERROR Reported!"},
    {"RenamingIntoPlace", false, "rename", ".zephanor-", 2, "EROFS", -1, Outcome::HaltAtMessage, 2,
     "ERROR #70 {Permission Denied} IN ROUTINE #26",
     " Program reports ERROR #70, {Permission Denied} in routine #26...",
     "Generic ERROR Reported!"},
    {"LinkingTheCopy", true, "link", ".zephanor-", 2, "EIO", -1, Outcome::HaltAtMessage, 2,
     "ERROR #57 {Device I/O Error} IN ROUTINE #26",
     " Program reports ERROR #57, {Device I/O Error} in routine #26...", "Generic ERROR Reported!"},
    {"SyncingTheWriteToDirectory", true, "fsync", "/out", 4, "EIO", -1, Outcome::HaltAtMessage, 2,
     "ERROR #57 {Device I/O Error} IN ROUTINE #26",
     " Program reports ERROR #57, {Device I/O Error} in routine #26...", "Generic ERROR Reported!"},
    {"RemovingTheIncomingFile", true, "unlink", "netmail/", 3, "EACCES", -1, Outcome::HaltAtMessage,
     2, "ERROR #75 {Path File Access} IN ROUTINE #26",
     " Program reports ERROR #75, {Path File Access} in routine #26...", "Generic ERROR Reported!"},
    // The run around it.
    {"CreatingTheSemaphore", false, "open", "zephanor.sem", 1, "EACCES", -1, Outcome::HaltBefore, 2,
     "ERROR #75 {Path File Access} IN ROUTINE #30", " Program Halted!", "Generic ERROR Reported!"},
    {"WritingTheSemaphore", false, "write", "zephanor.sem", 1, "ENOSPC", -1, Outcome::HaltBefore, 2,
     "ERROR #61 {Disk Full} IN ROUTINE #30", " Program Halted!", "Generic ERROR Reported!"},
    {"CreatingTheNetmailProbe", false, "open", "netmail/temp.$$$", 1, "EROFS", -1,
     Outcome::HaltBefore, 2, "ERROR #70 {Permission Denied} IN ROUTINE #13",
     "} doesn't seem to exist...", "} does not seem to exist!"},
    {"DeletingTheNetmailProbe", false, "unlink", "netmail/temp.$$$", 1, "EACCES", -1,
     Outcome::HaltBefore, 2, "ERROR #75 {Path File Access} IN ROUTINE #13",
     "} doesn't seem to exist...", "} does not seem to exist!"},
    {"CreatingTheWriteToProbe", true, "open", "out/temp.$$$", 1, "EACCES", -1,
     Outcome::WriteToPrompt, 0, "ERROR #75 {Path File Access} IN ROUTINE #14",
     " Do you wish to CREATE this path, now?  Touch: (y or N)...No!",
     "User chose not to create path!"},
    {"MeasuringTheLog", false, "open", "zephanor.log", 1, "EACCES", -1, Outcome::HaltBefore, 2,
     "ERROR #75 {Path File Access} IN ROUTINE #15", " Program Halted!", "Generic ERROR Reported!"},
    {"OpeningTheLogAtTheEnd", false, "open", "zephanor.log", 2, "EACCES", -1, Outcome::HaltAtEnd, 2,
     "", "} PATH invalid!", ""},
    {"AppendingToTheLog", true, "write", "zephanor.log", 1, "ENOSPC", -1, Outcome::HaltAtEnd, 2, "",
     "} PATH invalid!", ""},
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

// The transcript without its line ends: a long line wraps at the window edge.
std::string Flat(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
  return text;
}

// The messages named in the log's lines that start with key, up to "}".
std::vector<std::string> NamedInLog(const std::string& log, const std::string& key) {
  std::vector<std::string> names;
  for (std::size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
    const std::size_t start = at + key.size();
    names.push_back(log.substr(start, log.find('}', start) - start));
  }
  return names;
}

// The message named in the log's "Error reading netmail message {...}!".
std::vector<std::string> FailedMessages(const std::string& log) {
  return NamedInLog(log, "Error reading netmail message {");
}

int faultsInjected = 0;

TEST_P(FaultTest, RunGoesOnOrHaltsAsTheErrorModelSays) {
  const FaultCase& c = GetParam();
  const std::vector<TestMessage> messages = ThreeMessages(c.fileSizeLimit >= 0);
  Scratch s(Scratch::MemoryBase());
  Populate(s, messages, c.writeTo);

  RunOptions options;
  options.fileSizeLimit = c.fileSizeLimit;
  if (*c.op) {
    options.preload = ZEPHANOR_FAULT_SHIM;
    options.env = {{"ZEPHANOR_FAULT_OP", c.op},
                   {"ZEPHANOR_FAULT_PATH", c.path},
                   {"ZEPHANOR_FAULT_NTH", std::to_string(c.nth)},
                   {"ZEPHANOR_FAULT_ERRNO", c.err},
                   {"ZEPHANOR_FAULT_LOG", s.File(".fault")}};
  }
  const RunResult run = RunZephanor(s, options);
  if (*c.op) {
    ASSERT_TRUE(s.Exists(".fault")) << "the fault never fired";
    const std::string fired = s.Read(".fault");
    EXPECT_EQ(std::count(fired.begin(), fired.end(), '\n'), 1) << fired;
    s.Remove(".fault");
  }
  ++faultsInjected;

  EXPECT_EQ(run.exitCode, c.exitCode) << run.transcript << run.errors;
  EXPECT_NE(Flat(run.transcript).find(c.screen), std::string::npos) << run.transcript;
  // A run that stops short says why in one line on standard error.
  if (c.outcome == Outcome::MessageSkipped) {
    EXPECT_EQ(run.errors, "") << run.errors;
  } else {
    EXPECT_EQ(run.errors.rfind("zephanor: ", 0), 0u) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  }
  EXPECT_FALSE(s.Exists("zephanor.sem"));
  const std::string log = s.Exists("zephanor.log") ? LogText(s) : "";
  if (*c.errorLine) {
    EXPECT_NE(log.find(c.errorLine), std::string::npos) << log;
  }
  if (*c.logLine) {
    EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
  }

  // Which messages must now be formatted, and which untouched.
  std::set<std::string> failed;
  switch (c.outcome) {
    case Outcome::MessageSkipped: {
      const std::vector<std::string> names = FailedMessages(log);
      ASSERT_EQ(names.size(), 1u) << log;
      failed.insert(names[0]);
      EXPECT_NE(run.transcript.find(" (ERROR!)"), std::string::npos);
      EXPECT_NE(log.find("Total NON-critical session ERRORS: 1"), std::string::npos) << log;
      EXPECT_NE(log.find("Dropping system errorlevel: 1"), std::string::npos) << log;
      break;
    }
    case Outcome::HaltAtMessage: {
      const std::vector<std::string> done = NamedInLog(log, "Formatted: {");
      for (const auto& m : messages) {
        if (std::find(done.begin(), done.end(), m.name) == done.end()) failed.insert(m.name);
      }
      EXPECT_FALSE(failed.empty()) << log;
      EXPECT_TRUE(FailedMessages(log).empty()) << "no message is blamed: " << log;
      EXPECT_NE(log.find("Run HALTED with ERRORS Reported"), std::string::npos) << log;
      break;
    }
    case Outcome::HaltBefore:
    case Outcome::WriteToPrompt:
      for (const auto& m : messages) failed.insert(m.name);
      if (c.outcome == Outcome::HaltBefore) {
        EXPECT_NE(log.find("Run HALTED with ERRORS Reported"), std::string::npos) << log;
      }
      break;
    case Outcome::HaltAtEnd:
      // The last batch of the log is lost with the log file.
      EXPECT_EQ(log.find("SESSION INVOKED"), std::string::npos) << log;
      break;
  }

  std::vector<std::string> expectedOut;
  std::set<std::string> copies;
  for (const auto& m : messages) {
    const bool untouched = failed.count(m.name) > 0;
    if (!c.writeTo || untouched) {
      ASSERT_TRUE(s.Exists("netmail/" + m.name)) << m.name;
      EXPECT_EQ(s.Read("netmail/" + m.name), untouched ? m.original : m.formatted) << m.name;
    } else {
      EXPECT_FALSE(s.Exists("netmail/" + m.name)) << m.name;
      copies.insert(m.formatted);
    }
  }
  if (c.writeTo) {
    std::set<std::string> found;
    for (const auto& name : s.List("out")) found.insert(s.Read("out/" + name));
    EXPECT_EQ(found, copies);
    EXPECT_EQ(s.List("out").size(), copies.size());
  }
  // No temporary file is left behind; only a probe whose deletion failed.
  std::vector<std::string> leftovers;
  for (const auto& name : s.List("netmail")) {
    if (!IsMessageName(name)) leftovers.push_back(name);
  }
  if (std::string(c.name) == "DeletingTheNetmailProbe") {
    EXPECT_EQ(leftovers, std::vector<std::string>{"temp.$$$"});
  } else {
    EXPECT_TRUE(leftovers.empty()) << leftovers.front();
  }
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
    if (faultsInjected > 0) std::cout << "faults injected: " << faultsInjected << std::endl;
  }
};
const auto* const kFigures = ::testing::AddGlobalTestEnvironment(new FaultFigures);

}  // namespace
}  // namespace zephanor::reliability
