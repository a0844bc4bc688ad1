// The error handlers: what the run shows, logs and decides when a platform
// operation fails under each handler.

#include <optional>
#include <string>

#include "config/config_file.h"
#include "console/print.h"
#include "core/dos_error.h"
#include "core/error_text.h"
#include "core/number_text.h"
#include "core/program.h"
#include "core/routines.h"
#include "core/run_requests.h"
#include "core/text.h"
#include "dosfs/directory.h"
#include "dosfs/dosfs.h"
#include "driver/run.h"
#include "platform/console_io.h"

namespace zephanor::driver {

namespace {

using console::Bullet;
using console::EmptyLine;
using console::EndLine;
using console::Print;

std::string ErrNumText(const core::ErrorState& e) { return std::string(core::ErrText(e.ErrNum)); }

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
    const core::ErrorState& e = errors.State();
    text = core::ErrorLine(e.ErrNum) + " in routine #" + core::Bare(e.ErrRoutine);
  }
  return text;
}

void Run::ReportError() {
  errors.CountError();
  const core::ErrorState& e = errors.State();
  if (log.LoggingOn()) {
    log.QueueReportLine(core::ErrorInRoutine(e.ErrNum, e.ErrRoutine));
  }
}

void Run::Handle(core::Handler handler) {
  const core::ErrorState& e = errors.State();
  switch (handler) {
    case core::Handler::Off:
      throw core::UntrappedError{e.ErrNum};
    case core::Handler::Generic:
      log.QueueReportLine("Generic ERROR Reported!");
      ReportError();
      Diagnose(FailureText());
      throw core::HaltRequest{};
    case core::Handler::ConfigFirst:
      // The file asked for with /C= is the one the sysop hears of.
      if (settings.CfgSwitchGiven) cfgAskedFailure_ = FailureText();
      Print(console::kLightRed, "File Not Found!");
      EndLine();
      console::SetColour(console::kLightCyan);
      // A long option names exactly that file: no other is read in its
      // place, as another gateway's settings would then be put to work.
      if (!settings.CfgOption.empty()) {
        session.RunAborted = true;
        Diagnose(cfgAskedFailure_);
        throw core::HaltRequest{};
      }
      return;
    case core::Handler::ConfigSecond:
      Print(console::kLightRed, "File Not Found!");
      EndLine();
      EmptyLine();
      Bullet(console::kLightRed);
      Print(console::kLightCyan, " Attempted CONFIG search in current and default paths...");
      EndLine();
      Bullet(console::kLightRed);
      Print(console::kLightCyan,
            " Consult QORM.DOC or run VERIZERA.EXE to create " + settings.CfgFileName + "!");
      EndLine();
      session.RunAborted = true;
      Diagnose(cfgAskedFailure_.empty() ? FailureText() : cfgAskedFailure_);
      throw core::HaltRequest{};
    case core::Handler::ConfigReading:
      ConfigReadingFailed();
    case core::Handler::NetmailDir: {
      const std::string& path = settings.NetmailPath;
      Bullet(console::kBlinkingLightRed);
      Print(console::kLightCyan, " Netmail path {" + path + "} doesn't seem to exist...");
      EndLine();
      log.QueueReportLine("Netmail path {" + path + "} does not seem to exist!");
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
      log.QueueReportLine("Searched directory listing for *.MSG files...");
      return;
    case core::Handler::MessageRead:
      Print(console::kLightRed, " (ERROR!)");
      EndLine();
      Bullet(console::kLightRed);
      Print(console::kLightCyan,
            " {" + ErrNumText(e) + "} at routine #" + core::Bare(e.ErrRoutine) + "...");
      log.QueueReportLine("Error reading netmail message {" + session.CurrentMsgFile() + "}!");
      ReportError();
      // Error 7 names memory, but a message over the read bound is refused
      // for its size whatever memory is free: say so.
      if (e.ErrNum == core::dos::kOutOfMemory &&
          errors.FailedCause() == platform::TooLargeCause(platform::kReadLimit)) {
        log.QueueReportLine("Message {" + session.CurrentMsgFile() + "} larger than " +
                            std::to_string(platform::kReadLimit >> 20) +
                            " MiB, the limit: left as it is!");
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
      EndLine();
      Bullet(console::kBlinkingLightRed);
      Print(console::kLightCyan, " {" + ErrNumText(e) + "} ERROR in kludge calculation routine...");
      log.QueueReportLine("Error calculating kludge in {" + session.CurrentMsgFile() + "}!");
      ReportError();
      Diagnose(OnDisk(settings.NetmailPath + session.CurrentMsgFile()) +
               ": the reply address could not be taken: " + ErrNumText(e));
      throw core::HaltRequest{};
    case core::Handler::LogFile:
      Print(console::kLightRed, "{" + log.FileName() + "} PATH invalid!");
      EndLine();
      EmptyLine();
      session.RunAborted = true;
      Diagnose(OnDisk(log.FileName()) + ": the log cannot be written: " +
               (errors.FailedCause().empty() ? FailureText() : errors.FailedCause()));
      throw core::HaltRequest{};
  }
  throw core::HaltRequest{};
}

// The configuration-reading handler, for a file that failed to read or was
// not acceptable.
void Run::ConfigReadingFailed() {
  const config::Refusal refusal = config::RefusalOf(settings);
  EndLine();
  if (refusal.hasLines) {
    Bullet(console::kBlinkingLightRed);
    Print(console::kLightCyan,
          " Missing " + std::string(core::kProgName) + " keywords in configuration file!");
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
  // The screen keeps the program's words.
  log.QueueReportLine(refusal.logLine);
  ReportError();
  session.RunAborted = true;
  Diagnose(OnDisk(settings.CfgPath) + ": " + refusal.cause);
  throw core::HaltRequest{};
}

void Run::VerifyWriteToAndEnd() {
  Bullet(console::kBlinkingLightRed);
  Print(console::kLightCyan,
        " Halting session.  Please verify the WriteTo Path before re-running...");
  EndLine();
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
    console::ShowAndLog(log, console::kBlinkingLightRed,
                        "Oops!  WriteTo path {" + display + "} cannot be written!");
    Diagnose(OnDisk(display) + ": the WriteTo directory cannot be written: " + cause);
    session.RunAborted = true;
    throw core::HaltRequest{};
  }
  console::ShowAndLog(log, console::kBlinkingLightRed,
                      "Oops!  WriteTo path {" + display + "} cannot be found!");
  EmptyLine();
  Bullet(console::kBlinkingLightRed);
  Print(console::kYellow, " Do you wish to CREATE this path, now?  Touch: (y or N)...");
  console::ShowCursor(true);
  session.RunAborted = true;
  for (;;) {
    platform::Beep();
    // No key will ever come when the input has ended: that is a "no".
    std::optional<int> answer = platform::WaitKey();
    if (!answer) CheckStop();
    int key = answer.value_or('N');
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    if (key == 'Y') {
      Print("Yes!");
      EndLine();
      break;
    }
    if (key == 'N' || key == 27 || key == 13) {
      Print("No!");
      EndLine();
      log.QueueReportLine("User chose not to create path!");
      Diagnose(OnDisk(display) + ": the WriteTo directory cannot be written (" + cause +
               ") and was not created");
      VerifyWriteToAndEnd();
    }
  }
  errors.SetRoutine(core::Routine::CreateWriteToPath);
  errors.Install(core::Handler::Generic);
  if (!settings.DryRun) {
    errors.Guard([&] {
      const platform::FileInDirectory made = platform::OpenFileDirectory(display);
      made.directory->MakeDirectory(made.name);
    });
  }
  log.QueueReportLine("Directory path created by user via " + std::string(core::kProgName));
  console::ShowCursor(false);
  Bullet(console::kLightBlue);
  Print(console::kLightCyan, " Directory path has been successfully created...");
  EndLine();
  EmptyLine();
  Diagnose(OnDisk(display) + ": the WriteTo directory was created; run again to work the netmail");
  throw core::EndRequest{};
}

}  // namespace zephanor::driver
