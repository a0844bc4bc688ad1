// A run from its command line to the settings summary: help and version
// screens, refused command lines, the configuration search, the semaphore.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e_support.h"

namespace zephanor::e2e {
namespace {

using ::testing::HasSubstr;

// A minimal accepted configuration and an empty netmail directory; the main
// directory is the scratch folder itself, so log and semaphore live there.
void StandardSetup(const Scratch& s) {
  // These are four lines with a CHECKFOR among them, the least a run accepts. Leaving one out
  // gives the rejected case in RejectedConfigurationsHaltWithTheirTexts.
  s.Write("QORM.CFG", CfgText({"OUTBOUND NETMAIL", "CHECKFOR REPLY-TO:", "ORIGIN 2:250/1",
                               "LOGLEVEL 1"}));
  // The directory has to exist even when it stays empty: a missing one halts the run with ERROR
  // #76 and exit code 2, while an empty one ends normally with 0.
  s.MakeDir("netmail");
}

// Setting ZEPHANOR to "." makes messages name the main directory as given, so tests can expect
// {.\ZEPHANOR.SEM} or {.\QORM.CFG} whatever the scratch folder is called.
RunOptions WithArgs(std::vector<std::string> args) {
  RunOptions o;
  o.args = std::move(args);
  o.env["ZEPHANOR"] = ".";
  return o;
}

// The setup is complete enough for a real session, so a run that showed the screen and then
// carried on would leave a log and fail here. Two cases put another switch before the help switch,
// and help must still win. In "/W=D:\GATE/VIEW" the second slash ends the value of /W= and starts
// a new switch, which brings up the version screen.
TEST(StartUpTest, HelpAndVersionScreensEndWithZeroAndLogNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* expect;
  } cases[] = {
      {{"?"}, "/? or HELP                       < Display this help screen"},
      {{"help"}, "/N=[drive:]\\path                 < Path of alternate NETMAIL directory"},
      {{"/n=c:\\mail", "/?"}, "                                   Default: QORM.CFG (if not specified)"},
      {{"/c=x.cfg", "/HELP"}, "Example:  ZEPHANOR /C=C:\\QORM\\QORM2.CFG /N=E:\\MAILER\\NETMAIL /DEBUG"},
      {{"/W=D:\\GATE/VIEW"}, "Version......... V4.00"},
      {{"/v"}, "Date Compiled... "},
  };
  for (const auto& c : cases) {
    Scratch s;
    StandardSetup(s);
    RunResult r = s.Run(WithArgs(c.args));
    EXPECT_EQ(r.exitCode, 0) << c.args[0];
    EXPECT_THAT(r.transcript, HasSubstr(c.expect)) << c.args[0];
    EXPECT_FALSE(s.Exists("zephanor.log")) << c.args[0];
    EXPECT_FALSE(s.Exists("zephanor.sem")) << c.args[0];
  }
}

// The typed text is echoed in upper case, so "foo" comes back as "FOO". With two hyphenated
// switches the expected line names /N=, the first of them. Each expected text is compared with a
// complete screen line, not searched for as a fragment.
TEST(StartUpTest, RefusedCommandLinesHaltWithoutTouchingTheLog) {
  struct Case {
    std::vector<std::string> args;
    const char* shown;
  } cases[] = {
      {{"foo"}, "You typed: \"FOO\""},
      {{"-n=c:\\mail", "-c=x.cfg"}, "You typed: \"-N= instead of /N= ...  No hyphens, please...\""},
      {{"-C=X.CFG"}, "You typed: \"-C= instead of /C= ...  No hyphens, please...\""},
  };
  for (const auto& c : cases) {
    Scratch s;
    StandardSetup(s);
    // An existing log with known bytes shows both kinds of damage: a refused run that appended to
    // it and one that replaced it.
    s.Write("zephanor.log", "old\r\n");
    RunResult r = s.Run(WithArgs(c.args));
    EXPECT_EQ(r.exitCode, 2);
    std::vector<std::string> lines = Lines(r.transcript);
    auto at = std::find(lines.begin(), lines.end(), c.shown);
    ASSERT_NE(at, lines.end()) << r.transcript;
    // The checks below read up to at[6], so seven entries counted from the match must exist before
    // any is indexed.
    ASSERT_GE(lines.end() - at, 7) << r.transcript;
    EXPECT_EQ(at[1], "");
    EXPECT_EQ(at[2], "\u25A0 Invalid parameter!  Try '/?' to list valid parameters...");
    EXPECT_EQ(at[3], "");
    EXPECT_EQ(at[4], "\u25A0 Program Halted!  Please note the error/explanation before re-running...");
    EXPECT_EQ(at[5], "\u25A0 Program reports ERROR #0, {Invalid Command Data} in routine #0...");
    // The time and the zero seconds are exact because a run has the harness's fixed clock unless a
    // test turns fixedClock off.
    EXPECT_EQ(at[6], "\u25A0 0 sec. RUN completed at 14:02:31, dropping errorlevel 2...");
    EXPECT_EQ(s.Read("zephanor.log"), "old\r\n");
    EXPECT_FALSE(s.Exists("zephanor.sem"));
  }
}

// A bare word such as "foo" halts the run, but one holding "=" or an unknown slash switch is
// passed over. The hyphen form is refused for /N= and /C= only among the cases here; "-w=" is
// simply ignored.
TEST(StartUpTest, UnknownTextWithEqualsOrSlashIsIgnored) {
  for (const char* arg : {"foo=bar", "/x", "-w=c:\\out"}) {
    Scratch s;
    StandardSetup(s);
    RunResult r = s.Run(WithArgs({arg}));
    EXPECT_EQ(r.exitCode, 0) << arg << "\n" << r.transcript;
    // Exit code 0 is not enough by itself, since help screens and an unanswered WriteTo prompt
    // also end with 0. This text shows that the run got as far as looking for messages.
    EXPECT_THAT(r.transcript, HasSubstr("No *.MSG Files!")) << arg;
  }
}

TEST(StartUpTest, EmptyNetmailDirectoryWritesTheWholeSessionLog) {
  Scratch s;
  StandardSetup(s);
  RunResult r = s.Run(s.OnShortDrive(WithArgs({})));
  ASSERT_EQ(r.exitCode, 0) << r.transcript << r.errors;
  // The log gives the configuration file by its full DOS path, although the main directory is
  // logged as it was set, {.}.
  const std::string cfg = s.DosPath() + "\\QORM.CFG";
  const std::string t = "14:02:31  ";
  // The whole log is compared, so an extra, missing or reordered line fails. The rule starts with
  // ten blanks, the width of the "14:02:31  " stamp on the other lines, which makes it 76
  // characters long.
  const std::vector<std::string> want = {
      "          " + std::string(66, '='),
      t + "(12-22-2026)  --- ZEPHANOR.EXE  VERSION V4.00  SESSION INVOKED ---",
      t + "Command Line: \"\"",
      t + "ZEPHANOR Main Directory: {.}",
      t + "Loaded configuration file: " + cfg,
      t + "Address Formats to Check: 1 (First 20 Lines)",
      t + "InTransit Checking Mode : Inactive",
      t + "Primary Fidonet Address : 2:250/1  (Aka's Used: None)",
      t + "Logging Output Level: Normal",
      t + "Opening Netmail Directory: {NETMAIL\\}...",
      t + "No netmail messages found: Nothing to do...!",
      t + "Dropping system errorlevel: 0",
      t + "---  0 SEC. SESSION COMPLETED WITH CLEAN EXIT  ---",
  };
  std::string log = s.Read("zephanor.log");
  EXPECT_EQ(Lines(log), want);
  // The expected lines above carry no CR, so the line end needs its own check. It looks at the
  // first one: after 76 characters the CR is at 76 and the LF at 77, and 76 + 1 matches. With a
  // bare LF the search for CR LF gives npos, which wraps to 0 when 1 is added and cannot equal 76.
  EXPECT_EQ(log.find('\n'), log.find("\r\n") + 1) << "lines end in CR LF";
  EXPECT_FALSE(s.Exists("zephanor.sem"));

  std::vector<std::string> lines = Lines(r.transcript);
  auto at = std::find(lines.begin(), lines.end(),
                      "\u25A0 Opening Netmail Directory: {NETMAIL\\}...No *.MSG Files!");
  ASSERT_NE(at, lines.end()) << r.transcript;
  EXPECT_EQ(at[1], "");
  EXPECT_EQ(at[2], "\u25A0 No messages found in directory, exiting normally...");
  ASSERT_GE(lines.end() - at, 8) << r.transcript;
  // "Completed!" goes behind the restored activity line, on a line of its own.
  EXPECT_EQ(at[3], "Completed!");
  EXPECT_EQ(at[4], "");
  EXPECT_EQ(at[5], "\u25A0 Writing LOG QUE for this session...Done!");
  EXPECT_EQ(at[6], "\u25A0 0 sec. RUN completed at 14:02:31, exiting with system errorlevel 0...");
  EXPECT_EQ(at[7], "");
}

TEST(StartUpTest, AnotherCopysSemaphoreEndsWithThreeAndIsKept) {
  Scratch s;
  StandardSetup(s);
  // The content is something no run would write, so the comparison further down notices a
  // semaphore that was rewritten as well as one that was deleted.
  s.Write("zephanor.sem", "someone else's\r\n");
  RunResult r = s.Run(WithArgs({}));
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_THAT(r.transcript,
              HasSubstr("\u25A0 Another copy of ZEPHANOR may be running: Semaphore file detected!\n"
                        "\u25A0 Please delete {.\\ZEPHANOR.SEM} to allow a session run...\n"));
  EXPECT_THAT(r.transcript, HasSubstr(", exiting with system errorlevel 3..."));
  EXPECT_THAT(r.transcript, ::testing::Not(HasSubstr("Completed!")));
  EXPECT_EQ(s.Read("zephanor.sem"), "someone else's\r\n");
  // The blocked run still writes to the log in the main directory it shares with the semaphore's
  // owner, including the errorlevel it ends with.
  std::string log = s.Read("zephanor.log");
  EXPECT_THAT(log, HasSubstr("14:02:31  Semaphore {.\\ZEPHANOR.SEM} found: Another copy running?\r\n"
                             "14:02:31  Delete the semaphore file manually in the event of error...\r\n"
                             "14:02:31  Dropping system errorlevel: 3\r\n"));
}

TEST(StartUpTest, SemaphoreWithoutMainDirectoryNamesTheCurrentDirectory) {
  Scratch s;
  StandardSetup(s);
  s.Write("zephanor.sem", "x");
  RunOptions o;
  // ZEPHANOR stays unset here, so the semaphore is looked for in the current directory. Mapping
  // drive M: to the scratch folder gives that directory a fixed DOS name, M:\, which the message
  // can be checked against.
  o.env["ZEPHANOR_DRIVE_M"] = s.path();
  RunResult r = s.Run(o);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_THAT(r.transcript, HasSubstr("\u25A0 Please delete {M:\\ZEPHANOR.SEM} to allow a session run..."));
}

TEST(StartUpTest, HaltRemovesTheSemaphoreItCreated) {
  // A run halted by an empty /N= value has created its semaphore and removes it.
  Scratch s;
  StandardSetup(s);
  RunResult r = s.Run(WithArgs({"/N="}));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_THAT(r.transcript,
              HasSubstr("\u25A0 Enter a filename, at least!  No [/N=] netmail path specified!\n"));
  EXPECT_FALSE(s.Exists("zephanor.sem"));
}

TEST(StartUpTest, MissingConfigurationHaltsAfterBothAttempts) {
  Scratch s;
  // StandardSetup would not do here: it writes QORM.CFG, which the second attempt would find. The
  // netmail directory is made so that the configuration is the only thing missing.
  s.MakeDir("netmail");
  RunResult r = s.Run(WithArgs({"/C=ALT.CFG"}));
  EXPECT_EQ(r.exitCode, 2);
  // The name from /C= is tried first as typed, then QORM.CFG in the main directory. Both failures
  // must be on screen, in that order, before the advice.
  EXPECT_THAT(r.transcript,
              HasSubstr("\u25A0 Attempting to Load: {ALT.CFG}...File Not Found!\n"
                        "\u25A0 Attempting to Load: {.\\QORM.CFG}...File Not Found!\n\n"
                        "\u25A0 Attempted CONFIG search in current and default paths...\n"
                        "\u25A0 Consult QORM.DOC or run VERIZERA.EXE to create QORM.CFG!\n"));
  EXPECT_THAT(r.transcript, HasSubstr("Program reports ERROR #53, {File Not Found} in routine #8..."));
  EXPECT_FALSE(s.Exists("zephanor.sem"));
  // The log needs no configuration to be found: the halt is recorded in the main directory all the
  // same.
  EXPECT_THAT(s.Read("zephanor.log"), HasSubstr(" Run HALTED with ERRORS Reported  ---\r\n"));
}

// The first configuration has a CHECKFOR line but only three lines, one short of the minimum, and
// is reported as lacking keywords. An empty file gets a different screen text. Both halt with 2
// and share one log line.
TEST(StartUpTest, RejectedConfigurationsHaltWithTheirTexts) {
  struct Case {
    std::string cfg;
    const char* text;
  } cases[] = {
      {CfgText({"CHECKFOR REPLY-TO:", "ORIGIN 2:250/1", "OUTBOUND NETMAIL"}),
       "\u25A0 Missing ZEPHANOR keywords in configuration file!\n"
       "\u25A0 Is this an QORM.EXE config file?  Consult Qorm Documentation!\n"},
      {"", "\u25A0 No data lines present in configuration file!  Consult Qorm Documentation!\n"},
  };
  for (const auto& c : cases) {
    Scratch s;
    s.MakeDir("netmail");
    s.Write("QORM.CFG", c.cfg);
    RunResult r = s.Run(WithArgs({}));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.transcript, HasSubstr(c.text));
    EXPECT_THAT(s.Read("zephanor.log"),
                HasSubstr("14:02:31  Invalid or missing data lines in config file!\r\n"));
    EXPECT_FALSE(s.Exists("zephanor.sem"));
  }
}

