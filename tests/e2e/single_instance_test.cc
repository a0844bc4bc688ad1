// Copies of zephanor started together on one main directory: exactly one
// works, the others say a live run holds the semaphore, and none is ever
// told that the working run is gone. A semaphore whose run was killed is
// still called left, with the command that removes it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"

namespace zephanor::e2e {
namespace {

using ::testing::HasSubstr;

constexpr int kMessages = 20;
constexpr const char* kLive = "held by a run of zephanor that is working now";
constexpr const char* kGone = "left by a run that is gone";

void Populate(const Scratch& s) {
  s.Write("QORM.CFG", CfgText({"OUTBOUND NETMAIL", "CHECKFOR REPLY-TO:", "ORIGIN 2:250/1",
                               "LOGLEVEL 1"}));
  for (int i = 1; i <= kMessages; ++i) {
    s.Write("netmail/" + std::to_string(i) + ".msg", Fixture("messages/replyaddr_kludge.msg"));
  }
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// Rounds of `copies` runs let go at one instant. The suite runs a few;
// ZEPHANOR_RACE_ROUNDS asks for more by hand.
void Race(int copies, int rounds) {
  if (const char* more = std::getenv("ZEPHANOR_RACE_ROUNDS")) rounds = std::atoi(more);
  int misjudged = 0, live = 0, late = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Scratch s(Scratch::MemoryBase());
    Populate(s);
    RunOptions o;
    o.env["ZEPHANOR"] = ".";
    std::vector<RunResult> results(copies);
    std::latch start(copies);
    std::vector<std::thread> threads;
    for (int i = 0; i < copies; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        results[i] = s.Run(o);
      });
    }
    for (std::thread& t : threads) t.join();

    int workers = 0;
    for (const RunResult& r : results) {
      if (r.exitCode == 1) {
        ++workers;
        EXPECT_EQ(r.errors, "");
      } else if (r.exitCode == 3) {
        // Its semaphore, or (taken just after the first run let it go) the
        // netmail directory the first run still holds.
        const bool told = Count(r.errors, kLive) + Count(r.errors, "is working in this directory");
        EXPECT_TRUE(told) << r.errors;
        misjudged += !told;
        live += told;
      } else {
        // Started after the first had finished: nothing left to do.
        EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;
        ++late;
      }
      EXPECT_THAT(r.errors, ::testing::Not(HasSubstr(kGone)));
    }
    EXPECT_EQ(workers, 1);
    for (int i = 1; i <= kMessages; ++i) {
      EXPECT_EQ(Count(s.Read("netmail/" + std::to_string(i) + ".msg"), "@QORMADDR "), 1u)
          << "message " << i << " formatted once";
    }
    EXPECT_FALSE(s.Exists("zephanor.sem"));
    if (::testing::Test::HasFailure()) break;
  }
  std::cout << rounds << " rounds of " << copies << ": " << live << " told of a live run, " << late
            << " came after it, " << misjudged << " misjudged\n";
}

TEST(SingleInstanceTest, OfTwoStartedTogetherOneWorks) { Race(2, 15); }
TEST(SingleInstanceTest, OfFiveStartedTogetherOneWorks) { Race(5, 8); }

// While a run is paused at work, another is told it is live, and the paused
// run goes on undisturbed; killed, its semaphore is called left.
TEST(SingleInstanceTest, ALiveRunIsLiveAndAKilledOneIsGone) {
  Scratch s;
  Populate(s);
  RunOptions first;
  first.args = {"/DEBUG"};
  first.env["ZEPHANOR"] = ".";
  RunOptions second;
  second.env["ZEPHANOR"] = ".";
  RunResult beside;
  first.whileRunning = [&](int pid, const std::string& out) {
    ASSERT_TRUE(WaitForText(pid, out, "ENTER=Continue"));
    beside = s.Run(second);
  };
  // With no keys, the run waits at its first pause until the input ends.
  const RunResult worked = s.Run(first);
  EXPECT_EQ(beside.exitCode, 3);
  EXPECT_THAT(beside.errors, HasSubstr(kLive));
  EXPECT_EQ(worked.exitCode, 1) << worked.transcript;

  first.whileRunning = [&](int pid, const std::string& out) {
    ASSERT_TRUE(WaitForText(pid, out, "ENTER=Continue"));
    kill(pid, SIGKILL);
  };
  s.Write("netmail/new.msg", Fixture("messages/replyaddr_kludge.msg"));
  EXPECT_EQ(s.Run(first).exitCode, 128 + SIGKILL);
  ASSERT_TRUE(s.Exists("zephanor.sem"));
  const RunResult after = s.Run(second);
  EXPECT_EQ(after.exitCode, 3);
  const std::string sem = s.path() + "/zephanor.sem";
  EXPECT_EQ(after.errors, "zephanor: " + SysopPath(sem) + ": " + kGone +
                              " (nobody holds it); remove it: " + RemoveCommand(sem) + "\n");
}

}  // namespace
}  // namespace zephanor::e2e
