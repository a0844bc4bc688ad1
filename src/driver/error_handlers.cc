// The error handlers: what the run shows, logs and decides when a failure
// comes to it from the place where each handler is in force.

#include <optional>
#include <string>

#include "config/config_file.h"
#include "core/dos_error.h"
#include "core/error_text.h"
#include "core/number_text.h"
#include "core/program.h"
#include "core/routines.h"
#include "core/run_requests.h"
#include "core/text.h"
#include "driver/run.h"
#include "platform/console_io.h"
#include "platform/directory.h"
#include "platform/dosfs.h"

namespace zephanor::driver {

namespace {

std::string ErrNumText(const ErrorState& e) { return std::string(core::ErrText(e.ErrNum)); }

}  // namespace

std::string Run::OnDisk(std::string dosPath) const {
  if (dosPath.size() > 1 && dosPath.back() == '\\') dosPath.pop_back();
  try {
    return platform::DisplayPath(dosPath);
  } catch (const core::DosError& e) {
    return e.code() == core::dos::kPathNotFound && !e.Detail().empty() ? AsWritten(e.Detail())
                                                                       : dosPath;
  }
}

std::string Run::AsWritten(std::string path) const {
  const std::size_t cut = path.find_last_of("/\\");
  const std::size_t from = cut == std::string::npos ? 0 : cut + 1;
  const std::string last = core::UpperCase(path.substr(from));
  if (last.empty()) return path;
  for (const std::string* text : {&session.SysopText, &settings.CfgText}) {
    std::size_t start = 0;
    while (start < text->size()) {
      std::size_t end = text->find_first_of(" \t\r\n/\\=*\"", start);
      if (end == std::string::npos) end = text->size();
      if (end - start == last.size() && core::UpperCase(text->substr(start, end - start)) == last) {
        return path.replace(from, std::string::npos, text->substr(start, end - start));
      }
      start = end + 1;
    }
  }
  return path;
}

std::string Run::FailureText() const {
  std::string text = errors.FailedDetail();
  // A name that is not there is named as the sysop wrote it.
  const int code = errors.FailedCode();
  if (code == core::dos::kFileNotFound || code == core::dos::kPathNotFound) {
    text = AsWritten(text);
  }
  if (!errors.FailedCause().empty()) {
    text += (text.empty() ? "" : ": ") + errors.FailedCause();
  }
  if (text.empty()) {
    const ErrorState& e = errors.State();
    text = core::ErrorLine(e.ErrNum) + " in routine #" + core::Bare(e.ErrRoutine);
  }
  return text;
}

void Run::ReportError() {
  errors.CountError();
  const ErrorState& e = errors.State();
  if (log.LoggingOn()) {
    Log(core::ErrorInRoutine(e.ErrNum, e.ErrRoutine), console::LogKind::SessionError);
  }
}

void Run::ShowAndLog(int bulletColour, const std::string& text, const std::string& namedPath) {
  port.Bullet(bulletColour);
  port.Print(screen::kLightCyan, " " + text);
  port.EndLine();
  Log(text, console::LogKind::SessionError, namedPath);
}

void Run::Handle(const core::Failure& failure) {
  errors.Record(failure);
  const ErrorState& e = errors.State();
  switch (failure.place.handler) {
    case core::Handler::Off:
      throw core::UntrappedError{failure.error.code()};
    case core::Handler::Generic:
      Log("Generic ERROR Reported!", console::LogKind::SessionError);
      ReportError();
      Diagnose(FailureText());
      throw core::HaltRequest{};
    case core::Handler::ConfigFirst:
      // The file asked for with /C= is the one the sysop hears of.
      if (settings.CfgSwitchGiven) cfgAskedFailure_ = FailureText();
      port.Print(screen::kLightRed, "File Not Found!");
      port.EndLine();
      port.SetColour(screen::kLightCyan);
      // A long option names exactly that file: no other is read in its
      // place, as another gateway's settings would then be put to work.
      if (!settings.CfgOption.empty()) {
        session.RunAborted = true;
        Diagnose(cfgAskedFailure_);
        throw core::HaltRequest{};
      }
      return;
    case core::Handler::ConfigSecond:
      port.Print(screen::kLightRed, "File Not Found!");
      port.EndLine();
      port.EmptyLine();
      port.Bullet(screen::kLightRed);
      port.Print(screen::kLightCyan, " Attempted CONFIG search in current and default paths...");
      port.EndLine();
      port.Bullet(screen::kLightRed);
      port.Print(screen::kLightCyan,
                 " Consult QORM.DOC or run VERIZERA.EXE to create " + settings.CfgFileName + "!");
      port.EndLine();
      session.RunAborted = true;
      Diagnose(cfgAskedFailure_.empty() ? FailureText() : cfgAskedFailure_);
      throw core::HaltRequest{};
    case core::Handler::ConfigReading:
      ConfigReadingFailed();
    case core::Handler::NetmailDir: {
      const std::string& path = settings.NetmailPath;
      port.Bullet(screen::kBlinkingLightRed);
      port.Print(screen::kLightCyan, " Netmail path {" + path + "} doesn't seem to exist...");
      port.EndLine();
      Log("Netmail path {" + path + "} does not seem to exist!", console::LogKind::SessionError,
          path);
      ReportError();
      session.RunAborted = true;
      // The screen keeps the program's words; the sysop's line names the
      // real cause (a directory that exists may refuse writes).
      Diagnose(OnDisk(path) + ": the netmail directory cannot be written: " +
               (errors.FailedCause().empty() ? ErrNumText(e) : errors.FailedCause()));
      throw core::HaltRequest{};
    }
    case core::Handler::WriteToDir:
      WriteToCreatePrompt();
    case core::Handler::DirScan:
      Log("Searched directory listing for *.MSG files...", console::LogKind::SessionError);
      return;
    case core::Handler::MessageRead:
      port.Print(screen::kLightRed, " (ERROR!)");
      port.EndLine();
      port.Bullet(screen::kLightRed);
      port.Print(screen::kLightCyan,
                 " {" + ErrNumText(e) + "} at routine #" + core::Bare(e.ErrRoutine) + "...");
      Log("Error reading netmail message {" + session.CurrentMsgFile() + "}!",
          console::LogKind::SessionError);
      ReportError();
      // Error 7 names memory, but a message over the read bound is refused
      // for its size whatever memory is free: say so.
      if (e.ErrNum == core::dos::kOutOfMemory &&
          errors.FailedCause() == platform::TooLargeCause(platform::kReadLimit)) {
        Log("Message {" + session.CurrentMsgFile() + "} larger than " +
                std::to_string(platform::kReadLimit >> 20) + " MiB, the limit: left as it is!",
            console::LogKind::SessionError);
        Warn(OnDisk(settings.NetmailPath + session.CurrentMsgFile()) + ": " + errors.FailedCause() +
             "; skipped and left as it is");
      } else if (errors.FailedDetail().empty()) {
        // The program's own finding about the bytes names no file.
        Warn(OnDisk(settings.NetmailPath + session.CurrentMsgFile()) + ": " +
             (errors.FailedCause().empty() ? ErrNumText(e) : errors.FailedCause()));
      } else {
        // The system's failure names the file and says why in its words.
        Warn(FailureText());
      }
      return;
    case core::Handler::KludgeCalc:
      port.EndLine();
      port.Bullet(screen::kBlinkingLightRed);
      port.Print(screen::kLightCyan,
                 " {" + ErrNumText(e) + "} ERROR in kludge calculation routine...");
      Log("Error calculating kludge in {" + session.CurrentMsgFile() + "}!",
          console::LogKind::SessionError);
      ReportError();
      Diagnose(OnDisk(settings.NetmailPath + session.CurrentMsgFile()) +
               ": the reply address could not be taken: " + ErrNumText(e));
      throw core::HaltRequest{};
    case core::Handler::LogFile:
      port.Print(screen::kLightRed, "{" + logFile.FileName() + "} PATH invalid!");
      port.EndLine();
      port.EmptyLine();
      session.RunAborted = true;
      Diagnose(OnDisk(logFile.FileName()) + ": the log cannot be written: " +
               (errors.FailedCause().empty() ? FailureText() : errors.FailedCause()));
      throw core::HaltRequest{};
  }
  throw core::HaltRequest{};
}

// The configuration-reading handler, for a file that failed to read or was
// not acceptable.
void Run::ConfigReadingFailed() {
  const config::Refusal refusal = config::RefusalOf(settings);
  port.EndLine();
  if (refusal.hasLines) {
    port.Bullet(screen::kBlinkingLightRed);
    port.Print(screen::kLightCyan,
               " Missing " + std::string(core::kProgName) + " keywords in configuration file!");
    port.EndLine();
    port.Bullet(screen::kLightRed);
    port.Print(screen::kLightCyan,
               " Is this an QORM.EXE config file?  Consult Qorm Documentation!");
    port.EndLine();
  } else {
    port.Bullet(screen::kBlinkingLightRed);
    port.Print(screen::kLightCyan,
               " No data lines present in configuration file!  Consult Qorm Documentation!");
    port.EndLine();
  }
  // The screen keeps the program's words.
  Log(refusal.logLine, console::LogKind::SessionError);
  ReportError();
  session.RunAborted = true;
  Diagnose(OnDisk(settings.CfgPath) + ": " + refusal.cause);
  throw core::HaltRequest{};
}

void Run::VerifyWriteToAndEnd() {
  port.Bullet(screen::kBlinkingLightRed);
  port.Print(screen::kLightCyan,
             " Halting session.  Please verify the WriteTo Path before re-running...");
  port.EndLine();
  throw core::EndRequest{};
}

// Offered when the WriteTo directory cannot be found; always ends the run.
void Run::WriteToCreatePrompt() {
  const std::string& display = settings.WriteToDisplay;
  ReportError();
  const std::string cause =
      errors.FailedCause().empty() ? ErrNumText(errors.State()) : errors.FailedCause();
  const int code = errors.FailedCode();
  if (code != core::dos::kFileNotFound && code != core::dos::kPathNotFound) {
    // It is there: creating it would not help, and a run that can format
    // nothing has failed, like one whose netmail directory refuses writes.
    ShowAndLog(screen::kBlinkingLightRed,
               "Oops!  WriteTo path {" + display + "} cannot be written!", display);
    Diagnose(OnDisk(display) + ": the WriteTo directory cannot be written: " + cause);
    session.RunAborted = true;
    throw core::HaltRequest{};
  }
  ShowAndLog(screen::kBlinkingLightRed, "Oops!  WriteTo path {" + display + "} cannot be found!",
             display);
  port.EmptyLine();
  port.Bullet(screen::kBlinkingLightRed);
  port.Print(screen::kYellow, " Do you wish to CREATE this path, now?  Touch: (y or N)...");
  port.ShowCursor(true);
  session.RunAborted = true;
  for (;;) {
    platform::Beep();
    // No key will ever come when the input has ended: that is a "no".
    std::optional<int> answer = platform::WaitKey();
    if (!answer) CheckStop();
    int key = answer.value_or('N');
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    if (key == 'Y') {
      port.Print("Yes!");
      port.EndLine();
      break;
    }
    if (key == 'N' || key == 27 || key == 13) {
      port.Print("No!");
      port.EndLine();
      Log("User chose not to create path!", console::LogKind::SessionError);
      Diagnose(OnDisk(display) + ": the WriteTo directory cannot be written (" + cause +
               ") and was not created");
      VerifyWriteToAndEnd();
    }
  }
  errors.MoveTo({core::Routine::CreateWriteToPath, core::Handler::Generic});
  if (!settings.DryRun) {
    Attempt([&] {
      const platform::FileInDirectory made = platform::OpenFileDirectory(display);
      made.directory->MakeDirectory(made.name);
    });
  }
  Log("Directory path created by user via " + std::string(core::kProgName));
  port.ShowCursor(false);
  port.Bullet(screen::kLightBlue);
  port.Print(screen::kLightCyan, " Directory path has been successfully created...");
  port.EndLine();
  port.EmptyLine();
  Diagnose(OnDisk(display) + ": the WriteTo directory was created; run again to work the netmail");
  throw core::EndRequest{};
}

}  // namespace zephanor::driver
