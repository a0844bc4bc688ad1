// What a Unix sysop finds around the DOS interface: GNU long options, files
// saved with Unix line ends, and output that follows the locale.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"

namespace zephanor::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

std::string Config(const std::string& eol) {
  std::string text;
  for (const char* line : {"; a gateway file saved by some editor", "OUTBOUND NETMAIL",
                           "CHECKFOR REPLY-TO:", "ORIGIN 2:250/1", "LOGLEVEL 1", "LOGFILEPATH ."}) {
    text += std::string(line) + eol;
  }
  return text;
}

std::string ReadDemo(const std::string& name) {
  std::ifstream in(std::string(ZEPHANOR_SOURCE_DIR) + "/demo/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Populate(const Scratch& s, const std::string& eol = "\r\n") {
  s.Write("QORM.CFG", Config(eol));
  s.Write("netmail/1.msg", Fixture("messages/replyaddr_kludge.msg"));
}

// "@" in a text stands for the scratch directory's host path, "%" for its
// DOS path.
std::string Placed(std::string text, const Scratch& s) {
  for (const auto& [mark, with] : {std::pair<char, std::string>{'@', s.path()},
                                   std::pair<char, std::string>{'%', DosPath(s.path())}}) {
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + with.size())) {
      text.replace(at, 1, with);
    }
  }
  return text;
}

TEST(LongOptionsTest, TakenOutBeforeTheDosCommandLine) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out;  // a line standard output holds ("" for none at all)
    std::string err;  // what standard error holds
    bool formatted;   // the message was formatted
  };
  const std::string help = "\nZEPHANOR.EXE - V4.00";
  const std::string cut = "\"/\" ends a switch value, so ";
  const std::vector<Case> cases = {
      {{"--help"}, 0, "Usage: zephanor [OPTION]...", "", false},
      {{"--version"}, 0,
       "ZEPHANOR V4.00 (4.0.0)\nCopyright (c) the ZEPHANOR developers.\n"
       "Free software under the MIT licence: you may use, change and pass it on.\n",
       "", false},
      {{"--dry-run=yes"}, 2, "", "zephanor: unrecognized option '--dry-run=yes'", false},
      {{"/N=NETMAIL", "--frob"}, 2, "", "zephanor: unrecognized option '--frob'", false},
      {{"--netmail"}, 2, "", "zephanor: option '--netmail' requires an argument", false},
      {{"--config="}, 2, "", "zephanor: option '--config' requires an argument", false},
      // Host paths with "/" and blanks, both forms.
      {{"--config=@/gate way/gate.cfg", "--netmail", "@/in box"},
       1,
       "\n\u25A0 Netmail Directory       : {%\\IN BOX\\}\n",
       "",
       false},
      {{"--writeto", "@/out box", "/N=NETMAIL"},
       1,
       "\n\u25A0 WriteTo Directory       : {%\\OUT BOX\\}\n",
       "",
       true},
      // The long option goes first.
      {{"/N=ELSEWHERE", "--netmail=netmail"}, 1, "{%\\NETMAIL\\}", "", true},
      // After "--" every word is the DOS command line's.
      {{"--", "--frob"}, 2, "You typed: ", "invalid parameter \"--FROB\"", false},
      // DOS switches cut short by a Unix path do nothing: refused.
      {{"/N=/var/spool/ftn/netmail"},
       2,
       "",
       "zephanor: /N=/var/spool/ftn/netmail: " + cut +
           "/N= has none; write the path with backslashes or use --netmail=PATH\n",
       false},
      {{"/DEBUG", "/c=/etc/ftn/Qorm.cfg"},
       2,
       "",
       "zephanor: /c=/etc/ftn/Qorm.cfg: " + cut + "/C= has none; write the path with "
                                                   "backslashes or use --config=PATH\n",
       false},
      {{"x/W=/var/tmp/out"}, 2, "", "zephanor: /W=/var/tmp/out: " + cut + "/W= has none", false},
      {{"--codepage=866"}, 1, help, "", true},
      {{"--codepage=1251", "--version"},
       2,
       "",
       "zephanor: invalid argument '1251' for '--codepage'\n"
       "Valid arguments are: 437, 850, 852, 865, 866\n"
       "Try 'zephanor --help' for more information.\n",
       false},
      {{"--codepage=LATIN-1"},
       2,
       "",
       "zephanor: invalid argument 'LATIN-1' for '--codepage'",
       false},
      {{"--codepage"}, 2, "", "zephanor: option '--codepage' requires an argument", false},
      {{"--codepage", "865", "/N=NETMAIL"}, 1, help, "", true},
      {{"--syslog=kern"},
       2,
       "",
       "zephanor: invalid argument 'kern' for '--syslog'\n"
       "Valid arguments are: mail, daemon, user, local0, local1, local2, local3, local4, local5, "
       "local6, local7\n"
       "Try 'zephanor --help' for more information.\n",
       false},
      {{"--syslog=", "--syslog=mail"}, 2, "", "zephanor: invalid argument '' for '--syslog'", false},
      // DOS command lines behave as before.
      {{"/?"}, 0, help, "", false},
      {{"-h"}, 2, help, "zephanor: invalid parameter \"-H\"; try 'zephanor --help'\n", false},
      {{"/N=NETMAIL"}, 1, help, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Scratch s;
    Populate(s);
    s.MakeDir("out box");
    s.Write("gate way/gate.cfg", Config("\r\n"));
    s.Write("in box/1.msg", Fixture("messages/replyaddr_kludge.msg"));
    const std::string before = s.Read("netmail/1.msg");
    RunOptions o;
    for (const std::string& arg : c.args) o.args.push_back(Placed(arg, s));
    const RunResult r = s.Run(o);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.transcript << r.errors;
    if (c.out.empty()) {
      EXPECT_EQ(r.transcript, "");
    } else {
      EXPECT_THAT(r.transcript, HasSubstr(Placed(c.out, s)));
    }
    if (c.err.empty()) {
      EXPECT_EQ(r.errors, "");
    } else {
      EXPECT_THAT(r.errors, HasSubstr(c.err));
    }
    EXPECT_EQ(s.Read("netmail/1.msg") != before, c.formatted);
    if (c.exitCode != 1) {
      EXPECT_FALSE(s.Exists("zephanor.log"));
    }
    EXPECT_FALSE(s.Exists("zephanor.sem"));
  }
}