TEST(StartUpTest, MissingNetmailDirectoryHaltsInRoutine13) {
  Scratch s;
  StandardSetup(s);
  // The standard netmail directory exists, so this halt also proves that /N= takes the place of
  // the directory named in the configuration. The name is reported with a backslash added, as
  // {NOWHERE\}.
  RunResult r = s.Run(WithArgs({"/N=NOWHERE"}));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_THAT(r.transcript, HasSubstr("\u25A0 Netmail path {NOWHERE\\} doesn't seem to exist...\n"));
  EXPECT_THAT(r.transcript,
              HasSubstr("Program reports ERROR #76, {Path Invalid / Can't Access} in routine #13..."));
  std::string log = s.Read("zephanor.log");
  EXPECT_THAT(log, HasSubstr("14:02:31  Netmail path {NOWHERE\\} does not seem to exist!\r\n"
                             "14:02:31  ERROR #76 {Path Invalid / Can't Access} IN ROUTINE #13\r\n"));
  EXPECT_FALSE(s.Exists("zephanor.sem"));
}

// Only "y" creates the directory. Enter takes the default shown as the capital N, and Esc and the
// end of input count as No too; "xn" puts a key that is neither answer first. The session ends
// after the prompt in either case, with exit code 0 and one non-critical error logged, so a
// created directory is used only by a later run.
TEST(StartUpTest, MissingWriteToDirectoryPromptsAndEndsWithZero) {
  struct Case {
    const char* keys;
    bool created;
  } cases[] = {{"n", false}, {"xn", false}, {"", false}, {"y", true}, {"\x1b", false}, {"\r", false}};
  for (const auto& c : cases) {
    Scratch s;
    StandardSetup(s);
    RunOptions o = WithArgs({"/W=OUT"});
    o.keys = c.keys;
    RunResult r = s.Run(o);
    EXPECT_EQ(r.exitCode, 0) << c.keys << r.transcript;
    EXPECT_THAT(r.transcript, HasSubstr("\u25A0 Oops!  WriteTo path {OUT} cannot be found!\n\n"
                                        "\u25A0 Do you wish to CREATE this path, now?  Touch: (y or N)..."));
    // The switch says OUT, but the directory is looked for as "out", the lower-case spelling used
    // on disk.
    EXPECT_EQ(s.Exists("out"), c.created) << c.keys;
    EXPECT_THAT(r.transcript, ::testing::Not(HasSubstr("Completed!")));
    EXPECT_FALSE(s.Exists("zephanor.sem"));
    std::string log = s.Read("zephanor.log");
    EXPECT_THAT(log, HasSubstr("14:02:31  ERROR #76 {Path Invalid / Can't Access} IN ROUTINE #14\r\n"
                               "14:02:31  Oops!  WriteTo path {OUT} cannot be found!\r\n"));
    EXPECT_THAT(log, HasSubstr(c.created ? "Directory path created by user via ZEPHANOR\r\n"
                                         : "User chose not to create path!\r\n"));
    EXPECT_THAT(log, HasSubstr("14:02:31  Total NON-critical session ERRORS: 1\r\n"
                               "14:02:31  Dropping system errorlevel: 0\r\n"));
    EXPECT_THAT(r.transcript, HasSubstr(c.created ? "...Yes!\n\u25A0 Directory path has been successfully created...\n"
                                                  : "...No!\n\u25A0 Halting session.  Please verify the WriteTo Path before re-running...\n"));
  }
}

}  // namespace
}  // namespace zephanor::e2e

