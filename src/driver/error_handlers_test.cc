/*
 * Failures are handed straight to a run's handlers, and what comes out is compared with tables of
 * expected screen text, queued log entries, abort flag, error count and way of ending. The fixture
 * puts each run in mid-session with a fixed clock, so texts and times can be compared exactly.
 * Later tests go further out: one executes whole runs in a scratch directory and reads back exit
 * code, last rows, log and semaphore, and one calls the normal end and then the halt by hand. A
 * port that records text serves the handler tables, while a drawn screen serves the tests that
 * look at rows.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/dos_error.h"
#include "core/failure.h"
#include "core/routines.h"
#include "core/run_requests.h"
#include "driver/run.h"
#include "platform/clock.h"
#include "recording_port.h"
#include "screen/drawn_screen.h"
#include "screen/screen.h"
#include "test_host.h"
#include "test_support.h"

namespace zephanor::driver {
namespace {

using core::Handler;

// All readings name one moment: 14:02:31 is 14*3600 + 2*60 + 31 = 50551 seconds after midnight,
// and WallTime is that moment on 12-22-2026 in UTC, in nanoseconds. They must agree, since
// expected texts are built from them.
class FixedClock final : public platform::Clock {
 public:
  double SecondsSinceMidnight() const override { return 50551; }
  // A constant, so the difference between two readings is zero, in keeping with the "0 sec." in
  // the rows expected of a whole run.
  double ElapsedSeconds() const override { return 7; }
  std::string DateText() const override { return "12-22-2026"; }
  std::string TimeText() const override { return "14:02:31"; }
  std::int64_t WallTime() const override { return 1797948151LL * 1000000000; }
};

const FixedClock kClock;
const std::string kAt = "14:02:31  ";  // the time prefix of a log entry

// The texts of the log entries queued after the first one (all of them
// once logging is off).
std::vector<std::string> LoggedAfterFirst(Run& run) {
  const console::LogQueue& log = RunRecords(run).log;
  std::vector<std::string> texts;
  // With logging on, entry 0 is the "first" line queued by the fixture and is skipped. With
  // logging off the count starts at 0, so an expected empty list also proves that the earlier line
  // is gone from the queue.
  for (std::size_t i = log.LoggingOn() ? 1 : 0; i < log.Entries().size(); ++i) {
    texts.push_back(log.Entries()[i].text);
  }
  return texts;
}

// A run part-way through a session: logging on with its first line queued,
// a message being worked on, a clean screen.
template <typename Port>
struct RunOn {
  RunOn() {
    RunRecords(run).log.Start();
    // The directory NOSUCH does not exist, so an attempt to write this log fails; the test of the
    // halt after a normal end depends on that.
    RunRecords(run).logFile.SetFileName("NOSUCH\\ZEPHANOR.LOG");
    RunRecords(run).log.QueueReportLine("first");
    RunRecords(run).settings.NetmailPath = "C:\\NETMAIL\\";
    RunRecords(run).session.MsgFiles = {"5.msg"};
    // Counts from one: index 1 with a single entry makes "5.msg" the current message, the name the
    // message and kludge cases expect in their log lines.
    RunRecords(run).session.MsgIndex = 1;
  }
  // Must stay above run: members are built in the order they are declared, and run is given this
  // port.
  Port port;
  Run run{port, kClock};
};
using RunUnderTest = RunOn<testing::RecordingPort>;

enum class Outcome { Returns, Halt, End };

// Hands the run a failure of the code at the place and tells how its
// handling ended.
Outcome Handled(Run& run, int code, core::ErrorPlace place) {
  // An UntrappedError is not caught here and would leave the helper, so the case with trapping off
  // has its own try block.
  try {
    run.Handle(core::Failure{core::DosError(code), place});
  } catch (const core::HaltRequest&) {
    return Outcome::Halt;
  } catch (const core::EndRequest&) {
    return Outcome::End;
  }
  return Outcome::Returns;
}

// Each case pairs a handler with an error code and states all that may be seen of it afterwards.
// An errorCount of 0 marks a handler that does not go through ReportError; "generic, logging off"
// shows that the count still rises when nothing is logged.
TEST(ErrorHandlersTest, ShowLogAndDecide) {
  const std::string fileNotFound = "File Not Found!\n";
  struct Case {
    const char* name;
    Handler handler;
    int code;
    // Runs after the fixture's own set-up and before the failure, so a case changes only the
    // records it is about.
    std::function<void(driver::Run&)> setUp;
    std::string shown;
    std::vector<std::string> logged;  // time prefixes left out
    Outcome outcome;
    bool aborted;
    int errorCount;
  };
  const auto none = [](driver::Run&) {};
  const std::vector<Case> cases = {
      {"generic",
       Handler::Generic,
       70,
       none,
       "",
       {"Generic ERROR Reported!", "ERROR #70 {Permission Denied} IN ROUTINE #9"},
       Outcome::Halt,
       false,
       1},
      {"generic, logging off",
       Handler::Generic,
       70,
       [](driver::Run& r) { RunRecords(r).log.SwitchOff(); },
       "",
       {},
       Outcome::Halt,
       false,
       1},
      {"configuration, first place",
       Handler::ConfigFirst,
       53,
       none,
       fileNotFound,
       {},
       Outcome::Returns,
       false,
       0},
      {"configuration, second place",
       Handler::ConfigSecond,
       53,
       none,
       fileNotFound + "\n"
                      "\xFE Attempted CONFIG search in current and default paths...\n"
                      "\xFE Consult QORM.DOC or run VERIZERA.EXE to create QORM.CFG!\n",
       {},
       Outcome::Halt,
       true,
       0},
      {"configuration without keywords",
       Handler::ConfigReading,
       62,
       [](driver::Run& r) { RunRecords(r).settings.CfgLineCount = 3; },
       "\n"
       "\xFE Missing ZEPHANOR keywords in configuration file!\n"
       "\xFE Is this an QORM.EXE config file?  Consult Qorm Documentation!\n",
       {"Invalid or missing data lines in config file!",
        "ERROR #62 {Input Past End} IN ROUTINE #9"},
       Outcome::Halt,
       true,
       1},
      {"configuration too long",
       Handler::ConfigReading,
       0,
       [](driver::Run& r) {
         // One over the limit of 500. Being above zero, it also selects the "Missing keywords"
         // screen text instead of "No data lines".
         RunRecords(r).settings.CfgLineCount = 501;
         // The log line quotes this total, 623, and not the 501 above; two different values show
         // which one is reported.
         RunRecords(r).settings.CfgFileLines = 623;
       },
       "\n"
       "\xFE Missing ZEPHANOR keywords in configuration file!\n"
       "\xFE Is this an QORM.EXE config file?  Consult Qorm Documentation!\n",
       {"Config file too long: 623 lines, at most 500 allowed!",
        "ERROR #0 {Invalid Command Data} IN ROUTINE #9"},
       Outcome::Halt,
       true,
       1},
      {"configuration without lines",
       Handler::ConfigReading,
       62,
       none,
       "\n"
       "\xFE No data lines present in configuration file!  Consult Qorm Documentation!\n",
       {"Invalid or missing data lines in config file!",
        "ERROR #62 {Input Past End} IN ROUTINE #9"},
       Outcome::Halt,
       true,
       1},
      {"netmail directory",
       Handler::NetmailDir,
       76,
       none,
       "\xFE Netmail path {C:\\NETMAIL\\} doesn't seem to exist...\n",
       {"Netmail path {C:\\NETMAIL\\} does not seem to exist!",
        "ERROR #76 {Path Invalid / Can't Access} IN ROUTINE #9"},
       Outcome::Halt,
       true,
       1},
      {"directory listing",
       Handler::DirScan,
       76,
       none,
       "",
       {"Searched directory listing for *.MSG files..."},
       Outcome::Returns,
       false,
       0},
      {"message read",
       Handler::MessageRead,
       62,
       none,
       " (ERROR!)\n"
       "\xFE {Input Past End} at routine #9...",
       {"Error reading netmail message {5.msg}!", "ERROR #62 {Input Past End} IN ROUTINE #9"},
       Outcome::Returns,
       false,
       1},
      {"kludge calculation",
       Handler::KludgeCalc,
       70,
       none,
       "\n"
       "\xFE {Permission Denied} ERROR in kludge calculation routine...",
       {"Error calculating kludge in {5.msg}!", "ERROR #70 {Permission Denied} IN ROUTINE #9"},
       Outcome::Halt,
       false,
       1},
      {"log file",
       Handler::LogFile,
       76,
       none,
       "{NOSUCH\\ZEPHANOR.LOG} PATH invalid!\n\n",
       {},
       Outcome::Halt,
       true,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh run for each case, as the error count, queue and abort flag would otherwise carry
    // over from the one before.
    RunUnderTest t;
    driver::Run& run = t.run;
    c.setUp(run);
    // The routine is the same throughout and only supplies the "#9" in the texts; the handler
    // alone picks the behaviour.
    EXPECT_EQ(Handled(run, c.code, {core::Routine::ConfigRead, c.handler}), c.outcome);
    EXPECT_EQ(t.port.Text(), c.shown);
    EXPECT_EQ(LoggedAfterFirst(run), c.logged);
    EXPECT_EQ(RunRecords(run).session.RunAborted, c.aborted);
    EXPECT_EQ(RunRecords(run).errors.State().ErrorCount, c.errorCount);
  }

  // With trapping off the failure leaves the run at once, naming its code.
  RunUnderTest t;
  // Stays 0 if nothing is thrown, which then fails the comparison with 76.
  int untrapped = 0;
  try {
    t.run.Handle(core::Failure{core::DosError(76), {core::Routine::WriteLogQueue, Handler::Off}});
  } catch (const core::UntrappedError& e) {
    untrapped = e.code;
  }
  EXPECT_EQ(untrapped, 76);
  // The handler throws before it prints, so the screen must be untouched.
  EXPECT_EQ(t.port.Text(), "");
}

using KeysFromPipe = testing::PipedInput;

// Drives the question with keys from a pipe and checks the directory on disk as well as the screen
// and log. "x?Y" shows that other keys are passed over until an answer comes, and "y" that case
// does not matter. The blocked case counts 2 errors: the missing path first, then the failed
// creation, which is logged under routine #32 because the place in force has moved on by then.
TEST(ErrorHandlersTest, WriteToDirectoryPrompt) {
  const std::string prompt =
      "\xFE Oops!  WriteTo path {OUT} cannot be found!\n"
      "\n"
      "\xFE Do you wish to CREATE this path, now?  Touch: (y or N)...";
  const std::string created = "Yes!\n\xFE Directory path has been successfully created...\n\n";
  const std::string refused =
      "No!\n"
      "\xFE Halting session.  Please verify the WriteTo Path before re-running...\n";
  const std::vector<std::string> createdLog = {"Directory path created by user via ZEPHANOR"};
  const std::vector<std::string> refusedLog = {"User chose not to create path!"};
  enum Made { kNothing, kDirectory, kBlocked };
  struct Case {
    std::string keys;
    Made made;                        // what stands at OUT afterwards
    std::string shown;                // after the prompt
    std::vector<std::string> logged;  // after the prompt, time prefixes left out
    Outcome outcome;
    int errorCount;
  };
  // The input that has ended comes last: no key comes after it in this process.
  const std::vector<Case> cases = {
      {"y", kDirectory, created, createdLog, Outcome::End, 1},
      {"x?Y", kDirectory, created, createdLog, Outcome::End, 1},
      // A file in the way: making the directory fails under the generic handler.
      {"Y",
       kBlocked,
       "Yes!\n",
       {"Generic ERROR Reported!", "ERROR #75 {Path File Access} IN ROUTINE #32"},
       Outcome::Halt,
       2},
      {"n", kNothing, refused, refusedLog, Outcome::End, 1},
      {"\x1B", kNothing, refused, refusedLog, Outcome::End, 1},
      {"\r", kNothing, refused, refusedLog, Outcome::End, 1},
      {"", kNothing, refused, refusedLog, Outcome::End, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    testing::ScratchDir dir;
    // The plain file takes the name the directory needs, so the creation fails after the "Yes!" is
    // already on the screen.
    if (c.made == kBlocked) dir.Write("out", "a file");
    RunUnderTest t;
    driver::Run& run = t.run;
    RunRecords(run).settings.WriteToDisplay = "OUT";
    // Has to be in place before the failure is handled, because the handler waits for a key inside
    // that call.
    KeysFromPipe input(c.keys);
    // The code matters: only file or path not found leads to the question, while others end the
    // run with "cannot be written".
    EXPECT_EQ(
        Handled(run, core::dos::kPathNotFound, {core::Routine::WriteToPath, Handler::WriteToDir}),
        c.outcome);
    EXPECT_EQ(t.port.Text(), prompt + c.shown);
    // The numbered error comes before the "Oops!" line, as the handler reports before it shows
    // anything.
    std::vector<std::string> logged = {"ERROR #76 {Path Invalid / Can't Access} IN ROUTINE #14",
                                       "Oops!  WriteTo path {OUT} cannot be found!"};
    logged.insert(logged.end(), c.logged.begin(), c.logged.end());
    EXPECT_EQ(LoggedAfterFirst(run), logged);
    // True even when the directory was made: the flag is set before the key is read, and the run
    // ends whatever the answer.
    EXPECT_TRUE(RunRecords(run).session.RunAborted);
    EXPECT_EQ(RunRecords(run).errors.State().ErrorCount, c.errorCount);
    EXPECT_EQ(std::filesystem::is_directory(dir.File("out")), c.made == kDirectory);
    // A refusal must leave nothing at all behind in the directory, not merely no "out".
    EXPECT_EQ(std::filesystem::is_empty(dir.path()), c.made == kNothing);
    // The cursor shown for the question is hidden again once the path is made.
    EXPECT_EQ(t.port.cursorVisible, c.made != kDirectory);
  }
}

// Gives the last line without its line end: in "ab\r\ncd\r\n" the ends are found at 2 and 6, which
// yields "cd". The text must end in a line end and hold at least two of them.
std::string LastLine(const std::string& text) {
  const std::size_t end = text.rfind("\r\n");
  const std::size_t start = text.rfind("\r\n", end - 1);
  return text.substr(start + 2, end - start - 2);
}

// Runs the program from configuration to exit, once into a halt and once to a normal end. The two
// cases differ only in whether the netmail directory exists; an empty one is no error and gives
// exit code 0.
TEST(RunExecuteTest, TheWayOutDropsTheCodeAndRemovesTheSemaphore) {
  struct Case {
    const char* name;
    bool netmailDir;
    int exitCode;
    std::vector<std::string> lastRows;  // above the empty one that ends the run
    std::string lastLogged;             // time prefix left out
  };
  const std::vector<Case> cases = {
      {"halt: no netmail directory",
       false,
       2,
       {"\xFE Program Halted!  Please note the error/explanation before re-running...",
        "\xFE Program reports ERROR #76, {Path Invalid / Can't Access} in routine #13...",
        "\xFE 0 sec. RUN completed at 14:02:31, dropping errorlevel 2..."},
       "---  0 Run HALTED with ERRORS Reported  ---"},
      {"normal end: no messages",
       true,
       0,
       {"\xFE 0 sec. RUN completed at 14:02:31, exiting with system errorlevel 0..."},
       "---  0 SEC. SESSION COMPLETED WITH CLEAN EXIT  ---"},
  };
  // No main directory: configuration, log and semaphore in the current one.
  testing::EnvGuard noMainDirectory("ZEPHANOR", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir dir;
    // LOGFILEPATH . puts the log into the scratch directory, where it is read back at the end.
    dir.Write("QORM.CFG",
              "OUTBOUND NETMAIL\r\nCHECKFOR REPLY-TO:\r\nORIGIN 2:250/1\r\nLOGLEVEL 1\r\n"
              "LOGFILEPATH .\r\n");
    if (c.netmailDir) std::filesystem::create_directory(dir.File("netmail"));
    screen::DrawnScreen port;
    driver::Run run{port, kClock};
    EXPECT_EQ(run.Execute(""), c.exitCode);
    // The name stays on record after the run, while ownership and the file itself must be gone.
    EXPECT_EQ(RunRecords(run).semaphore.SemFile, "ZEPHANOR.SEM");
    EXPECT_FALSE(RunRecords(run).semaphore.SemaphoreOwned);
    EXPECT_FALSE(dir.Exists("zephanor.sem"));
    std::vector<std::string> lastRows;
    // The cursor rests one row below the empty closing row, so end is that empty row. With three
    // expected rows, the loop reads end - 3 to end - 1.
    const int end = port.Model().CursorScreenRow() - 1;
    for (int row = end - static_cast<int>(c.lastRows.size()); row < end; ++row) {
      lastRows.push_back(testing::TrimmedRow(port.Model(), row));
    }
    EXPECT_EQ(lastRows, c.lastRows);
    EXPECT_EQ(testing::TrimmedRow(port.Model(), end), "");
    // Read from disk, not from the queue, so it also proves that the log was written out before
    // the run returned.
    EXPECT_EQ(LastLine(dir.Read("zephanor.log")), kAt + c.lastLogged);
  }
}

bool ScreenShows(const screen::DrawnScreen& port, const std::string& text) {
  // Rows count from 1. Each is searched by itself, so a text that wraps onto a second row is not
  // found.
  for (int row = 1; row <= screen::kRows; ++row) {
    if (testing::ScreenRow(port.Model(), row).find(text) != std::string::npos) return true;
  }
  return false;
}

// The log cannot be written at the normal end: the halt that follows puts
// the saved screen back no second time, so the end's and the handler's lines
// stay in view.
TEST(RunEndTest, AHaltAfterTheNormalEndKeepsItsLines) {
  testing::ScratchDir dir;
  RunOn<screen::DrawnScreen> t;
  driver::Run& run = t.run;
  t.port.Model().Locate(8, 1);
  // Opened before the end is called, so that the run ends from within a session window.
  t.port.OpenSessionWindow(" TITLE ");
  // The log cannot be written under NOSUCH, so its handler turns the normal end into a halt
  // request.
  EXPECT_THROW(run.EndRun(), core::HaltRequest);
  // Called by hand to answer the request just caught; it gives 2, the same code as the halted run
  // above.
  EXPECT_EQ(run.Halt(), 2);
  // The three texts come from three stages, the normal end, the log handler and the halt, and must
  // all be on the screen together.
  EXPECT_TRUE(ScreenShows(t.port, "Completed!"));
  EXPECT_TRUE(ScreenShows(t.port, "{NOSUCH\\ZEPHANOR.LOG} PATH invalid!"));
  EXPECT_TRUE(ScreenShows(t.port, "\xFE Program Halted!"));
}

}  // namespace
}  // namespace zephanor::driver