// Two directories whose names differ only in case are one name in the DOS
// view: a long option naming one of them is refused rather than let the run
// work in the other.
TEST(LongOptionsTest, APathTheDosViewWouldTakeForAnotherIsRefused) {
  for (const char* other : {"MAIL", ""}) {
    SCOPED_TRACE(other);
    Scratch s;
    Populate(s);
    s.Write("Mail/1.msg", Fixture("messages/replyaddr_kludge.msg"));
    if (*other != '\0') s.MakeDir(other);
    const std::string before = s.Read("Mail/1.msg");
    RunOptions o;
    o.args = {Placed("--netmail=@/Mail", s)};
    const RunResult r = s.Run(o);
    if (*other == '\0') {
      EXPECT_EQ(r.exitCode, 1) << r.errors;
      EXPECT_NE(s.Read("Mail/1.msg"), before);
      continue;
    }
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.transcript, "");
    EXPECT_EQ(r.errors, Placed("zephanor: @/Mail: no DOS path names it: its DOS path %\\MAIL leads "
                               "to a name beside it that differs only in case\n",
                               s));
    EXPECT_EQ(s.Read("Mail/1.msg"), before);
    EXPECT_FALSE(s.Exists("zephanor.log"));
  }
}

// --help is a usage summary in the GNU way: every long option, the DOS
// switches, the environment and the exit codes.
TEST(LongOptionsTest, HelpNamesEveryOptionVariableAndExitCode) {
  Scratch s;
  RunOptions o;
  o.args = {"--help"};
  const std::string usage = s.Run(o).transcript;
  for (const char* word : {"--config=PATH", "--netmail=PATH", "--writeto=PATH", "--dry-run",
                           "--help", "--version", "  --  ", "/C=FILE", "/N=DIR", "/W=DIR",
                           "/DEBUG", "/V", "/?", "ZEPHANOR ", "ZEPHANOR_DRIVE_X",
                           "ZEPHANOR_SCREEN", "NO_COLOR", "  0  ", "  1  ", "  2  ", "  3  ",
                           "--codepage=N", "ZEPHANOR_CODEPAGE",
                           "--syslog[=FACILITY]"}) {
    EXPECT_THAT(usage, HasSubstr(word));
  }
}

