// The error handlers: what the run shows, logs and decides when a failure
// comes to it from the place where each handler is in force.

#include "driver/error_handlers.h"

#include <optional>
#include <string>

#include "config/config_file.h"
#include "core/dos_error.h"
#include "core/error_text.h"
#include "core/keys_and_tones.h"
#include "core/number_text.h"
#include "core/program.h"
#include "core/routines.h"
#include "core/run_requests.h"
#include "core/text.h"
#include "driver/run_end.h"
#include "platform/console_io.h"

namespace zephanor::driver {

namespace {

std::string ErrNumText(const ErrorState& e) { return std::string(core::ErrText(e.ErrNum)); }

}  // namespace

void Handlers::ReportError() {
  errors_.CountError();
  const ErrorState& e = errors_.State();
  if (log_.LoggingOn()) {
    log_.Log(core::ErrorInRoutine(e.ErrNum, e.ErrRoutine), console::LogKind::SessionError);
  }
}

void Handlers::ShowAndLog(int bulletColour, const std::string& text, const std::string& namedPath) {
  port_.Bullet(bulletColour);
  port_.Print(screen::kLightCyan, " " + text);
  port_.EndLine();
  log_.Log(text, console::LogKind::SessionError, namedPath);
}

void Handlers::Handle(const core::Failure& failure) {
  errors_.Record(failure);
  const ErrorState& e = errors_.State();
  switch (failure.place.handler) {
    case core::Handler::Off:
      throw core::UntrappedError{failure.error.code()};
    case core::Handler::Generic:
      log_.Log("Generic ERROR Reported!", console::LogKind::SessionError);
      ReportError();
      diagnostics_.Diagnose(diagnostics_.FailureText(errors_));
      throw core::HaltRequest{};
    case core::Handler::ConfigFirst:
      // The file asked for with /C= is the one the sysop hears of.
      if (settings_.CfgSwitchGiven) cfgAskedFailure_ = diagnostics_.FailureText(errors_);
      port_.Print(screen::kLightRed, "File Not Found!");
      port_.EndLine();
      port_.SetColour(screen::kLightCyan);
      // A long option names exactly that file: no other is read in its
      // place, as another gateway's settings would then be put to work.
      if (!settings_.CfgOption.empty()) {
        session_.RunAborted = true;
        diagnostics_.Diagnose(cfgAskedFailure_);
        throw core::HaltRequest{};
      }
      return;
    case core::Handler::ConfigSecond:
      port_.Print(screen::kLightRed, "File Not Found!");
      port_.EndLine();
      port_.EmptyLine();
      port_.Bullet(screen::kLightRed);
      port_.Print(screen::kLightCyan, " Attempted CONFIG search in current and default paths...");
      port_.EndLine();
      port_.Bullet(screen::kLightRed);
      port_.Print(screen::kLightCyan, " Consult QORM.DOC or run VERIZERA.EXE to create " +
                                          std::string(config::kCfgFileName) + "!");
      port_.EndLine();
      session_.RunAborted = true;
      diagnostics_.Diagnose(cfgAskedFailure_.empty() ? diagnostics_.FailureText(errors_)
                                                     : cfgAskedFailure_);
      throw core::HaltRequest{};
    case core::Handler::ConfigReading:
      ConfigReadingFailed();
    case core::Handler::NetmailDir: {
      const std::string& path = settings_.NetmailPath;
      port_.Bullet(screen::kBlinkingLightRed);
      port_.Print(screen::kLightCyan, " Netmail path {" + path + "} doesn't seem to exist...");
      port_.EndLine();
      log_.Log("Netmail path {" + path + "} does not seem to exist!",
               console::LogKind::SessionError, path);
      ReportError();
      session_.RunAborted = true;
      // The screen keeps the program's words; the sysop's line names the
      // real cause (a directory that exists may refuse writes).
      diagnostics_.Diagnose(
          diagnostics_.OnDisk(path) + ": the netmail directory cannot be written: " +
          (errors_.FailedCause().empty() ? ErrNumText(e) : errors_.FailedCause()));
      throw core::HaltRequest{};
    }
    case core::Handler::WriteToDir:
      WriteToCreatePrompt();
    case core::Handler::DirScan:
      log_.Log("Searched directory listing for *.MSG files...", console::LogKind::SessionError);
      return;
    case core::Handler::MessageRead:
      port_.Print(screen::kLightRed, " (ERROR!)");
      port_.EndLine();
      port_.Bullet(screen::kLightRed);
      port_.Print(screen::kLightCyan,
                  " {" + ErrNumText(e) + "} at routine #" + core::Bare(e.ErrRoutine) + "...");
      log_.Log("Error reading netmail message {" + session_.CurrentMsgFile() + "}!",
               console::LogKind::SessionError);
      ReportError();
      // Error 7 names memory, but a message over the read bound is refused
      // for its size whatever memory is free: say so.
      if (e.ErrNum == core::dos::kOutOfMemory &&
          errors_.FailedCause() == dosfs::TooLargeCause(dosfs::kReadLimit)) {
        log_.Log("Message {" + session_.CurrentMsgFile() + "} larger than " +
                     std::to_string(dosfs::kReadLimit >> 20) + " MiB, the limit: left as it is!",
                 console::LogKind::SessionError);
        diagnostics_.Warn(diagnostics_.OnDisk(settings_.NetmailPath + session_.CurrentMsgFile()) +
                          ": " + errors_.FailedCause() + "; skipped and left as it is");
      } else if (errors_.FailedDetail().empty()) {
        // The program's own finding about the bytes names no file.
        diagnostics_.Warn(diagnostics_.OnDisk(settings_.NetmailPath + session_.CurrentMsgFile()) +
                          ": " +
                          (errors_.FailedCause().empty() ? ErrNumText(e) : errors_.FailedCause()));
      } else {
        // The system's failure names the file and says why in its words.
        diagnostics_.Warn(diagnostics_.FailureText(errors_));
      }
      return;
    case core::Handler::KludgeCalc:
      port_.EndLine();
      port_.Bullet(screen::kBlinkingLightRed);
      port_.Print(screen::kLightCyan,
                  " {" + ErrNumText(e) + "} ERROR in kludge calculation routine...");
      log_.Log("Error calculating kludge in {" + session_.CurrentMsgFile() + "}!",
               console::LogKind::SessionError);
      ReportError();
      diagnostics_.Diagnose(diagnostics_.OnDisk(settings_.NetmailPath + session_.CurrentMsgFile()) +
                            ": the reply address could not be taken: " + ErrNumText(e));
      throw core::HaltRequest{};
    case core::Handler::LogFile:
      port_.Print(screen::kLightRed, "{" + logFile_.FileName() + "} PATH invalid!");
      port_.EndLine();
      port_.EmptyLine();
      session_.RunAborted = true;
      diagnostics_.Diagnose(diagnostics_.OnDisk(logFile_.FileName()) +
                            ": the log cannot be written: " +
                            (errors_.FailedCause().empty() ? diagnostics_.FailureText(errors_)
                                                           : errors_.FailedCause()));
      throw core::HaltRequest{};
  }
  throw core::HaltRequest{};
}

// The configuration-reading handler, for a file that failed to read or was
// not acceptable.
void Handlers::ConfigReadingFailed() {
  const config::Refusal refusal = config::RefusalOf(settings_);
  port_.EndLine();
  if (refusal.hasLines) {
    port_.Bullet(screen::kBlinkingLightRed);
    port_.Print(screen::kLightCyan,
                " Missing " + std::string(core::kProgName) + " keywords in configuration file!");
    port_.EndLine();
    port_.Bullet(screen::kLightRed);
    port_.Print(screen::kLightCyan,
                " Is this an QORM.EXE config file?  Consult Qorm Documentation!");
    port_.EndLine();
  } else {
    port_.Bullet(screen::kBlinkingLightRed);
    port_.Print(screen::kLightCyan,
                " No data lines present in configuration file!  Consult Qorm Documentation!");
    port_.EndLine();
  }
  // The screen keeps the program's words.
  log_.Log(refusal.logLine, console::LogKind::SessionError);
  ReportError();
  session_.RunAborted = true;
  diagnostics_.Diagnose(diagnostics_.OnDisk(settings_.CfgPath) + ": " + refusal.cause);
  throw core::HaltRequest{};
}

void Handlers::VerifyWriteToAndEnd() {
  port_.Bullet(screen::kBlinkingLightRed);
  port_.Print(screen::kLightCyan,
              " Halting session.  Please verify the WriteTo Path before re-running...");
  port_.EndLine();
  throw core::EndRequest{};
}

// Offered when the WriteTo directory cannot be found; always ends the run.
void Handlers::WriteToCreatePrompt() {
  const std::string& display = settings_.WriteTo.Display();
  ReportError();
  const std::string cause =
      errors_.FailedCause().empty() ? ErrNumText(errors_.State()) : errors_.FailedCause();
  const int code = errors_.FailedCode();
  if (code != core::dos::kFileNotFound && code != core::dos::kPathNotFound) {
    // It is there: creating it would not help, and a run that can format
    // nothing has failed, like one whose netmail directory refuses writes.
    ShowAndLog(screen::kBlinkingLightRed,
               "Oops!  WriteTo path {" + display + "} cannot be written!", display);
    diagnostics_.Diagnose(diagnostics_.OnDisk(display) +
                          ": the WriteTo directory cannot be written: " + cause);
    session_.RunAborted = true;
    throw core::HaltRequest{};
  }
  ShowAndLog(screen::kBlinkingLightRed, "Oops!  WriteTo path {" + display + "} cannot be found!",
             display);
  port_.EmptyLine();
  port_.Bullet(screen::kBlinkingLightRed);
  port_.Print(screen::kYellow, " Do you wish to CREATE this path, now?  Touch: (y or N)...");
  port_.ShowCursor(true);
  session_.RunAborted = true;
  for (;;) {
    platform::Beep();
    // No key will ever come when the input has ended: that is a "no".
    std::optional<int> answer = platform::WaitKey();
    if (!answer) CheckStop(session_, log_);
    int key = answer.value_or('N');
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    if (key == 'Y') {
      port_.Print("Yes!");
      port_.EndLine();
      break;
    }
    if (key == 'N' || key == core::kKeyEscape || key == core::kKeyEnter) {
      port_.Print("No!");
      port_.EndLine();
      log_.Log("User chose not to create path!", console::LogKind::SessionError);
      diagnostics_.Diagnose(diagnostics_.OnDisk(display) +
                            ": the WriteTo directory cannot be written (" + cause +
                            ") and was not created");
      VerifyWriteToAndEnd();
    }
  }
  errors_.MoveTo({core::Routine::CreateWriteToPath, core::Handler::Generic});
  if (!settings_.DryRun) {
    try {
      const dosfs::FileInDirectory made = directories_.OpenFileDirectory(display);
      made.directory->MakeDirectory(made.name);
    } catch (const core::DosError& e) {
      Handle(core::Failure{e, errors_.Place()});
    }
  }
  log_.Log("Directory path created by user via " + std::string(core::kProgName));
  port_.ShowCursor(false);
  port_.Bullet(screen::kLightBlue);
  port_.Print(screen::kLightCyan, " Directory path has been successfully created...");
  port_.EndLine();
  port_.EmptyLine();
  diagnostics_.Diagnose(diagnostics_.OnDisk(display) +
                        ": the WriteTo directory was created; run again to work the netmail");
  throw core::EndRequest{};
}

}  // namespace zephanor::driver
