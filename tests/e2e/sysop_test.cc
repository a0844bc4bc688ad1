// What a Unix sysop finds around the DOS interface: GNU long options, files
// saved with Unix line ends, and output that follows the locale.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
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

TEST(LongOptionsTest, TakenOutBeforeTheDosCommandLine) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out;  // what standard output starts with, after a blank line for screens
    std::string err;  // what standard error holds
    bool formatted;   // the message was formatted
  };
  const std::string help = "\nZEPHANOR.EXE - V4.00";
  const std::vector<Case> cases = {
      {{"--help"}, 0, help, "", false},
      {{"--version"}, 0, "ZEPHANOR V4.00\n", "", false},
      {{"--dry-run=yes"}, 2, "", "zephanor: unrecognized option '--dry-run=yes'", false},
      {{"--config=/tmp/other.cfg"}, 2, "", "zephanor: unrecognized option '--config", false},
      {{"/N=NETMAIL", "--frob"}, 2, "", "zephanor: unrecognized option '--frob'", false},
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
      {{"--codepage"}, 2, "", "zephanor: unrecognized option '--codepage'", false},
      // DOS command lines behave as before.
      {{"/?"}, 0, help, "", false},
      {{"-h"}, 2, help, "zephanor: invalid parameter \"-H\"; try 'zephanor --help'\n", false},
      {{"/N=NETMAIL"}, 1, help, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Scratch s;
    Populate(s);
    const std::string before = s.Read("netmail/1.msg");
    RunOptions o;
    o.args = c.args;
    const RunResult r = s.Run(o);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.transcript << r.errors;
    EXPECT_THAT(r.transcript, StartsWith(c.out));
    if (c.out.empty()) {
      EXPECT_EQ(r.transcript, "");
    }
    if (c.err.empty()) {
      EXPECT_EQ(r.errors, "");
    } else {
      EXPECT_THAT(r.errors, HasSubstr(c.err));
    }
    EXPECT_EQ(s.Read("netmail/1.msg") != before, c.formatted);
    if (!c.formatted) {
      EXPECT_FALSE(s.Exists("zephanor.log"));
    }
    EXPECT_FALSE(s.Exists("zephanor.sem"));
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
  EXPECT_EQ(dry.transcript, real.transcript);
  EXPECT_EQ(dry.errors, "");
  EXPECT_NE(Files(s), before) << "the real run formats the demo";

  // Another run's semaphore still stops a dry run.
  s.Write("zephanor.sem", "x");
  o.args = {"--dry-run"};
  const auto blocked = Files(s);
  EXPECT_EQ(s.Run(o).exitCode, 3);
  EXPECT_EQ(Files(s), blocked);
}

// Two copies on one netmail directory: while one works (paused), a second
// with another main directory (so another semaphore) ends as one that found
// a semaphore, touching nothing; a semaphore found beside a live run is said
// to be that run's.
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
  EXPECT_THAT(blocked.errors,
              HasSubstr("a run of zephanor is working on the netmail directory now"));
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
       "@/zephanor.sem: left by a run that is gone (none holds the netmail directory); remove it: "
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
