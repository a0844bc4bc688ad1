// Runs that meet the edges: stop signals, WriteTo numbers past 32 bits and
// names taken by other things, numbers of any length in the configuration,
// and a log queue that fills up, with a log file to write and without.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace zephanor::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kReplyMessage = "messages/replyaddr_kludge.msg";

std::string BaseConfig(const std::vector<std::string>& extra = {}) {
  std::vector<std::string> lines = {"OUTBOUND NETMAIL", "CHECKFOR REPLY-TO:", "ORIGIN 2:250/1",
                                    "LOGLEVEL 1"};
  lines.insert(lines.end(), extra.begin(), extra.end());
  return CfgText(lines);
}

TEST(NumbersTest, WriteToNamesAndConfigurationNumbersAtTheEdge) {
  struct Case {
    const char* name;
    std::vector<std::string> inWriteTo;  // a name ending in "/" is a directory
    std::vector<std::string> extraConfig;
    std::vector<std::string> copies;  // the names the two messages get, in order
    std::string highest;              // as the study shows it
    std::string summary;              // the address-formats line's tail
  };
  const std::vector<Case> cases = {
      {"past 2^31",
       {"2147483646.MSG"},
       {},
       {"2147483647.msg", "2147483648.msg"},
       "Found #2147483646!",
       "(First 20 Lines)"},
      {"past 2^32",
       {"4294967296.MSG"},
       {},
       {"4294967297.msg", "4294967298.msg"},
       "Found #4294967296!",
       "(First 20 Lines)"},
      {"numbers taken by a directory and a link",
       {"5.MSG", "6.MSG/", "7.msg>nowhere"},
       {},
       {"8.msg", "9.msg"},
       "Found #5!",
       "(First 20 Lines)"},
      {"LINESTOCHECK of seventeen digits",
       {},
       {"LINESTOCHECK 10000000000000000"},
       {"1.msg", "2.msg"},
       "Using #1!",
       "(First 20 Lines)"},
      {"LOGSIZE and LOGLEVEL of thirty digits",
       {},
       {"LOGSIZE 999999999999999999999999999999"},
       {"1.msg", "2.msg"},
       "Using #1!",
       "(First 20 Lines)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    std::vector<std::string> extra = {"WRITETO OUT", "LOGFILEPATH ."};
    extra.insert(extra.end(), c.extraConfig.begin(), c.extraConfig.end());
    s.Write("QORM.CFG", BaseConfig(extra));
    s.MakeDir("out");
    for (const std::string& name : c.inWriteTo) {
      if (name.back() == '/') {
        s.MakeDir("out/" + name.substr(0, name.size() - 1));
      } else if (const auto arrow = name.find('>'); arrow != std::string::npos) {
        std::filesystem::create_symlink(name.substr(arrow + 1),
                                        s.File("out/" + name.substr(0, arrow)));
      } else {
        s.Write("out/" + name, "old copy");
      }
    }
    s.Write("netmail/a.msg", Fixture(kReplyMessage));
    s.Write("netmail/b.msg", Fixture(kReplyMessage));
    const RunResult r = s.Run();
    EXPECT_EQ(r.exitCode, 1) << r.transcript;
    EXPECT_THAT(r.transcript,
                HasSubstr("Studying WriteTo Directory for HIGHEST Netmail..." + c.highest));
    EXPECT_THAT(r.transcript, HasSubstr("Address Formats to Check: 1 " + c.summary));
    EXPECT_THAT(r.transcript, HasSubstr("(20 Lines to Check)..."));
    for (const std::string& copy : c.copies) {
      ASSERT_TRUE(s.Exists("out/" + copy)) << copy << "\n" << r.transcript;
      EXPECT_THAT(s.Read("out/" + copy), HasSubstr("@QORMADDR jane@example.org"));
    }
    EXPECT_TRUE(s.List("netmail").empty());
    EXPECT_THAT(s.Read("zephanor.log"), Not(HasSubstr("File Already Exists")));
  }
}

// With no log file kept, a queue that fills up is only emptied: no
// "Dumping LOG QUE" line, no writing line, no file.
TEST(NumbersTest, AFullQueueWithoutALogFileShowsNoLogLines) {
  Scratch s;
  s.Write("QORM.CFG", BaseConfig());
  for (int i = 1; i <= 600; ++i) {
    s.Write("netmail/" + std::to_string(i) + ".msg", Fixture("messages/no_kludges.msg"));
  }
  const RunResult r = s.Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_THAT(r.transcript, HasSubstr("Log Filename to Use     : (Deactivated) (Default)"));
  EXPECT_THAT(r.transcript, HasSubstr("Total Messages Formatted: None of 600"));
  EXPECT_THAT(r.transcript, Not(HasSubstr("LOG QUE")));
  EXPECT_FALSE(s.Exists("zephanor.log"));
}

// A queue that fills up with a log file kept is written where it fills:
// behind the line of the message that makes its 500th entry, the session's
// first ten lines and 490 messages. Nothing is lost or doubled on the way.
TEST(NumbersTest, AFullQueueIsWrittenBehindTheMessageThatFillsIt) {
  const std::string bullet = "\u25A0";
  Scratch s;
  s.Write("QORM.CFG", BaseConfig({"LOGFILEPATH ."}));
  const std::string original = Fixture(kReplyMessage);
  for (int i = 1; i <= 600; ++i) s.Write("netmail/" + std::to_string(i) + ".msg", original);
  const RunResult r = s.Run();
  ASSERT_EQ(r.exitCode, 1) << r.errors;
  const std::string dump = bullet + " Result: From {jane@example.org}, (Saved)\n" + bullet +
                           " Dumping LOG QUE, hang on sec...\n\n" + bullet +
                           " Writing LOG QUE for this session...Done!\n\n" + bullet +
                           " Opening Netmail: {";
  const std::size_t at = r.transcript.find(dump);
  ASSERT_NE(at, std::string::npos) << r.transcript;
  EXPECT_EQ(r.transcript.find("Dumping LOG QUE", at + 1 + dump.size()), std::string::npos);
  int before = 0;
  for (std::size_t p = r.transcript.find("Opening Netmail: {"); p < at;
       p = r.transcript.find("Opening Netmail: {", p + 1)) {
    ++before;
  }
  EXPECT_EQ(before, 490);

  std::set<std::string> named;
  for (const std::string& line : Lines(s.Read("zephanor.log"))) {
    const std::size_t from = line.find("Formatted: {");
    if (from == std::string::npos) continue;
    const std::string name = line.substr(from + 12, line.find('}', from) - from - 12);
    EXPECT_TRUE(named.insert(name).second) << name;
    EXPECT_THAT(s.Read("netmail/" + name), HasSubstr("@QORMADDR jane@example.org")) << name;
  }
  EXPECT_EQ(named.size(), 600u);
}

// A stop signal ends the run at the next safe point like a halt: the log is
// written with a line saying so, the semaphore goes, exit code 2, and every
// message is either formatted whole or as it was.
TEST(SignalTest, AStopSignalEndsTheRunLikeAHaltWithEveryMessageWhole) {
  struct Place {
    const char* name;
    std::vector<std::string> args;
    std::string keys;     // given at once; the run then waits at a pause
    std::string waitFor;  // the transcript text after which the signal comes
    int messages;
  };
  const std::vector<Place> places = {
      {"at the first debug pause", {"/DEBUG"}, "", "ENTER=Continue", 3},
      {"at the pause after the first message", {"/DEBUG"}, "\r", "(Saved)", 3},
      {"inside the message loop", {}, "", "Opening Netmail: {", 3000},
  };
  for (const Place& place : places) {
    for (const auto& [signal, name] : std::vector<std::pair<int, std::string>>{
             {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}}) {
      SCOPED_TRACE(std::string(place.name) + ", " + name);
      Scratch s(Scratch::MemoryBase());
      s.Write("QORM.CFG", BaseConfig({"WRITETO OUT"}));
      s.MakeDir("out");
      const std::string original = Fixture(kReplyMessage);
      for (int i = 1; i <= place.messages; ++i) {
        s.Write("netmail/" + std::to_string(i) + ".msg", original);
      }
      RunOptions o;
      o.args = place.args;
      o.env["ZEPHANOR"] = ".";
      o.keys = place.keys;
      bool signalled = false;
      o.whileRunning = [&](int pid, const std::string& out) {
        signalled = WaitForText(pid, out, place.waitFor) && kill(pid, signal) == 0;
      };
      const RunResult r = s.Run(o);
      ASSERT_TRUE(signalled) << r.transcript;
      EXPECT_EQ(r.exitCode, 2) << r.transcript;
      EXPECT_THAT(r.transcript, HasSubstr("Session interrupted by " + name +
                                          ", every message was left whole..."));
      EXPECT_FALSE(s.Exists("zephanor.sem"));
      const std::string log = s.Read("zephanor.log");
      EXPECT_THAT(log, HasSubstr("Run INTERRUPTED by " + name + ", stopped between messages..."));
      EXPECT_THAT(log, HasSubstr("Run HALTED with ERRORS Reported"));
      // Every message exists once: formatted in OUT, or as it was.
      const auto left = s.List("netmail");
      const auto copies = s.List("out");
      EXPECT_EQ(left.size() + copies.size(), static_cast<std::size_t>(place.messages));
      EXPECT_FALSE(left.empty()) << "the run was stopped before its end";
      for (const auto& n : left) EXPECT_EQ(s.Read("netmail/" + n), original) << n;
      for (const auto& n : copies) {
        EXPECT_THAT(s.Read("out/" + n), HasSubstr("@QORMADDR jane@example.org")) << n;
      }
    }
  }
}

}  // namespace
}  // namespace zephanor::e2e
