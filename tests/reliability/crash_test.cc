// Runs over 4,002 messages killed with SIGKILL at moments spread over the
// run: no message may be lost, truncated or taken twice, and the run after
// the semaphore is removed must finish the work.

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
  int twiceAfterKill = 0;
  int tempFilesLeft = 0;
  int capacityHalts = 0;
};

// What a killed or finished run left behind, checked against the originals.
struct Findings {
  std::set<std::string> formattedInPlace;  // names now in formatted form
  std::set<std::string> stillIncoming;     // formattable, still original
  std::map<std::string, int> copies;       // name -> formatted copies in OUT
  int tempFiles = 0;                       // hidden temporary files, TEMP.$$$
  int lost = 0;
};

bool IsTempLeftover(const std::string& name) {
  return (name.rfind(".zephanor-", 0) == 0 && name.size() > 4 &&
          name.compare(name.size() - 4, 4, ".tmp") == 0) ||
         name == "temp.$$$";
}

// Every file of NETMAIL and OUT must be an original message, its complete
// formatted form or an unmistakable temporary file; none may be missing.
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

// The bytes of every file in NETMAIL and OUT.
std::map<std::string, std::string> Snapshot(const Scratch& s, bool writeTo) {
  std::map<std::string, std::string> files;
  for (const std::string dir : {"netmail", "out"}) {
    if (dir == "out" && !writeTo) continue;
    // The messages only: a run may remove the hidden temporaries a killed
    // one left.
    for (const auto& name : s.List(dir)) {
      if (IsMessageName(name)) files[dir + "/" + name] = s.Read(dir + "/" + name);
    }
  }
  return files;
}

// Checks what a killed run left, lets the next runs meet its semaphore and
// then finish the work, and checks the end result. Returns how many messages
// existed twice (incoming and copy) after the kill.
int CheckKilledRun(const Scratch& s, const std::vector<TestMessage>& messages, bool writeTo,
                   Tally& tally) {
  const int count = static_cast<int>(messages.size());
  const Findings after = Inspect(s, messages, writeTo);
  tally.messagesChecked += count;
  tally.lost += after.lost;
  int twice = 0;
  for (const auto& [name, n] : after.copies) {
    EXPECT_EQ(n, 1) << name << " copied more than once";
    twice += static_cast<int>(after.stillIncoming.count(name));
  }
  EXPECT_LE(twice, 1) << "more than the one message in flight exists twice";
  tally.twiceAfterKill += twice;

  // A semaphore of the killed run blocks the next one, which changes nothing.
  if (s.Exists("zephanor.sem")) {
    ++tally.semaphoresLeft;
    const auto before = Snapshot(s, writeTo);
    EXPECT_EQ(RunZephanor(s).exitCode, 3);
    EXPECT_TRUE(Snapshot(s, writeTo) == before) << "a blocked run changed the messages";
    EXPECT_TRUE(s.Exists("zephanor.sem"));
    s.Remove("zephanor.sem");
  }

  // More messages in OUT than a run can number from halt every run until the
  // gateway has taken them away.
  const auto outNames = writeTo ? s.List("out") : std::vector<std::string>();
  const auto messagesInOut = std::count_if(outNames.begin(), outNames.end(),
                                           [](const std::string& n) { return IsMessageName(n); });
  if (writeTo && static_cast<std::size_t>(messagesInOut) > kWriteToCapacity) {
    ++tally.capacityHalts;
    const auto before = Snapshot(s, writeTo);
    EXPECT_EQ(RunZephanor(s).exitCode, 2);
    EXPECT_NE(LogText(s).find("ERROR #9 {Subscript Out Of Range}"), std::string::npos);
    EXPECT_TRUE(Snapshot(s, writeTo) == before) << "a halted run changed the messages";
    TakeAwayCopies(s);
  }

  const RunResult rest = RunZephanor(s);
  EXPECT_EQ(rest.exitCode, after.stillIncoming.empty() ? 0 : 1);
  EXPECT_FALSE(s.Exists("zephanor.sem"));
  const Findings done = Inspect(s, messages, writeTo);
  tally.messagesChecked += count;
  tally.lost += done.lost;
  EXPECT_TRUE(done.stillIncoming.empty());
  const int formattable = FormattableCount(messages);
  if (writeTo) {
    EXPECT_EQ(static_cast<int>(done.copies.size()), formattable);
    for (const auto& [name, n] : done.copies) {
      // Only a message caught between its copy and the removal of the
      // incoming file is formatted a second time.
      const bool inFlight = after.stillIncoming.count(name) && after.copies.count(name);
      EXPECT_EQ(n, inFlight ? 2 : 1) << name;
    }
  } else {
    EXPECT_EQ(static_cast<int>(done.formattedInPlace.size()), formattable);
  }
  tally.tempFilesLeft += done.tempFiles;
  return twice;
}

void PrintTally(const char* what, const Tally& tally, bool writeTo) {
  std::cout << what << ": kills: " << tally.kills
            << ", semaphores left by a kill: " << tally.semaphoresLeft
            << ", messages checked: " << tally.messagesChecked << ", lost: " << tally.lost
            << ", in flight twice after a kill: " << tally.twiceAfterKill
            << ", temporary files left: " << tally.tempFilesLeft;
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

// Kills at the narrow moments of a message's write, by the preloaded shim.
struct KillCase {
  const char* name;
  bool writeTo;
  const char* op;  // the call before which the program dies
  const char* path;
  int nth;
  int tempFilesLeft;  // what the dead run leaves behind
  int twice;          // messages both incoming and copied
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

constexpr KillCase kKillCases[] = {
    {"BeforeWritingTheTempFile", false, "write", ".zephanor-", 7, 1, 0},
    {"BeforeSyncingTheTempFile", false, "fsync", ".zephanor-", 7, 1, 0},
    {"BeforeTheRename", false, "rename", ".zephanor-", 7, 1, 0},
    {"BeforeLinkingTheCopy", true, "link", ".zephanor-", 7, 1, 0},
    {"BetweenLinkAndTempRemoval", true, "unlink", ".zephanor-", 7, 1, 1},
    {"BeforeRemovingTheIncomingFile", true, "unlink", "netmail/", 8, 0, 1},
};

class KillAtTest : public ::testing::TestWithParam<KillCase> {};

int shimKills = 0;

TEST_P(KillAtTest, DeathAtTheNarrowMomentsLosesNothing) {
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
  const RunResult killed = RunZephanor(s, options);
  ASSERT_TRUE(killed.killed) << "the program was not killed, exit " << killed.exitCode;
  ++shimKills;
  EXPECT_EQ(Inspect(s, messages, c.writeTo).tempFiles, c.tempFilesLeft);
  Tally tally;
  EXPECT_EQ(CheckKilledRun(s, messages, c.writeTo, tally), c.twice);
  EXPECT_EQ(tally.lost, 0);
}

INSTANTIATE_TEST_SUITE_P(Moments, KillAtTest, ::testing::ValuesIn(kKillCases),
                         [](const auto& info) { return std::string(info.param.name); });

class KillFigures : public ::testing::Environment {
 public:
  void TearDown() override {
    if (shimKills > 0) std::cout << "kills at narrow moments: " << shimKills << std::endl;
  }
};
const auto* const kKillFigures = ::testing::AddGlobalTestEnvironment(new KillFigures);

INSTANTIATE_TEST_SUITE_P(Modes, CrashTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WriteTo" : "InPlace"; });

}  // namespace
}  // namespace zephanor::reliability