// Every file of a folder with its bytes, hidden ones too.
std::map<std::string, std::string> Files(const Scratch& s) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(s.path())) {
    const std::string rel = e.path().string().substr(s.path().size());
    if (rel.rfind("/.std", 0) == 0) continue;  // the harness's own files
    files[rel] = e.is_regular_file() ? s.Read(rel.substr(1)) : "<dir>";
  }
  return files;
}

// A dry run over the demo makes the whole pass with every screen line, writes
// nothing at all, and ends with the code the real run then gives.
TEST(DryRunTest, TheDemoPassLeavesEveryByteAsItWas) {
  Scratch s;
  for (const char* name : {"QORM.CFG", "NOFORMAT.CTL", "REMOVE.CTL"}) {
    s.Write(name, ReadDemo(name));
  }
  for (int i = 1; i <= 7; ++i) {
    const std::string name = "netmail/" + std::to_string(i) + ".msg";
    s.Write(name, ReadDemo(name));
  }
  RunOptions o;
  o.env["ZEPHANOR"] = ".";
  o.args = {"--dry-run"};
  const auto before = Files(s);
  const RunResult dry = s.Run(o);
  EXPECT_EQ(Files(s), before);
  o.args = {};
  const RunResult real = s.Run(o);
  EXPECT_EQ(dry.exitCode, 1);
  EXPECT_EQ(dry.exitCode, real.exitCode);
  // The same lines, marked at the start (behind the banner) and at the end.
  std::vector<std::string> marked = Lines(real.transcript);
  const auto banner = std::find(marked.begin(), marked.end(), "");
  ASSERT_NE(banner, marked.end());
  const auto afterBanner = std::find(banner + 1, marked.end(), "");
  ASSERT_NE(afterBanner, marked.end());
  marked.insert(afterBanner + 1, {"\u25A0 DRY RUN: nothing will be written...", ""});
  ASSERT_EQ(marked.back(), "");
  marked.insert(marked.end() - 1, "\u25A0 DRY RUN: nothing was written...");
  EXPECT_EQ(Lines(dry.transcript), marked);
  EXPECT_EQ(dry.errors,
            "zephanor: DRY RUN: nothing will be written\nzephanor: DRY RUN: nothing was written\n");
  EXPECT_NE(Files(s), before) << "the real run formats the demo";

  // Another run's semaphore still stops a dry run.
  s.Write("zephanor.sem", "x");
  o.args = {"--dry-run"};
  const auto blocked = Files(s);
  const RunResult stopped = s.Run(o);
  EXPECT_EQ(stopped.exitCode, 3);
  EXPECT_EQ(Files(s), blocked);
  EXPECT_EQ(Lines(stopped.errors),
            (std::vector<std::string>{"zephanor: DRY RUN: nothing will be written",
                                      "zephanor: " + SysopPath(s.File("zephanor.sem")) +
                                          ": left by a run that is gone (nobody holds it); "
                                          "remove it: " +
                                          RemoveCommand(s.File("zephanor.sem")),
                                      "zephanor: DRY RUN: nothing was written"}));
  EXPECT_THAT(stopped.transcript, HasSubstr("\n\u25A0 DRY RUN: nothing was written...\n\n"));
}

