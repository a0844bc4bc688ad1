// Runs over 4,002 messages killed with SIGKILL at moments spread over the
// run, and at the narrow moments of a commit: no message may be lost,
// truncated or taken twice, and the run after the semaphore is removed must
// finish the work, with no message twice and no temporary file left.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "reliability_support.h"

namespace zephanor::reliability {
namespace {

constexpr int kMessages = 4002;
// Kills at 0/n (the first output) up to (n-1)/n of a run's transcript; fewer
// in the much slower sanitizer build.
const int kKillPoints = Sanitized() ? 10 : 25;
constexpr std::size_t kWriteToCapacity = 2002;  // numbers one run studies in OUT

struct Tally {
  int kills = 0;
  int semaphoresLeft = 0;
  long long messagesChecked = 0;
  int lost = 0;
  int twiceAfterKill = 0;     // incoming and copied, under a journal
  int twiceAfterNextRun = 0;  // formatted twice: a duplicate
  int tempFilesAfterKill = 0;
  int tempFilesLeft = 0;  // after the next run
  int capacityHalts = 0;
};

// What a killed or finished run left behind, checked against the originals.
struct Findings {
  std::set<std::string> formattedInPlace;  // names now in formatted form
  std::set<std::string> stillIncoming;     // formattable, still original
  std::map<std::string, int> copies;       // name -> formatted copies in OUT
  std::set<std::string> twice;             // copied and still incoming
  int tempFiles = 0;                       // hidden temporary files, TEMP.$$$
  bool journal = false;                    // an unfinished WriteTo commit
  int lost = 0;
};

bool IsTempLeftover(const std::string& name) { return IsTemporaryName(name) || name == "temp.$$$"; }

// Every file of NETMAIL and OUT must be an original message, its complete
// formatted form, an unmistakable temporary file or the journal; none may be
// missing.
Findings Inspect(const Scratch& s, const std::vector<TestMessage>& messages, bool writeTo) {
  std::map<std::string, const TestMessage*> byName;
  std::map<std::string, const TestMessage*> byFormatted;
  for (const auto& m : messages) {
    byName[m.name] = &m;
    if (!m.formatted.empty()) byFormatted[m.formatted] = &m;
  }
  Findings f;
  std::set<std::string> present;
  for (const auto& name : s.List("netmail")) {
    if (IsTempLeftover(name)) {
      ++f.tempFiles;
      continue;
    }
    if (name == kJournal) {
      f.journal = true;
      continue;
    }
    if (!IsMessageName(name) || !byName.count(name)) {
      ADD_FAILURE() << "stray file in the netmail directory: " << name;
      continue;
    }
    const TestMessage& m = *byName[name];
    const std::string bytes = s.Read("netmail/" + name);
    present.insert(name);
    if (bytes == m.original) {
      if (!m.formatted.empty()) f.stillIncoming.insert(name);
    } else if (!writeTo && !m.formatted.empty() && bytes == m.formatted) {
      f.formattedInPlace.insert(name);
    } else {
      ADD_FAILURE() << name << " is neither its original nor its formatted form (" << bytes.size()
                    << " bytes)";
    }
  }
  // In WriteTo mode the copies are in OUT, or were taken from there.
  for (const std::string dir : {"out", "taken"}) {
    if (!writeTo || !s.Exists(dir)) continue;
    for (const auto& name : s.List(dir)) {
      if (IsTempLeftover(name)) {
        ++f.tempFiles;
        continue;
      }
      const std::string bytes = s.Read(dir + "/" + name);
      auto it = byFormatted.find(bytes);
      if (!IsMessageName(name) || it == byFormatted.end()) {
        ADD_FAILURE() << dir << "/" << name << " is not a complete formatted message";
        continue;
      }
      ++f.copies[it->second->name];
    }
  }
  for (const auto& [name, n] : f.copies) {
    if (f.stillIncoming.count(name)) f.twice.insert(name);
  }
  for (const auto& m : messages) {
    const bool formatted = writeTo ? f.copies.count(m.name) > 0 : f.formattedInPlace.count(m.name);
    if (!present.count(m.name) && !formatted) {
      ++f.lost;
      ADD_FAILURE() << m.name << " is lost";
    }
  }
  return f;
}

// What the gateway does between runs: it takes the formatted messages.
void TakeAwayCopies(const Scratch& s) {
  std::filesystem::create_directories(s.File("taken"));
  static int batch = 0;
  ++batch;
  for (const auto& name : s.List("out")) {
    if (!IsMessageName(name)) continue;
    std::filesystem::rename(s.File("out/" + name),
                            s.File("taken/" + std::to_string(batch) + "-" + name));
  }
}

int FormattableCount(const std::vector<TestMessage>& messages) {
  int n = 0;
  for (const auto& m : messages) n += !m.formatted.empty();
  return n;
}

// The bytes of every file in NETMAIL and OUT; with hidden files (the
// temporaries and the journal a killed run left) or only the messages.
std::map<std::string, std::string> Snapshot(const Scratch& s, bool writeTo, bool hidden) {
  std::map<std::string, std::string> files;
  for (const std::string dir : {"netmail", "out"}) {
    if (dir == "out" && !writeTo) continue;
    for (const auto& name : s.List(dir)) {
      if (hidden || IsMessageName(name)) files[dir + "/" + name] = s.Read(dir + "/" + name);
    }
  }
  return files;
}

// Checks what a killed run left, lets the next runs meet its semaphore and
// then finish the work, and checks the end result: every message formatted
// once, nothing left behind. Returns what the kill left.
Findings CheckKilledRun(const Scratch& s, const std::vector<TestMessage>& messages, bool writeTo,
                        Tally& tally) {
  const int count = static_cast<int>(messages.size());
  const Findings after = Inspect(s, messages, writeTo);
  tally.messagesChecked += count;
  tally.lost += after.lost;
  for (const auto& [name, n] : after.copies) EXPECT_EQ(n, 1) << name << " copied more than once";
  // Copies in place whose incoming files were not yet deleted: the journal
  // names them for the next start.
  if (!after.twice.empty()) {
    EXPECT_TRUE(after.journal) << after.twice.size() << " twice";
  }
  tally.twiceAfterKill += static_cast<int>(after.twice.size());
  tally.tempFilesAfterKill += after.tempFiles;

  // A semaphore of the killed run blocks the next one, which touches nothing.
  if (s.Exists("zephanor.sem")) {
    ++tally.semaphoresLeft;
    const auto before = Snapshot(s, writeTo, true);
    EXPECT_EQ(RunZephanor(s).exitCode, 3);
    EXPECT_TRUE(Snapshot(s, writeTo, true) == before) << "a blocked run changed the files";
    EXPECT_TRUE(s.Exists("zephanor.sem"));
    s.Remove("zephanor.sem");
  }

  // More messages in OUT than a run can number from halt every run until the
  // gateway has taken them away; such a run still finishes the journal.
  const auto outNames = writeTo ? s.List("out") : std::vector<std::string>();
  const auto messagesInOut = std::count_if(outNames.begin(), outNames.end(),
                                           [](const std::string& n) { return IsMessageName(n); });
  if (writeTo && static_cast<std::size_t>(messagesInOut) > kWriteToCapacity) {
    ++tally.capacityHalts;
    auto expected = Snapshot(s, writeTo, false);
    for (const auto& name : after.twice) expected.erase("netmail/" + name);
    EXPECT_EQ(RunZephanor(s).exitCode, 2);
    EXPECT_NE(LogText(s).find("ERROR #9 {Subscript Out Of Range}"), std::string::npos);
    EXPECT_TRUE(Snapshot(s, writeTo, false) == expected) << "a halted run changed the messages";
    TakeAwayCopies(s);
  }

  std::set<std::string> toFormat = after.stillIncoming;
  for (const auto& name : after.twice) toFormat.erase(name);
  const RunResult rest = RunZephanor(s);
  EXPECT_EQ(rest.exitCode, toFormat.empty() ? 0 : 1);
  EXPECT_FALSE(s.Exists("zephanor.sem"));
  const Findings done = Inspect(s, messages, writeTo);
  tally.messagesChecked += count;
  tally.lost += done.lost;
  EXPECT_TRUE(done.stillIncoming.empty());
  const int formattable = FormattableCount(messages);
  if (writeTo) {
    EXPECT_EQ(static_cast<int>(done.copies.size()), formattable);
    for (const auto& [name, n] : done.copies) {
      EXPECT_EQ(n, 1) << name << " formatted twice";
      tally.twiceAfterNextRun += n > 1;
    }
  } else {
    EXPECT_EQ(static_cast<int>(done.formattedInPlace.size()), formattable);
  }
  EXPECT_EQ(done.tempFiles, 0);
  EXPECT_FALSE(done.journal);
  tally.tempFilesLeft += done.tempFiles;
  return after;
}

void PrintTally(const char* what, const Tally& tally, bool writeTo) {
  std::cout << what << ": kills: " << tally.kills
            << ", semaphores left by a kill: " << tally.semaphoresLeft
            << ", messages checked: " << tally.messagesChecked << ", lost: " << tally.lost;
  if (writeTo) {
    std::cout << ", incoming and copied after a kill: " << tally.twiceAfterKill
              << ", twice after the next run: " << tally.twiceAfterNextRun;
  }
  std::cout << ", temporary files left by the kills: " << tally.tempFilesAfterKill
            << ", after the next run: " << tally.tempFilesLeft;
  if (writeTo) std::cout << ", runs halted by a full OUT: " << tally.capacityHalts;
  std::cout << std::endl;
}

class CrashTest : public ::testing::TestWithParam<bool> {};

TEST_P(CrashTest, KilledRunsLoseNothingAndTheNextRunFinishes) {
  const bool writeTo = GetParam();
  const std::vector<TestMessage> messages = MakeNetmail(kMessages);

  // A whole run first: the reference of a finished run, and the length of
  // its transcript, by which the kill points are set.
  long long fullSize = 0;
  {
    Scratch s(Scratch::MemoryBase());
    Populate(s, messages, writeTo);
    const RunResult run = RunZephanor(s);
    ASSERT_EQ(run.exitCode, 1) << run.errors;
    fullSize = static_cast<long long>(run.transcript.size());
    const Findings f = Inspect(s, messages, writeTo);
    const std::size_t formatted = writeTo ? f.copies.size() : f.formattedInPlace.size();
    EXPECT_EQ(static_cast<int>(formatted), FormattableCount(messages));
    EXPECT_EQ(f.tempFiles, 0);
    EXPECT_FALSE(f.journal);
  }

  Tally tally;
  for (int point = 0; point < kKillPoints && !HasFailure(); ++point) {
    SCOPED_TRACE("kill point " + std::to_string(point) + "/" + std::to_string(kKillPoints));
    Scratch s(Scratch::MemoryBase());
    Populate(s, messages, writeTo);
    const long long threshold = std::max(1LL, fullSize * point / kKillPoints);
    RunOptions kill;
    kill.killWhen = [&] { return TranscriptSize(s) >= threshold; };
    const RunResult killed = RunZephanor(s, kill);
    ASSERT_TRUE(killed.killed) << "the run ended before its kill point, exit " << killed.exitCode;
    ++tally.kills;
    CheckKilledRun(s, messages, writeTo, tally);
  }
  PrintTally(writeTo ? "killed runs, WriteTo" : "killed runs, in place", tally, writeTo);
}

// Kills at the narrow moments of a commit, by the preloaded shim. The 35
// formattable messages of 40 are one batch: written to temporaries, flushed
// together, placed; in WriteTo mode a journal names them first, and their
// incoming files are deleted after.
struct KillCase {
  const char* name;
  bool writeTo;
  const char* op;  // the call before which the program dies
  const char* path;
  int nth;
  bool noRenameAt2;   // copies placed by link, as where renameat2 is missing
  int tempFilesLeft;  // what the dead run leaves behind
  int twice;          // messages both incoming and copied
  bool journal;
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

constexpr KillCase kKillCases[] = {
    {"BeforeWritingTheTempFile", false, "write", ".zephanor-", 7, false, 7, 0, false},
    {"BeforeSyncingTheTempFiles", false, "syncfs", "netmail", 1, false, 35, 0, false},
    {"BeforeTheRename", false, "rename", ".zephanor-", 7, false, 29, 0, false},
    {"BeforeWritingTheCopy", true, "write", "out/.zephanor-", 7, false, 7, 0, false},
    {"BeforeWritingTheJournal", true, "write", kJournal, 1, false, 35, 0, true},
    {"BeforeSyncingTheCopies", true, "syncfs", "out", 1, false, 35, 0, true},
    {"BeforePlacingTheCopy", true, "rename", "out/.zephanor-", 7, false, 29, 6, true},
    {"BeforeLinkingTheCopy", true, "link", "out/.zephanor-", 7, true, 29, 6, true},
    {"BetweenLinkAndTempRemoval", true, "unlink", "out/.zephanor-", 7, true, 29, 7, true},
    // The probe is the first file deleted in the netmail directory.
    {"BeforeRemovingTheIncomingFile", true, "unlink", "netmail/", 8, false, 0, 29, true},
    {"BeforeRemovingTheJournal", true, "unlink", kJournal, 1, false, 0, 0, true},
};

class KillAtTest : public ::testing::TestWithParam<KillCase> {};

int shimKills[2] = {0, 0};  // in place, WriteTo

TEST_P(KillAtTest, DeathAtTheNarrowMomentsLosesNothingAndLeavesNothingTwice) {
  const KillCase& c = GetParam();
  const std::vector<TestMessage> messages = MakeNetmail(40);
  Scratch s(Scratch::MemoryBase());
  Populate(s, messages, c.writeTo);
  RunOptions options;
  options.preload = ZEPHANOR_FAULT_SHIM;
  options.env = {{"ZEPHANOR_FAULT_OP", c.op},
                 {"ZEPHANOR_FAULT_PATH", c.path},
                 {"ZEPHANOR_FAULT_NTH", std::to_string(c.nth)},
                 {"ZEPHANOR_FAULT_KILL", "1"}};
  if (c.noRenameAt2) options.env["ZEPHANOR_FAULT_NO_RENAMEAT2"] = "1";
  const RunResult killed = RunZephanor(s, options);
  ASSERT_TRUE(killed.killed) << "the program was not killed, exit " << killed.exitCode;
  ++shimKills[c.writeTo];
  Tally tally;
  const Findings after = CheckKilledRun(s, messages, c.writeTo, tally);
  EXPECT_EQ(after.tempFiles, c.tempFilesLeft);
  EXPECT_EQ(static_cast<int>(after.twice.size()), c.twice);
  EXPECT_EQ(after.journal, c.journal);
  EXPECT_EQ(tally.lost, 0);
}

INSTANTIATE_TEST_SUITE_P(Moments, KillAtTest, ::testing::ValuesIn(kKillCases),
                         [](const auto& info) { return std::string(info.param.name); });

class KillFigures : public ::testing::Environment {
 public:
  void TearDown() override {
    if (shimKills[0] + shimKills[1] > 0) {
      std::cout << "kills at narrow moments: " << shimKills[0] + shimKills[1]
                << " (in place: " << shimKills[0] << ", WriteTo: " << shimKills[1] << ")"
                << std::endl;
    }
  }
};
const auto* const kKillFigures = ::testing::AddGlobalTestEnvironment(new KillFigures);

INSTANTIATE_TEST_SUITE_P(Modes, CrashTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WriteTo" : "InPlace"; });

}  // namespace
}  // namespace zephanor::reliability