namespace zephanor::e2e {
namespace {

using ::testing::HasSubstr;

TEST(StartUpTest, EmptyConfigurationSwitchHalts) {
  Scratch s;
  // No QORM.CFG exists, so a run that treated the empty value as no switch and went searching
  // would stop with ERROR #53. The ERROR #0 expected below shows that it halts on the switch
  // itself.
  s.MakeDir("netmail");
  RunOptions o;
  o.args = {"/C=", "/DEBUG"};
  o.env["ZEPHANOR"] = ".";
  RunResult r = s.Run(o);
  EXPECT_EQ(r.exitCode, 2);
  std::vector<std::string> lines = Lines(r.transcript);
  auto at = std::find(lines.begin(), lines.end(),
                      "\u25A0 Enter a filename, at least!  No configuration filename specified!");
  ASSERT_NE(at, lines.end()) << r.transcript;
  ASSERT_GE(lines.end() - at, 6);
  EXPECT_EQ(at[1], "");
  // Unlike the command lines refused as invalid, which leave the log alone, this halt writes its
  // queued log lines first.
  EXPECT_EQ(at[2], "\u25A0 Writing LOG QUE for this session...Done!");
  EXPECT_EQ(at[3], "\u25A0 Program Halted!  Please note the error/explanation before re-running...");
  EXPECT_EQ(at[4], "\u25A0 Program reports ERROR #0, {Invalid Command Data} in routine #0...");
  EXPECT_EQ(at[5], "\u25A0 0 sec. RUN completed at 14:02:31, dropping errorlevel 2...");
  EXPECT_FALSE(s.Exists("zephanor.sem"));
}

// Twelve messages that are all left alone: every one is listed and handled,
// none is formatted, and the session is appended to the main directory's log.
TEST(StartUpTest, TwelveMessagesNoneFormattedAppendToTheMainLog) {
  Scratch s;
  // The configuration lies in the scratch folder while the main directory is main/, so it has to
  // be found through the current directory.
  s.Write("QORM.CFG", CfgText({"OUTBOUND NETMAIL", "CHECKFOR REPLY-TO:", "ORIGIN 2:250/1",
                               "LOGLEVEL 1"}));
  // The same bytes serve as the input for all twelve files and as the expected content afterwards,
  // so any rewriting shows.
  const std::string message = Fixture("messages/no_kludges.msg");
  for (int i = 1; i <= 12; ++i) s.Write("netmail/" + std::to_string(i) + ".MSG", message);
  // This also brings main/ into being, and its one line must still come first after the run, which
  // tells appending from replacing.
  s.Write("main/zephanor.log", "earlier run\r\n");
  RunOptions o;
  o.env["ZEPHANOR"] = s.path() + "/main";
  RunResult r = s.Run(o);
  // A run that formats something ends with 1, so 0 belongs to a pass that changed no message.
  EXPECT_EQ(r.exitCode, 0) << r.transcript;
  EXPECT_THAT(r.transcript, HasSubstr("...12 Messages Located!\n"));
  EXPECT_THAT(r.transcript, HasSubstr("\n\u25A0 Total Messages Formatted: None of 12\n"));
  for (int i = 1; i <= 12; ++i) {
    EXPECT_EQ(s.Read("netmail/" + std::to_string(i) + ".MSG"), message) << i;
  }
  const std::vector<std::string> log = Lines(s.Read("main/zephanor.log"));
  // The checks index three lines from the front and three from the back. The size is unsigned, so
  // subtracting from a shorter log could wrap round and read outside the vector.
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "earlier run");
  EXPECT_EQ(log[1], "          " + std::string(66, '='));
  EXPECT_EQ(log[2], "14:02:31  (12-22-2026)  --- ZEPHANOR.EXE  VERSION V4.00  SESSION INVOKED ---");
  // The closing lines are counted from the end because the number of lines between them and the
  // heading depends on the configuration and the messages.
  EXPECT_EQ(log[log.size() - 3], "14:02:31  Total messages formatted: None of 12");
  EXPECT_EQ(log[log.size() - 2], "14:02:31  Dropping system errorlevel: 0");
  EXPECT_EQ(log.back(), "14:02:31  ---  0 SEC. SESSION COMPLETED WITH CLEAN EXIT  ---");
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       "14:02:31  {1.MSG}: {To:Sysop} No KLUDGES, Not FTSC compliant, (Skipped)"),
            1);
}

}  // namespace
}  // namespace zephanor::e2e
