/*
 * Decides what a run does when an operation fails, and carries out both ways of ending it. Trap
 * takes the error code, notes the routine in the shared errorState and acts for the installed
 * handler: it either returns, so that the caller can go on, or leads to Halt or EndRun. Those two
 * write the log, give up the semaphore and throw RunEnded with the errorlevel, so code after a
 * call to them does not run. SetRoutine and InstallHandler have to be called before the operation
 * they cover, because Trap reads both at the moment of failure. FillErrText has to run before
 * error texts are wanted.
 */
#include "driver/error_model.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "console/print.h"
#include "console/report_log.h"
#include "console/session_window.h"
#include "driver/session_state.h"
#include "message/message_record.h"
#include "platform/clock.h"
#include "platform/console_io.h"
#include "platform/dos_error.h"
#include "platform/dosfs.h"
#include "platform/screen.h"

namespace zephanor::driver {

// One record for the whole run. RoutineNumber follows the work as it goes on, while ErrRoutine
// holds the routine of the last trapped failure, so reports made later still name the right place.
ErrorState errorState;

namespace {

using console::Bullet;
using console::EmptyLine;
using console::EndLine;
using console::Print;
using console::QueueReportLine;

// Covers the codes 0 to 257. It must stay above the highest code in the list below, as FillErrText
// uses those codes as indexes without a check.
constexpr int kErrTextSize = 258;

// The error texts as the program stores them: (text, code) pairs.
const std::pair<const char*, int> kErrorTexts[] = {
    {"Invalid Command Data", 0},   {"Invalid Command Line", 1},
    {"Syntax Error", 2},           {"Return Without Gosub", 3},
    {"Out Of Data", 4},            {"Illegal Function Call", 5},
    {"OverFlow", 6},               {"Out Of Memory", 7},
    {"Subscript Out Of Range", 9}, {"Duplicate Definition", 10},
    {"Division By Zero", 11},      {"Type Mismatch", 13},
    {"Out Of String Space", 14},   {"String Too Long", 15},
    {"No RESUME", 19},             {"Resume Without Error", 20},
    {"Device Timeout", 24},        {"Device Fault", 25},
    {"Out Of Paper", 27},          {"Field Overflow", 50},
    {"Internal Error", 51},        {"Bad File Number", 52},
    {"File Not Found", 53},        {"Bad File Mode", 54},
    {"File Already Open", 55},     {"Device I/O Error", 57},
    {"File Already Exists", 58},   {"Disk Full", 61},
    {"Input Past End", 62},        {"Bad Record Number", 63},
    {"Bad Filename", 64},          {"Too Many Files", 67},
    {"Device Unavailable", 68},    {"ComBufferOverflow", 69},
    {"Permission Denied", 70},     {"Disk Not Ready", 71},
    {"Disk Media Error", 72},      {"Rename Across Disks", 74},
    {"Path File Access", 75},      {"Path Invalid / Can't Access", 76},
    {"Out Of Stack Space", 201},   {"Mismatched Commons", 203},
    {"Mismatched Options", 204},   {"Mismatched Revisions", 205},
    {"Invalid Program File", 206},
};

// The table is built on first use, so it does not depend on the order in which other globals are
// set up. Until FillErrText has run its entries are empty strings.
std::vector<std::string>& ErrTextTable() {
  static std::vector<std::string> table(kErrTextSize);
  return table;
}

// The configuration-reading handler after the error code (if any) was taken.
[[noreturn]] void ConfigReadingFailed() {
  EndLine();
  // Without a single line the file is called empty; with some lines it is the keywords that are
  // missing. The log line is the same for both.
  if (config::settings.CfgLineCount != 0) {
    Bullet(console::kBlinkingLightRed);
    Print(console::kLightCyan,
          " Missing " + std::string(kProgName) + " keywords in configuration file!");
    EndLine();
    Bullet(console::kLightRed);
    Print(console::kLightCyan, " Is this an QORM.EXE config file?  Consult Qorm Documentation!");
    EndLine();
  } else {
    Bullet(console::kBlinkingLightRed);
    Print(console::kLightCyan,
          " No data lines present in configuration file!  Consult Qorm Documentation!");
    EndLine();
  }
  QueueReportLine("Invalid or missing data lines in config file!");
  ReportError();
  // Both flags are set before Halt, which throws and does not come back.
  config::settings.CfgOpenFailed = true;
  errorState.RunAborted = true;
  Halt();
}

// Offered when the WriteTo directory cannot be written; always ends the run.
[[noreturn]] void WriteToCreatePrompt() {
  const std::string& display = config::settings.WriteToDisplay;
  // Reported before the "Oops!" line is queued, so the log gives the numbered error first and its
  // explanation after it.
  ReportError();
  Bullet(console::kBlinkingLightRed);
  const std::string oops = "Oops!  WriteTo path {" + display + "} cannot be found!";
  Print(console::kLightCyan, " " + oops);
  EndLine();
  EmptyLine();
  QueueReportLine(oops);
  Bullet(console::kBlinkingLightRed);
  Print(console::kYellow, " Do you wish to CREATE this path, now?  Touch: (y or N)...");
  platform::TheScreen().ShowCursor(true);
  errorState.RunAborted = true;
  for (;;) {
    platform::Beep();
    // No key will ever come when the input has ended: that is a "no".
    int key = platform::WaitKey().value_or('N');
    // Folds lower case to upper, so that y (121) becomes Y (89) and one comparison serves both.
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    if (key == 'Y') {
      Print("Yes!");
      EndLine();
      break;
    }
    // Escape (27) and Enter (13) are taken as no. A key that is not recognised leads to another
    // beep and another wait.
    if (key == 'N' || key == 27 || key == 13) {
      Print("No!");
      EndLine();
      QueueReportLine("User chose not to create path!");
      Bullet(console::kBlinkingLightRed);
      Print(console::kLightCyan,
            " Halting session.  Please verify the WriteTo Path before re-running...");
      EndLine();
      // EndRun throws, which is what leaves the loop after a no.
      EndRun();
    }
  }
  // From here a failure belongs to creating the directory: it is reported as routine 32 under the
  // generic handler and does not bring the question up again.
  SetRoutine(32);
  InstallHandler(Handler::Generic);
  try {
    // A failure is passed to Trap, which halts under the generic handler. The lines that report
    // success are therefore reached only when the directory was made.
    platform::MakeDirectory(display);
  } catch (const platform::DosError& e) {
    Trap(e.code());
  }
  QueueReportLine("Directory path created by user via " + std::string(kProgName));
  platform::TheScreen().ShowCursor(false);
  Bullet(console::kLightBlue);
  Print(console::kLightCyan, " Directory path has been successfully created...");
  EndLine();
  EmptyLine();
  // Even a successful creation ends the run. RunAborted is still set, so EndRun leaves out its
  // "Completed!" line.
  EndRun();
}

// Removes the semaphore only if this run owns it, so one that belongs to another run stays. The
// flag is cleared before the deletion, which makes a second call harmless: EndRun deletes first,
// and a failing log write can then lead into Halt, which calls this again.
void DeleteOwnSemaphore() {
  if (!errorState.SemaphoreOwned) return;
  errorState.SemaphoreOwned = false;
  try {
    platform::DeleteFile(errorState.SemFile);
  } catch (const platform::DosError&) {
    // A semaphore that cannot be removed is left for the operator.
  }
}

}  // namespace

// Fills in two passes, and the order matters because the second overwrites the first. Code 8 has
// no text of its own and stays "Unknown Type?!", code 53 becomes "File Not Found", and 256 and 257
// are left empty.
void FillErrText() {
  auto& table = ErrTextTable();
  for (int i = 0; i < kErrTextSize; ++i) table[i] = i <= 255 ? "Unknown Type?!" : "";
  for (const auto& [text, code] : kErrorTexts) table[code] = text;
}

// Accepts any number: -1 and 258 fall outside the table and give the unknown text. The reference
// stays valid because both the table and that text are static.
const std::string& ErrText(int code) {
  static const std::string unknown = "Unknown Type?!";
  auto& table = ErrTextTable();
  if (code < 0 || code >= kErrTextSize) return unknown;
  return table[code];
}

// Counts the error whether or not logging is on. The line is made from errorState, so ErrNum and
// ErrRoutine must be set before the call.
void ReportError() {
  ++errorState.ErrorCount;
  if (console::logState.LoggingOn) {
    QueueReportLine("ERROR #" + console::Bare(errorState.ErrNum) + " {" +
                    ErrText(errorState.ErrNum) + "} IN ROUTINE #" +
                    console::Bare(errorState.ErrRoutine));
  }
}

void Trap(int code) {
  errorState.ErrRoutine = errorState.RoutineNumber;
  // Taken as a copy, because the branches below install other handlers while this failure is still
  // being dealt with.
  const Handler handler = errorState.Installed;
  // Under these handlers ErrNum keeps the code of an earlier failure, while ErrRoutine has already
  // been changed above. Halt later prints the two as they stand.
  if (handler != Handler::DirScan && handler != Handler::LogFile && handler != Handler::Off) {
    errorState.ErrNum = code;
  }
  switch (handler) {
    case Handler::Off:
      // Carries the code in the exception, since ErrNum was not updated for this handler.
      throw UntrappedError{code};
    case Handler::Generic:
      QueueReportLine("Generic ERROR Reported!");
      ReportError();
      // Halt throws, so no break is needed here or after the other calls that end the run.
      Halt();
    case Handler::ConfigFirst:
      Print(console::kLightRed, "File Not Found!");
      EndLine();
      console::SetColour(console::kLightCyan);
      config::settings.CfgOpenFailed = true;
      return;
    case Handler::ConfigSecond:
      Print(console::kLightRed, "File Not Found!");
      EndLine();
      EmptyLine();
      Bullet(console::kLightRed);
      Print(console::kLightCyan, " Attempted CONFIG search in current and default paths...");
      EndLine();
      Bullet(console::kLightRed);
      Print(console::kLightCyan, " Consult QORM.DOC or run VERIZERA.EXE to create " +
                                     config::settings.CfgFileName + "!");
      EndLine();
      errorState.RunAborted = true;
      Halt();
    case Handler::ConfigReading:
      ConfigReadingFailed();
    case Handler::NetmailDir: {
      const std::string& path = config::settings.NetmailPath;
      Bullet(console::kBlinkingLightRed);
      Print(console::kLightCyan, " Netmail path {" + path + "} doesn't seem to exist...");
      EndLine();
      QueueReportLine("Netmail path {" + path + "} does not seem to exist!");
      ReportError();
      errorState.RunAborted = true;
      Halt();
    }
    case Handler::WriteToDir:
      WriteToCreatePrompt();
    // Leaves a note in the log and returns. The failure is not counted as an error and its code is
    // not kept.
    case Handler::DirScan:
      QueueReportLine("Searched directory listing for *.MSG files...");
      return;
    case Handler::MessageRead:
      Print(console::kLightRed, " (ERROR!)");
      EndLine();
      Bullet(console::kLightRed);
      Print(console::kLightCyan, " {" + ErrText(errorState.ErrNum) + "} at routine #" +
                                     console::Bare(errorState.ErrRoutine) + "...");
      QueueReportLine("Error reading netmail message {" + CurrentMsgFile() + "}!");
      ReportError();
      return;
    case Handler::KludgeCalc:
      EndLine();
      Bullet(console::kBlinkingLightRed);
      Print(console::kLightCyan,
            " {" + ErrText(errorState.ErrNum) + "} ERROR in kludge calculation routine...");
      QueueReportLine("Error calculating kludge in {" + CurrentMsgFile() + "}!");
      ReportError();
      message::msg.WrittenFlag = true;
      message::msg.ResultCode = 0;
      Halt();
    case Handler::LogFile:
      Print(console::kLightRed, "{" + console::logState.LogFileName + "} PATH invalid!");
      EndLine();
      EmptyLine();
      // Logging goes off before Halt, which writes the queue only while it is on. Otherwise Halt
      // would try the same failing file again.
      console::logState.LoggingOn = false;
      errorState.RunAborted = true;
      Halt();
  }
  Halt();
}

// For a configuration that was read but is not acceptable. No code is trapped on this way, so the
// report uses the error number and routine already in errorState.
void RejectConfiguration() { ConfigReadingFailed(); }

std::string ElapsedText() {
  return SecondsText(std::fabs(platform::SecondsSinceMidnight() - session.StartTimer));
}

std::string SecondsText(double seconds) {
  // The shortest fixed form that reads back as the same number, so that
  // nothing is rounded before the cut.
  char buf[400];
  // The buffer is large enough for a finite double in fixed form, which has at most 309 digits
  // before the point. No terminating zero is written, so the string is built up to res.ptr.
  auto res = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed);
  std::string digits(buf, res.ptr);
  // Cut (not round) two places behind the point.
  if (auto point = digits.find('.'); point != std::string::npos && digits.size() > point + 3) {
    digits.resize(point + 3);
  }
  return " " + digits;
}