// Two copies on one netmail directory: while one works (paused), a second
// with another main directory (so another semaphore) ends as one that found
// a semaphore, touching nothing.
TEST(SecondCopyTest, AnotherMainDirectoryDoesNotLetASecondCopyIn) {
  Scratch s;
  Populate(s);
  s.MakeDir("other");
  s.Write("other/QORM.CFG",
          "OUTBOUND ..\\NETMAIL\r\nCHECKFOR REPLY-TO:\r\nORIGIN 2:250/1\r\n"
          "LOGLEVEL 1\r\n");
  const std::string before = s.Read("netmail/1.msg");
  RunOptions first;
  first.args = {"/DEBUG"};
  first.env["ZEPHANOR"] = ".";
  RunResult second, blocked;
  first.whileRunning = [&](int pid, const std::string& out) {
    ASSERT_TRUE(WaitForText(pid, out, "ENTER=Continue"));
    RunOptions o;
    o.cwd = s.File("other");
    o.env["ZEPHANOR"] = ".";
    second = s.Run(o);
    // A semaphore where the second copy looks, beside the live run.
    s.Write("other/zephanor.sem", "x");
    blocked = s.Run(o);
    s.Remove("other/zephanor.sem");
  };
  const RunResult r = s.Run(first);
  EXPECT_EQ(second.exitCode, 3) << second.transcript;
  EXPECT_THAT(second.transcript, HasSubstr("is working in this directory!"));
  EXPECT_THAT(second.errors, HasSubstr("another run of zephanor is working in this directory"));
  EXPECT_THAT(s.Read("other/zephanor.log"), HasSubstr("held by another copy"));
  EXPECT_FALSE(s.Exists("other/zephanor.sem"));
  EXPECT_EQ(blocked.exitCode, 3);
  // Nobody holds a file written by hand, whoever works beside it.
  EXPECT_THAT(blocked.errors, HasSubstr("left by a run that is gone (nobody holds it)"));
  // The first run, once its pause ended, did the work.
  EXPECT_EQ(r.exitCode, 1) << r.transcript;
  EXPECT_NE(s.Read("netmail/1.msg"), before);
}

TEST(LineEndsTest, ConfigurationsSavedWithUnixOrOldMacLineEndsWork) {
  for (const std::string eol : {"\n", "\r"}) {
    SCOPED_TRACE(eol == "\n" ? "LF" : "CR");
    Scratch s;
    Populate(s, eol);
    const RunResult r = s.Run();
    EXPECT_EQ(r.exitCode, 1) << r.transcript;
    EXPECT_THAT(s.Read("netmail/1.msg"), HasSubstr("@QORMADDR jane@example.org"));
  }
}

TEST(LocaleTest, OutsideAUtf8LocaleOnlyAsciiIsWritten) {
  Scratch s;
  Populate(s);
  RunOptions o;
  o.env["LANG"] = "C";
  const RunResult r = s.Run(o);
  EXPECT_EQ(r.exitCode, 1);
  for (unsigned char c : r.transcript) {
    ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(c) << "\n" << r.transcript;
  }
  EXPECT_THAT(r.transcript, HasSubstr("\n* Opening Netmail: {1.msg} (20 Lines to Check)..."));
  EXPECT_THAT(r.transcript, HasSubstr("\n" + std::string(70, '-') + "\n"));
  // The kludge byte shows as "@", as the control files write it.
  EXPECT_THAT(r.transcript, HasSubstr("@REPLYADDR"));
  EXPECT_THAT(r.transcript, Not(HasSubstr("\u25A0")));
}

