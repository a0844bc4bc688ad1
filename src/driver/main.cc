#include <iostream>
#include <memory>

#include "console/system_log.h"
#include "core/command_tail.h"
#include "core/dos_error.h"
#include "core/exit_code.h"
#include "core/program.h"
#include "core/text.h"
#include "dosfs/dosfs.h"
#include "driver/long_options.h"
#include "driver/run.h"
#include "platform/clock.h"
#include "platform/console_io.h"
#include "platform/process.h"
#include "screen/code_page.h"

namespace {

namespace console = zephanor::console;
namespace driver = zephanor::driver;
namespace platform = zephanor::platform;
namespace screen = zephanor::screen;
using zephanor::core::ExitCode;
using zephanor::core::ExitStatus;

constexpr const char* kCodePageVariable = "ZEPHANOR_CODEPAGE";

// The DOS path of a host path from a long option; false, with the line on
// standard error, when none can name it.
bool TakeHostPath(const std::string& hostPath, std::string& dosPath) {
  if (hostPath.empty()) return true;
  try {
    dosPath = zephanor::dosfs::DosPathOf(hostPath);
    return true;
  } catch (const zephanor::core::DosError& e) {
    std::cerr << "zephanor: " << zephanor::core::CaretNotation(hostPath) << ": no DOS path names it"
              << (e.Cause().empty() ? "" : ": " + zephanor::core::CaretNotation(e.Cause())) << "\n";
    return false;
  }
}

// The screen's code page: --codepage (already checked), else
// ZEPHANOR_CODEPAGE, else 437. A variable naming none of them is passed over
// with a warning, as a setting left over in a cron job's environment should
// not stop the run.
screen::CodePage ScreenCodePage(const std::string& option) {
  if (!option.empty()) {
    return screen::ScreenCodePageNumbered(option).value_or(screen::CodePage::Cp437);
  }
  const std::string value = platform::EnvironmentValue(kCodePageVariable);
  if (value.empty()) return screen::CodePage::Cp437;
  if (const auto page = screen::ScreenCodePageNumbered(value)) return *page;
  std::cerr << "zephanor: " << kCodePageVariable << ": unknown code page '"
            << zephanor::core::CaretNotation(value) << "', using 437\n";
  return screen::CodePage::Cp437;
}

}  // namespace

int main(int argc, char** argv) {
  // What a line on standard error names (an argument, a path, a setting) has
  // its control bytes in caret notation: one line, no sequence to a terminal.
  using zephanor::core::CaretNotation;
  const platform::ProgramArguments arguments(argc, argv);
  const driver::LongOptions options =
      driver::TakeLongOptions(arguments.Count(), arguments.Values());
  // A command line that would do nothing, or something else than asked, is
  // refused before anything is done.
  if (const std::string refusal = driver::Refusal(options); !refusal.empty()) {
    std::cerr << refusal;
    return ExitStatus(ExitCode::Halted);
  }
  if (options.Help) {
    std::cout << driver::UsageText();
    return ExitStatus(ExitCode::Clean);
  }
  if (options.Version) {
    std::cout << driver::VersionLine() << "\n"
              << "Copyright (c) the ZEPHANOR developers.\n"
              << "Free software under the MIT licence: you may use, change and pass it on.\n";
    return ExitStatus(ExitCode::Clean);
  }
  driver::Run::LongOptions given;
  if (!TakeHostPath(options.Config, given.cfgPath) ||
      !TakeHostPath(options.Netmail, given.netmailPath) ||
      !TakeHostPath(options.WriteTo, given.writeToPath)) {
    return ExitStatus(ExitCode::Halted);
  }
  given.asWritten = {options.Config, options.Netmail, options.WriteTo};
  given.dryRun = options.DryRun;
  given.given = options.Given;
  std::unique_ptr<console::SystemLog> systemLog;
  if (!options.SysLog.empty()) {
    try {
      systemLog = std::make_unique<console::SystemLog>(*console::FacilityNamed(options.SysLog));
    } catch (const zephanor::core::DosError& e) {
      std::cerr << "zephanor: --syslog: " << CaretNotation(e.Detail()) << ": "
                << CaretNotation(e.Cause()) << "\n";
      return ExitStatus(ExitCode::Halted);
    }
  }
  const screen::CodePage page = ScreenCodePage(options.CodePage);
  const platform::RunClock clock;
  driver::Run run(platform::StartConsole(page), clock);
  run.TakeLongOptions(given);
  if (systemLog) run.AddLogSink(*systemLog);
  if (options.DryRun) std::cerr << "zephanor: " << driver::kDryRunStart << "\n";
  const std::string tail =
      zephanor::core::CommandTail(static_cast<int>(options.DosArgs.size()), options.DosArgs.data());
  ExitCode exitCode = run.Execute(tail);
  platform::EndConsole();
  if (!run.UntrappedText().empty()) {
    std::cerr << zephanor::core::kProgName << ": " << CaretNotation(run.UntrappedText()) << "\n";
    exitCode = ExitCode::Halted;
  } else if (!run.Diagnostic().empty()) {
    std::cerr << "zephanor: " << CaretNotation(run.Diagnostic()) << "\n";
  }
  for (const std::string& line : run.Warnings()) {
    std::cerr << "zephanor: " << CaretNotation(line) << "\n";
  }
  if (options.DryRun) std::cerr << "zephanor: " << driver::kDryRunEnd << "\n";
  return ExitStatus(exitCode);
}
