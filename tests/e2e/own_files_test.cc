// The files the program keeps beside the mail, met as a careless sysop or an
// odd file system leaves them: a pass queue that cannot be kept, a semaphore
// that is no plain file or is read-only, a FUSE mount that hides the
// semaphore's lock; and a second run right after a first.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"

namespace zephanor::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

const std::vector<std::string> kConfig = {
    "OUTBOUND NETMAIL", "CHECKFOR REPLY-TO:", "ORIGIN 2:250/1", "LOGLEVEL 1", "LOGFILEPATH ."};

RunOptions Here() {
  RunOptions o;
  o.env["ZEPHANOR"] = ".";
  return o;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// The shell's exit status of a command line (sh on Linux, cmd under wine,
// from a batch file as a sysop would type it).
int Shell(const Scratch& s, const std::string& line) {
  if (!UnderWine()) return std::system(line.c_str());
  s.Write("remedy.bat", "@echo off\r\n" + line + "\r\n");
  return std::system(
      ("wine cmd /c '" + SysopPath(s.File("remedy.bat")) + "' >/dev/null 2>&1").c_str());
}

// The pass takes at most 4,002 messages. With the queue of what a pass left
// obstructed, every run says so, and the runs, each at its own time, still
// reach every message within a few.
void ExpectEveryMessageReachedPastTheQueue(const Scratch& s) {
  constexpr int kMessages = 4100;
  const std::string queue = s.File("netmail/.zephanor-queue");
  int unreached = kMessages;
  for (int run = 0; run < 4 && unreached > 0; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    if (run == 0) {
      s.Write("QORM.CFG", CfgText(kConfig));
      for (int i = 1; i <= kMessages; ++i) {
        s.Write("netmail/" + std::to_string(i) + ".msg", Fixture("messages/replyaddr_kludge.msg"));
      }
    }
    // Runs five minutes apart, as a mailer's event might start them.
    const std::string clock = "14:" + std::to_string(10 + 5 * run) + ":31";
    RunOptions o = Here();
    o.env["FAKETIME"] = "2026-12-22 " + clock;
    const RunResult r = s.Run(o);
    EXPECT_EQ(r.exitCode, 1) << r.errors;
    const std::vector<std::string> errors = Lines(r.errors);
    ASSERT_EQ(errors.size(), 1u) << r.errors;
    EXPECT_EQ(errors[0].rfind("zephanor: " + SysopPath(queue) + ": ", 0), 0u) << errors[0];
    EXPECT_THAT(errors[0], ::testing::EndsWith(": the pass queue cannot be used; each run starts "
                                               "at another message instead"));
    EXPECT_THAT(s.Read("zephanor.log"),
                HasSubstr(clock + "  Pass queue {NETMAIL\\.zephanor-queue} NOT usable ("));
    unreached = 0;
    for (int i = 1; i <= kMessages; ++i) {
      const std::size_t formatted =
          Count(s.Read("netmail/" + std::to_string(i) + ".msg"), "@QORMADDR ");
      ASSERT_LE(formatted, 1u) << i << ".msg formatted twice";
      unreached += formatted == 0;
    }
  }
  EXPECT_EQ(unreached, 0) << "messages never reached";
}

TEST(OwnFilesTest, APassQueueThatIsADirectoryIsToldAndPassedBy) {
  Scratch s(Scratch::MemoryBase());
  s.MakeDir("netmail/.zephanor-queue");
  ExpectEveryMessageReachedPastTheQueue(s);
}

// An immutable file holds a stale queue: kept, it would order every pass
// alike.
TEST(OwnFilesTest, APassQueueThatIsAnImmutableFileIsToldAndPassedBy) {
  // chattr +i needs a file system that keeps the flag (not tmpfs or overlay):
  // the temporary folder, else the folder the tests run in.
  for (const std::string& base : {std::string(), fs::current_path().string()}) {
    Scratch s(base);
    s.Write("netmail/.zephanor-queue", "zephanor queue 1\n1.msg\n2.msg\n");
    const std::string queue = s.File("netmail/.zephanor-queue");
    if (std::system(("chattr +i '" + queue + "' 2>/dev/null").c_str()) != 0) continue;
    struct Mutable {
      std::string path;
      ~Mutable() {
        if (std::system(("chattr -i '" + path + "'").c_str()) != 0) ADD_FAILURE() << "chattr -i";
      }
    } undo{queue};
    ExpectEveryMessageReachedPastTheQueue(s);
    return;
  }
  GTEST_SKIP() << "chattr +i is refused in the temporary folder and here (tmpfs, overlay, or no "
                  "CAP_LINUX_IMMUTABLE)";
}

// A semaphore that is a directory, or read-only, is named as what it is, with
// the command that removes it; that command works, and the next run works.
TEST(OwnFilesTest, ASemaphoreThatIsADirectoryOrReadOnlyIsNamedWithARemedyThatWorks) {
  const struct {
    const char* what;
    std::function<void(const Scratch&)> make;
    std::string told;     // after the path
    std::string command;  // before the quoted path
  } cases[] = {
      {"a directory", [](const Scratch& s) { s.MakeDir("zephanor.sem"); },
       ": a directory stands where the semaphore goes; remove it: ", "rmdir"},
      {"read-only",
       [](const Scratch& s) {
         s.Write("zephanor.sem", "left behind\r\n");
         fs::permissions(s.File("zephanor.sem"),
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       ": left by a run that is gone (nobody holds it), read-only; remove it: ",
       UnderWine() ? "del /f" : "rm -f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    s.Write("QORM.CFG", CfgText(kConfig));
    s.Write("netmail/1.msg", Fixture("messages/replyaddr_kludge.msg"));
    c.make(s);
    const RunResult found = s.Run(Here());
    EXPECT_EQ(found.exitCode, 3) << found.transcript;
    const std::string sem = SysopPath(s.File("zephanor.sem"));
    const std::string command = c.command + (UnderWine() ? " \"" + sem + "\"" : " '" + sem + "'");
    EXPECT_EQ(found.errors, "zephanor: " + sem + c.told + command + "\n");
    EXPECT_THAT(s.Read("netmail/1.msg"), Not(HasSubstr("@QORMADDR")));

    EXPECT_EQ(Shell(s, command), 0) << command;
    EXPECT_FALSE(s.Exists("zephanor.sem")) << command;
    const RunResult after = s.Run(Here());
    EXPECT_EQ(after.exitCode, 1) << after.transcript << after.errors;
    EXPECT_THAT(s.Read("netmail/1.msg"), HasSubstr("@QORMADDR"));
  }
}

// A bindfs mount of a scratch folder, taken away at the end.
class BindMount {
 public:
  explicit BindMount(const Scratch& s) : at_(s.File("mount")) {
    s.MakeDir("real");
    s.MakeDir("mount");
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
      why_ = "/dev/fuse is missing or not usable";
    } else if (std::system("command -v bindfs >/dev/null") != 0) {
      why_ = "bindfs is not installed";
    } else if (std::system(("bindfs '" + s.File("real") + "' '" + at_ + "' 2>/dev/null").c_str()) !=
               0) {
      why_ = "bindfs cannot mount here (needs FUSE rights)";
    } else {
      mounted_ = true;
    }
  }
  ~BindMount() {
    if (mounted_ && std::system(("fusermount -u '" + at_ + "'").c_str()) != 0) {
      ADD_FAILURE() << "bindfs left mounted on " << at_;
    }
  }
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;
  // Why there is no mount; empty when there is one.
  const std::string& WhyNot() const { return why_; }
  const std::string& path() const { return at_; }

 private:
  std::string at_;
  std::string why_;
  bool mounted_ = false;
};

// On a FUSE mount (bindfs) a lock taken on a file before it is linked under
// its name is not seen through that name. Of runs started together, one
// works, and no other is told to remove the working run's semaphore.
TEST(OwnFilesTest, OnAFuseMountNoRunIsToldToRemoveALiveRunsSemaphore) {
  constexpr int kCopies = 8;
  constexpr int kMessages = 20;
  Scratch s;
  const BindMount mount(s);
  if (!mount.WhyNot().empty()) GTEST_SKIP() << mount.WhyNot();
  int rounds = 5;
  if (const char* more = std::getenv("ZEPHANOR_RACE_ROUNDS")) rounds = std::atoi(more);
  const fs::path at = mount.path();
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    s.Write("mount/QORM.CFG", CfgText(kConfig));
    for (int i = 1; i <= kMessages; ++i) {
      s.Write("mount/netmail/" + std::to_string(i) + ".msg",
              Fixture("messages/replyaddr_kludge.msg"));
    }
    RunOptions o = Here();
    o.cwd = mount.path();
    std::vector<RunResult> results(kCopies);
    std::latch start(kCopies);
    std::vector<std::thread> threads;
    for (int i = 0; i < kCopies; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        results[i] = s.Run(o);
      });
    }
    for (std::thread& t : threads) t.join();
    int workers = 0;
    for (const RunResult& r : results) {
      EXPECT_THAT(r.errors, Not(HasSubstr("remove it:")));
      if (r.exitCode == 1) {
        ++workers;
      } else if (r.exitCode == 3) {
        EXPECT_THAT(r.errors, ::testing::AnyOf(HasSubstr("held by a run of zephanor"),
                                               HasSubstr("is working in this directory")));
      } else {
        EXPECT_EQ(r.exitCode, 0) << r.transcript << r.errors;  // after the worker
      }
    }
    EXPECT_EQ(workers, 1);
    for (int i = 1; i <= kMessages; ++i) {
      EXPECT_EQ(Count(s.Read("mount/netmail/" + std::to_string(i) + ".msg"), "@QORMADDR "), 1u)
          << i << ".msg formatted once";
    }
    EXPECT_FALSE(s.Exists("mount/zephanor.sem"));
    if (::testing::Test::HasFailure()) break;
  }
}