// Ends a failed run: screen, log, tones, closing lines, semaphore, and last the exception with
// errorlevel 2, or 3 when a semaphore was found. It can be entered from EndRun when the log cannot
// be written, so its steps must bear being run after a normal end has begun.
void Halt() {
  InstallHandler(Handler::Off);
  auto& screen = platform::TheScreen();
  // The cursor is moved only if a session window was really closed. When EndRun has closed it
  // already, the lines printed since then are not written over.
  if (console::CloseSessionWindow()) screen.Locate(session.ActivityRow + 1, 1);
  session.ElapsedStr = ElapsedText();
  if (errorState.SemaphoreFound) QueueReportLine("Dropping system errorlevel: 3");
  QueueReportLine("--- " + session.ElapsedStr + " Run HALTED with ERRORS Reported  ---");
  // A failing write comes back here through the log-file handler, with
  // logging switched off.
  if (console::logState.LoggingOn) console::WriteLogQueue();
  // Set once more because writing the log runs under the log-file handler; from here a failure is
  // no longer trapped.
  InstallHandler(Handler::Off);

  platform::Tone(350, 1);
  platform::Tone(300, 0.5);
  platform::Tone(250, 0.5);
  platform::Tone(230, 0.5);
  Bullet(console::kLightRed);
  Print(console::kLightCyan,
        " Program Halted!  Please note the error/explanation before re-running...");
  EndLine();
  // When the run stops because of a semaphore, no error number belongs to it, so the line with the
  // error is left out.
  if (!errorState.SemaphoreFound) {
    Bullet(console::kLightRed);
    Print(console::kLightCyan, " Program reports ERROR #" + console::Bare(errorState.ErrNum) +
                                   ", {" + ErrText(errorState.ErrNum) + "} in routine #" +
                                   console::Bare(errorState.ErrRoutine) + "...");
    EndLine();
  }
  Bullet(console::kLightRed);
  Print(console::kLightCyan, session.ElapsedStr + " sec. RUN completed at " +
                                 platform::TimeText() + ", dropping errorlevel ");
  // Done before RunEnded is thrown, as nothing after the throw in this function would run.
  DeleteOwnSemaphore();
  Print(errorState.SemaphoreFound ? "3..." : "2...");
  EndLine();
  EmptyLine();
  console::SetColours(session.SavedFg, session.SavedBg);
  throw RunEnded{errorState.SemaphoreFound ? 3 : 2};
}

