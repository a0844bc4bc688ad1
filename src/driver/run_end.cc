// The normal end, the halt, and the stop that leads to the halt.

#include "driver/run_end.h"

#include <optional>
#include <string>

#include "core/error_text.h"
#include "core/keys_and_tones.h"
#include "core/number_text.h"
#include "core/run_requests.h"
#include "platform/console_io.h"

namespace zephanor::driver {

namespace {

// The halt's falling tones.
constexpr core::Tone kHaltTones[] = {{350, 1}, {300, 0.5}, {250, 0.5}, {230, 0.5}};

// The exit code as the screen and the log name it.
std::string ExitCodeText(core::ExitCode code) { return core::Bare(core::ExitStatus(code)); }

}  // namespace

void DryRunMark(screen::OutputPort& port, const char* text) {
  port.Bullet(screen::kYellow);
  port.Print(screen::kYellow, std::string(" ").append(text) + "...");
  port.EndLine();
}

void CheckStop(Session& session, RunLog& log) {
  const std::optional<std::string> stop = platform::StopRequested();
  if (!stop) return;
  session.StopReason = *stop;
  session.RunAborted = true;
  // The halt that follows leaves what the commit cannot do as it was.
  log.LogBeforeHalt("Run INTERRUPTED by " + *stop + ", stopped between messages...");
  throw core::HaltRequest{"interrupted by " + *stop};
}

std::string RunEnd::ElapsedText() const {
  return core::SecondsText(clock_.ElapsedSeconds() - session_.StartTimer);
}

core::ExitCode RunEnd::Halt() {
  errors_.Install(core::Handler::Off);
  diagnostics_.Diagnose("halted: " + diagnostics_.FailureText(errors_));
  // What was done is made durable before the log says so; a failure here
  // leaves the rest as it was.
  log_.CommitMessages(false);
  // The saved screen goes back once: a halt after the normal end (the log
  // could not be written) keeps the lines the end and the handler printed.
  port_.CloseSessionWindow(screen::AfterWindow::BelowActivityLine);
  const std::string elapsed = ElapsedText();
  const bool found = semaphore_.SemaphoreFound;
  const core::ExitCode code = found ? core::ExitCode::SemaphoreFound : core::ExitCode::Halted;
  if (found) log_.Log("Dropping system errorlevel: " + ExitCodeText(code), console::LogKind::Halt);
  log_.Log("--- " + elapsed + " Run HALTED with ERRORS Reported  ---", console::LogKind::Halt);
  // Deleted before the log is written, so that a failure is logged.
  DeleteOwnSemaphore(semaphore_, log_, diagnostics_);
  // A failing write halts again through the log-file handler, with logging
  // switched off.
  if (log_.LoggingOn()) log_.WriteLogQueue();
  errors_.Install(core::Handler::Off);

  for (const core::Tone& tone : kHaltTones) platform::Tone(tone.hertz, tone.ticks);
  port_.Bullet(screen::kLightRed);
  port_.Print(screen::kLightCyan,
              " Program Halted!  Please note the error/explanation before re-running...");
  port_.EndLine();
  const ErrorState& e = errors_.State();
  if (!session_.StopReason.empty()) {
    port_.Bullet(screen::kLightRed);
    port_.Print(screen::kLightCyan, " Session interrupted by " + session_.StopReason +
                                        ", every message was left whole...");
    port_.EndLine();
  } else if (!found) {
    port_.Bullet(screen::kLightRed);
    port_.Print(screen::kLightCyan, " Program reports ERROR #" + core::Bare(e.ErrNum) + ", {" +
                                        std::string(core::ErrText(e.ErrNum)) + "} in routine #" +
                                        core::Bare(e.ErrRoutine) + "...");
    port_.EndLine();
  }
  port_.Bullet(screen::kLightRed);
  port_.Print(screen::kLightCyan,
              elapsed + " sec. RUN completed at " + clock_.TimeText() + ", dropping errorlevel ");
  DeleteOwnSemaphore(semaphore_, log_, diagnostics_);
  port_.Print(ExitCodeText(code) + "...");
  port_.EndLine();
  if (settings_.DryRun) DryRunMark(port_, kDryRunEnd);
  port_.EmptyLine();
  port_.RestoreColours();
  return code;
}

core::ExitCode RunEnd::EndRun() {
  log_.CommitMessages();
  const bool found = semaphore_.SemaphoreFound;
  if (!found) DeleteOwnSemaphore(semaphore_, log_, diagnostics_);
  errors_.Install(core::Handler::Off);
  port_.CloseSessionWindow(screen::AfterWindow::ActivityLine);
  port_.SetColour(screen::kLightGrey);
  if (!found && !session_.RunAborted) {
    port_.Print("Completed!");
    port_.EndLine();
    port_.SetColour(screen::kLightCyan);
  }
  const std::string elapsed = ElapsedText();
  if (errors_.State().ErrorCount != 0) {
    log_.Log("Total NON-critical session ERRORS:" + core::Signed(errors_.State().ErrorCount),
             console::LogKind::Totals);
  }
  const core::ExitCode code = found                          ? core::ExitCode::SemaphoreFound
                              : session_.FormattedCount >= 1 ? core::ExitCode::Formatted
                                                             : core::ExitCode::Clean;
  log_.Log("Dropping system errorlevel: " + ExitCodeText(code), console::LogKind::Totals);
  log_.Log("--- " + elapsed + " SEC. SESSION COMPLETED WITH CLEAN EXIT  ---",
           console::LogKind::Totals);
  log_.WriteLogQueue();
  errors_.Install(core::Handler::Off);
  port_.Bullet(screen::kLightGreen);
  port_.Print(screen::kLightCyan, elapsed + " sec. RUN completed at " + clock_.TimeText() +
                                      ", exiting with system errorlevel ");
  port_.Print(ExitCodeText(code) + "...");
  port_.EndLine();
  if (settings_.DryRun) DryRunMark(port_, kDryRunEnd);
  port_.EmptyLine();
  port_.RestoreColours();
  return code;
}

}  // namespace zephanor::driver
