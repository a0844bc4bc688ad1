// The two ways a run ends: the normal end and the halt. Both write the log
// queue, remove this run's semaphore, give back the colours and end with the
// exit code.

#include <cmath>
#include <string>

#include "console/print.h"
#include "console/session_window.h"
#include "core/dos_error.h"
#include "core/error_text.h"
#include "core/number_text.h"
#include "core/run_requests.h"
#include "dosfs/dosfs.h"
#include "driver/run.h"
#include "platform/console_io.h"

namespace zephanor::driver {

using console::Bullet;
using console::EmptyLine;
using console::EndLine;
using console::Print;

namespace {

// The system's words for a failure, else the DOS error text.
std::string CauseOf(const core::DosError& e) {
  return e.Cause().empty() ? std::string(core::ErrText(e.code())) : e.Cause();
}

}  // namespace

std::string Run::ElapsedText() const {
  return core::SecondsText(clock.ElapsedSeconds() - session.StartTimer);
}

void Run::DryRunMark(const char* text) {
  Bullet(console::kYellow);
  Print(console::kYellow, std::string(" ").append(text) + "...");
  EndLine();
}

void Run::DeleteOwnSemaphore() {
  if (!semaphore.SemaphoreOwned) return;
  semaphore.SemaphoreOwned = false;
  try {
    semaphore.held->Delete();
  } catch (const core::DosError& e) {
    // Left behind, it would stop every later run: the sysop hears of it now.
    const std::string onDisk = OnDisk(semaphore.SemFile);
    log.QueueReportLine("Semaphore file NOT deleted (" + CauseOf(e) + "): delete it manually!");
    Warn(onDisk + ": the semaphore cannot be deleted (" + CauseOf(e) +
         "); remove it: " + platform::RemoveCommand(onDisk));
  }
  semaphore.held.reset();
}

// The saved screen goes back once: a halt after the normal end (the log
// could not be written) keeps the lines the end and the handler printed.
bool Run::CloseSessionWindow() {
  if (!console::CloseSessionWindow(session.SavedScreen)) return false;
  session.SavedScreen.clear();
  return true;
}

int Run::Halt() {
  errors.Install(core::Handler::Off);
  Diagnose("halted: " + FailureText());
  // What was done is made durable before the log says so; a failure here
  // leaves the rest as it was.
  CommitMessages(false);
  if (CloseSessionWindow()) console::Locate(session.ActivityRow + 1, 1);
  session.ElapsedStr = ElapsedText();
  const bool found = semaphore.SemaphoreFound;
  if (found) log.QueueReportLine("Dropping system errorlevel: 3");
  log.QueueReportLine("--- " + session.ElapsedStr + " Run HALTED with ERRORS Reported  ---");
  // Deleted before the log is written, so that a failure is logged.
  DeleteOwnSemaphore();
  // A failing write halts again through the log-file handler, with logging
  // switched off.
  if (log.LoggingOn()) log.WriteLogQueue();
  errors.Install(core::Handler::Off);

  platform::Tone(350, 1);
  platform::Tone(300, 0.5);
  platform::Tone(250, 0.5);
  platform::Tone(230, 0.5);
  Bullet(console::kLightRed);
  Print(console::kLightCyan,
        " Program Halted!  Please note the error/explanation before re-running...");
  EndLine();
  const core::ErrorState& e = errors.State();
  if (!session.StopReason.empty()) {
    Bullet(console::kLightRed);
    Print(console::kLightCyan,
          " Session interrupted by " + session.StopReason + ", every message was left whole...");
    EndLine();
  } else if (!found) {
    Bullet(console::kLightRed);
    Print(console::kLightCyan, " Program reports ERROR #" + core::Bare(e.ErrNum) + ", {" +
                                   std::string(core::ErrText(e.ErrNum)) + "} in routine #" +
                                   core::Bare(e.ErrRoutine) + "...");
    EndLine();
  }
  Bullet(console::kLightRed);
  Print(console::kLightCyan, session.ElapsedStr + " sec. RUN completed at " + clock.TimeText() +
                                 ", dropping errorlevel ");
  DeleteOwnSemaphore();
  Print(found ? "3..." : "2...");
  EndLine();
  if (settings.DryRun) DryRunMark(kDryRunEnd);
  EmptyLine();
  console::SetColours(session.SavedFg, session.SavedBg);
  return found ? 3 : 2;
}

int Run::EndRun() {
  CommitMessages();
  const bool found = semaphore.SemaphoreFound;
  if (!found) DeleteOwnSemaphore();
  errors.Install(core::Handler::Off);
  if (CloseSessionWindow()) console::Locate(session.ActivityRow, 32);
  console::SetColour(console::kLightGrey);
  if (!found && !session.RunAborted) {
    Print("Completed!");
    EndLine();
    console::SetColour(console::kLightCyan);
  }
  session.ElapsedStr = ElapsedText();
  if (errors.State().ErrorCount != 0) {
    log.QueueReportLine("Total NON-critical session ERRORS:" +
                        core::Signed(errors.State().ErrorCount));
  }
  const int code = found ? 3 : session.FormattedCount >= 1 ? 1 : 0;
  log.QueueReportLine("Dropping system errorlevel: " + core::Bare(code));
  log.QueueReportLine("--- " + session.ElapsedStr + " SEC. SESSION COMPLETED WITH CLEAN EXIT  ---");
  log.WriteLogQueue();
  errors.Install(core::Handler::Off);
  Bullet(console::kLightGreen);
  Print(console::kLightCyan, session.ElapsedStr + " sec. RUN completed at " + clock.TimeText() +
                                 ", exiting with system errorlevel ");
  Print(core::Bare(code) + "...");
  EndLine();
  if (settings.DryRun) DryRunMark(kDryRunEnd);
  EmptyLine();
  console::SetColours(session.SavedFg, session.SavedBg);
  return code;
}

}  // namespace zephanor::driver