// Every run that stops short says why in one line on standard error, with
// the path as it is on disk and the system's reason; screen and log stay as
// they are.
TEST(DiagnosticTest, OneLineOnStandardErrorForEachWayOfStoppingShort) {
  struct Case {
    const char* name;
    std::function<void(const Scratch&)> setUp;
    std::vector<std::string> args;
    int exitCode;
    std::string line;  // "@" stands for the scratch directory's host path
  };
  const auto nothing = [](const Scratch&) {};
  const std::vector<Case> cases = {
      {"no configuration file",
       [](const Scratch& s) { s.Remove("QORM.CFG"); },
       {},
       2,
       "@/qorm.cfg: No such file or directory"},
      {"a configuration without keywords",
       [](const Scratch& s) { s.Write("QORM.CFG", "; one\r\n; two\r\n; three\r\n; four\r\n"); },
       {},
       2,
       "@/QORM.CFG: no ZEPHANOR keywords (it needs 4 lines or more and a CHECKFOR)"},
      {"no netmail directory",
       [](const Scratch& s) {
         s.Remove("netmail/1.msg");
         s.Remove("netmail");
       },
       {},
       2,
       "@/netmail: the netmail directory cannot be written: Path Invalid / Can't Access"},
      {"an empty /N=", nothing, {"/N="}, 2, "no path given after /N="},
      {"an invalid command line",
       nothing,
       {"hello"},
       2,
       "invalid parameter \"HELLO\"; try 'zephanor --help'"},
      {"another run's semaphore",
       [](const Scratch& s) { s.Write("zephanor.sem", "x"); },
       {},
       3,
       "@/zephanor.sem: left by a run that is gone (nobody holds it); remove it: "
       "rm '@/zephanor.sem'"},
      {"a WriteTo directory not created",
       nothing,
       {"/W=OUT"},
       0,
       "@/out: the WriteTo directory cannot be written (Path Invalid / Can't Access) and was not "
       "created"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    Populate(s);
    c.setUp(s);
    RunOptions o;
    o.args = c.args;
    const RunResult r = s.Run(o);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.transcript;
    std::string line = c.line;
    for (std::size_t at = line.find('@'); at != std::string::npos; at = line.find('@', at + 1)) {
      line.replace(at, 1, s.path());
      at += s.path().size() - 1;
    }
    EXPECT_EQ(r.errors, "zephanor: " + line + "\n");
  }
  // A run that does its job says nothing there.
  Scratch s;
  Populate(s);
  const RunResult r = s.Run();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.errors, "");
}

}  // namespace
}  // namespace zephanor::e2e

namespace zephanor::e2e {
namespace {

// Elapsed time comes from a clock that midnight does not turn back: a run
// that starts before midnight and ends after it took seconds, not a day.
TEST(ElapsedTimeTest, ARunAcrossMidnightTakesSecondsNotADay) {
  Scratch s;
  Populate(s);
  RunOptions o;
  o.fixedClock = false;
  o.env["LD_PRELOAD"] = FakeTimeLibrary();
  // Two seconds before midnight, and the clock running a hundred times fast.
  o.env["FAKETIME"] = "@2026-12-22 23:59:58 x100";
  o.env["FAKETIME_NO_CACHE"] = "1";
  o.args = {"/DEBUG"};
  o.whileRunning = [](int pid, const std::string& out) {
    // Held at the first pause until midnight has passed.
    ASSERT_TRUE(WaitForText(pid, out, "ENTER=Continue"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  };
  const RunResult r = s.Run(o);
  ASSERT_EQ(r.exitCode, 1) << r.transcript;
  ASSERT_THAT(r.transcript, HasSubstr(" RUN completed at 00:00:")) << "midnight passed";
  const std::string log = s.Read("zephanor.log");
  const std::size_t end = log.find(" SEC. SESSION COMPLETED WITH CLEAN EXIT");
  ASSERT_NE(end, std::string::npos) << log;
  const std::size_t start = log.rfind("--- ", end) + 4;
  const double seconds = std::stod(log.substr(start, end - start));
  EXPECT_GT(seconds, 0);
  EXPECT_LT(seconds, 3600) << log.substr(start, end - start);
}

}  // namespace
}  // namespace zephanor::e2e