// Ends a run the ordinary way, also after the user was asked about the WriteTo directory. The
// semaphore goes first, so it is given up even if writing the log then fails.
void EndRun() {
  if (!errorState.SemaphoreFound) DeleteOwnSemaphore();
  InstallHandler(Handler::Off);
  auto& screen = platform::TheScreen();
  // Returns to the activity row itself, at column 32, so that "Completed!" finishes the line
  // already there.
  if (console::CloseSessionWindow()) screen.Locate(session.ActivityRow, 32);
  console::SetColour(console::kLightGrey);
  if (!errorState.SemaphoreFound && !errorState.RunAborted) {
    Print("Completed!");
    EndLine();
    console::SetColour(console::kLightCyan);
  }
  session.ElapsedStr = ElapsedText();
  if (errorState.ErrorCount != 0) {
    QueueReportLine("Total NON-critical session ERRORS:" + console::Signed(errorState.ErrorCount));
  }
  // A semaphore that was found outranks the rest and gives 3. Otherwise one or more formatted
  // messages give 1 and none gives 0, so 5 formatted messages still give 1.
  const int code = errorState.SemaphoreFound ? 3 : session.FormattedCount >= 1 ? 1 : 0;
  QueueReportLine("Dropping system errorlevel: " + console::Bare(code));
  QueueReportLine("--- " + session.ElapsedStr + " SEC. SESSION COMPLETED WITH CLEAN EXIT  ---");
  // If the log cannot be written, the log-file handler goes into Halt, which throws. The
  // errorlevel is then the one from Halt, and the lines below are not printed.
  console::WriteLogQueue();
  InstallHandler(Handler::Off);
  Bullet(console::kLightGreen);
  Print(console::kLightCyan, session.ElapsedStr + " sec. RUN completed at " +
                                 platform::TimeText() + ", exiting with system errorlevel ");
  Print(console::Bare(code) + "...");
  EndLine();
  EmptyLine();
  // The colours saved in the session are put back last, after the final line has been printed in
  // the program's own.
  console::SetColours(session.SavedFg, session.SavedBg);
  throw RunEnded{code};
}

}  // namespace zephanor::driver