// On the same mount, a run paused at work is told live to another: its lock
// is taken through the semaphore's name too. A semaphore nobody holds cannot
// be told from a live run's there (by the Linux build), and no command to
// remove it is given.
TEST(OwnFilesTest, OnAFuseMountALiveRunIsLiveAndAnUnheldSemaphoreGetsNoRemedy) {
  Scratch s;
  const BindMount mount(s);
  if (!mount.WhyNot().empty()) GTEST_SKIP() << mount.WhyNot();
  s.Write("mount/QORM.CFG", CfgText(kConfig));
  s.Write("mount/netmail/1.msg", Fixture("messages/replyaddr_kludge.msg"));
  RunOptions first = Here();
  first.cwd = mount.path();
  first.args = {"/DEBUG"};
  RunOptions second = Here();
  second.cwd = mount.path();
  RunResult beside;
  first.whileRunning = [&](int pid, const std::string& out) {
    ASSERT_TRUE(WaitForText(pid, out, "ENTER=Continue"));
    beside = s.Run(second);
  };
  // With no keys, the run waits at its first pause until the input ends.
  EXPECT_EQ(s.Run(first).exitCode, 1);
  const std::string sem = SysopPath(s.File("mount/zephanor.sem"));
  EXPECT_EQ(beside.exitCode, 3);
  EXPECT_EQ(beside.errors,
            "zephanor: " + sem + ": held by a run of zephanor that is working now\n");

  s.Write("mount/zephanor.sem", "left behind\r\n");
  const RunResult left = s.Run(second);
  EXPECT_EQ(left.exitCode, 3);
  // A Windows run's hold is the share mode of its open file, which the
  // system sees on any file system: there the file is told left.
  EXPECT_EQ(left.errors,
            "zephanor: " + sem +
                (UnderWine() ? ": left by a run that is gone (nobody holds it); remove it: del \"" +
                                   sem + "\""
                             : std::string(": may be held by a run of zephanor that is working now "
                                           "(this file system does not show whether a run holds "
                                           "it)")) +
                "\n");
  EXPECT_EQ(s.Read("mount/zephanor.sem"), "left behind\r\n");
}

