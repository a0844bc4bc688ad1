// The two ways a run ends: the normal end and the halt. Both write the log
// queue, remove this run's semaphore, give back the colours and end with the
// exit code.

#include <cmath>
#include <string>
#include <utility>

#include "core/dos_error.h"
#include "core/error_text.h"
#include "core/number_text.h"
#include "core/run_requests.h"
#include "driver/run.h"
#include "platform/console_io.h"
#include "platform/dosfs.h"

namespace zephanor::driver {

namespace {

// The system's words for a failure, else the DOS error text.
std::string CauseOf(const core::DosError& e) {
  return e.Cause().empty() ? std::string(core::ErrText(e.code())) : e.Cause();
}

}  // namespace

void Run::Log(const std::string& text, console::LogKind kind, const std::string& namedPath) {
  log.QueueReportLine(text, kind, namedPath);
  LogPoint();
}

void Run::LogPoint(bool trap) {
  if (!log.Full()) return;
  CommitMessages(trap);
  // Without a log file the queue is only emptied, without a word.
  if (!logFile.Kept()) {
    WriteToOtherSinks(log.Take());
    return;
  }
  port.SetColour(screen::kLightBlue);
  port.EndLine();
  port.Bullet(screen::kLightBlue);
  port.Print(screen::kLightCyan, " Dumping LOG QUE, hang on sec...");
  port.EndLine();
  WriteLogQueue();
}

void Run::WriteLogQueue() {
  errors.SetRoutine(core::Routine::WriteLogQueue);
  if (!log.LoggingOn() || log.Empty()) return;
  if (!logFile.Kept()) {
    WriteToOtherSinks(log.Take());
    return;
  }
  port.EndLine();
  port.Bullet(screen::kLightBlue);
  port.Print(screen::kLightCyan, " Writing LOG QUE for this session...");
  const std::vector<console::LogEntry> batch = log.Take();
  // First, so that a log file that cannot be written loses its batch there
  // only.
  WriteToOtherSinks(batch);
  // The log-file handler covers only this write.
  try {
    logFile.Write(batch);
  } catch (const core::DosError& e) {
    log.SwitchOff();
    Handle(core::Failure{e, {core::Routine::WriteLogQueue, core::Handler::LogFile}});
  }
  port.Print(screen::kLightCyan, "Done!");
  port.EndLine();
}

void Run::AddLogSink(console::LogSink& sink) {
  if (sink.NamesHostPaths()) {
    log.NameHostPaths([this](const std::string& dosPath) { return OnDisk(dosPath); });
  }
  otherSinks_.push_back(&sink);
}

void Run::WriteToOtherSinks(const std::vector<console::LogEntry>& batch) {
  // A dry run keeps no log anywhere.
  if (settings.DryRun) return;
  for (console::LogSink* sink : otherSinks_) sink->Write(batch);
}

std::string Run::ElapsedText() const {
  return core::SecondsText(clock.ElapsedSeconds() - session.StartTimer);
}

void Run::DryRunMark(const char* text) {
  port.Bullet(screen::kYellow);
  port.Print(screen::kYellow, std::string(" ").append(text) + "...");
  port.EndLine();
}

void Run::DeleteOwnSemaphore() {
  if (!semaphore.SemaphoreOwned) return;
  semaphore.SemaphoreOwned = false;
  try {
    semaphore.held->Delete();
  } catch (const core::DosError& e) {
    // Left behind, it would stop every later run: the sysop hears of it now.
    const std::string onDisk = OnDisk(semaphore.SemFile);
    Log("Semaphore file NOT deleted (" + CauseOf(e) + "): delete it manually!",
        console::LogKind::SessionError);
    Warn(onDisk + ": the semaphore cannot be deleted (" + CauseOf(e) +
         "); remove it: " + platform::RemoveCommand(onDisk));
  }
  semaphore.held.reset();
}

int Run::Halt() {
  errors.Install(core::Handler::Off);
  Diagnose("halted: " + FailureText());
  // What was done is made durable before the log says so; a failure here
  // leaves the rest as it was.
  CommitMessages(false);
  // The saved screen goes back once: a halt after the normal end (the log
  // could not be written) keeps the lines the end and the handler printed.
  port.CloseSessionWindow(screen::AfterWindow::BelowActivityLine);
  session.ElapsedStr = ElapsedText();
  const bool found = semaphore.SemaphoreFound;
  if (found) Log("Dropping system errorlevel: 3", console::LogKind::Halt);
  Log("--- " + session.ElapsedStr + " Run HALTED with ERRORS Reported  ---",
      console::LogKind::Halt);
  // Deleted before the log is written, so that a failure is logged.
  DeleteOwnSemaphore();
  // A failing write halts again through the log-file handler, with logging
  // switched off.
  if (log.LoggingOn()) WriteLogQueue();
  errors.Install(core::Handler::Off);

  platform::Tone(350, 1);
  platform::Tone(300, 0.5);
  platform::Tone(250, 0.5);
  platform::Tone(230, 0.5);
  port.Bullet(screen::kLightRed);
  port.Print(screen::kLightCyan,
             " Program Halted!  Please note the error/explanation before re-running...");
  port.EndLine();
  const ErrorState& e = errors.State();
  if (!session.StopReason.empty()) {
    port.Bullet(screen::kLightRed);
    port.Print(screen::kLightCyan, " Session interrupted by " + session.StopReason +
                                       ", every message was left whole...");
    port.EndLine();
  } else if (!found) {
    port.Bullet(screen::kLightRed);
    port.Print(screen::kLightCyan, " Program reports ERROR #" + core::Bare(e.ErrNum) + ", {" +
                                       std::string(core::ErrText(e.ErrNum)) + "} in routine #" +
                                       core::Bare(e.ErrRoutine) + "...");
    port.EndLine();
  }
  port.Bullet(screen::kLightRed);
  port.Print(screen::kLightCyan, session.ElapsedStr + " sec. RUN completed at " + clock.TimeText() +
                                     ", dropping errorlevel ");
  DeleteOwnSemaphore();
  port.Print(found ? "3..." : "2...");
  port.EndLine();
  if (settings.DryRun) DryRunMark(kDryRunEnd);
  port.EmptyLine();
  port.RestoreColours();
  return found ? 3 : 2;
}

int Run::EndRun() {
  CommitMessages();
  const bool found = semaphore.SemaphoreFound;
  if (!found) DeleteOwnSemaphore();
  errors.Install(core::Handler::Off);
  port.CloseSessionWindow(screen::AfterWindow::ActivityLine);
  port.SetColour(screen::kLightGrey);
  if (!found && !session.RunAborted) {
    port.Print("Completed!");
    port.EndLine();
    port.SetColour(screen::kLightCyan);
  }
  session.ElapsedStr = ElapsedText();
  if (errors.State().ErrorCount != 0) {
    Log("Total NON-critical session ERRORS:" + core::Signed(errors.State().ErrorCount),
        console::LogKind::Totals);
  }
  const int code = found ? 3 : session.FormattedCount >= 1 ? 1 : 0;
  Log("Dropping system errorlevel: " + core::Bare(code), console::LogKind::Totals);
  Log("--- " + session.ElapsedStr + " SEC. SESSION COMPLETED WITH CLEAN EXIT  ---",
      console::LogKind::Totals);
  WriteLogQueue();
  errors.Install(core::Handler::Off);
  port.Bullet(screen::kLightGreen);
  port.Print(screen::kLightCyan, session.ElapsedStr + " sec. RUN completed at " + clock.TimeText() +
                                     ", exiting with system errorlevel ");
  port.Print(core::Bare(code) + "...");
  port.EndLine();
  if (settings.DryRun) DryRunMark(kDryRunEnd);
  port.EmptyLine();
  port.RestoreColours();
  return code;
}

}  // namespace zephanor::driver