// As two mailer sessions in a row start it: the second run, a moment after
// the first, tells the message the first formatted as formatted, and one
// left alone anyway (echomail) by its reason, though neither ends in a NUL
// and both changed just now.
TEST(OwnFilesTest, TheSecondRunRightAfterAFirstTellsWhatItLeavesAlone) {
  Scratch s;
  s.Write("QORM.CFG", CfgText(kConfig));
  s.Write("netmail/1.msg", Fixture("messages/replyaddr_kludge.msg"));
  ASSERT_EQ(s.Run(Here()).exitCode, 1);
  std::string echo = Fixture("messages/echomail_area.msg");
  echo.pop_back();  // its NUL: a tosser may still be writing it
  s.Write("netmail/2.msg", echo);
  s.SetModified("netmail/1.msg", 0);
  s.SetModified("netmail/2.msg", 1);

  const RunResult r = s.Run(Here());
  EXPECT_EQ(r.exitCode, 0) << r.transcript;
  EXPECT_THAT(r.transcript, Not(HasSubstr("Still being written")));
  const std::string log = s.Read("zephanor.log");
  EXPECT_THAT(log, HasSubstr("{1.msg}: {To:Sysop} Already Formatted by ZEPHANOR, (Skipped)\r\n"));
  EXPECT_THAT(log, HasSubstr("{2.msg}: {To:All} Echo Mail Message, (Skipped)\r\n"));
  EXPECT_EQ(s.Read("netmail/2.msg"), echo);
}

}  // namespace
}  // namespace zephanor::e2e
