#include <iostream>

#include "core/program.h"
#include "core/text.h"
#include "driver/long_options.h"
#include "driver/run.h"
#include "platform/console_io.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  namespace driver = zephanor::driver;
  namespace platform = zephanor::platform;
  // What a line on standard error names (an argument, a path, a setting) has
  // its control bytes in caret notation: one line, no sequence to a terminal.
  using zephanor::core::CaretNotation;
  const driver::LongOptions options = driver::TakeLongOptions(argc, argv);
  // An unknown long option is refused before anything is done.
  if (!options.Unknown.empty()) {
    std::cerr << "zephanor: unrecognized option '" << CaretNotation(options.Unknown) << "'\n"
              << "Try 'zephanor --help' for more information.\n";
    return 2;
  }
  if (options.Version) {
    std::cout << driver::VersionLine() << "\n";
    return 0;
  }
  platform::StartConsole();
  driver::Run run;
  if (options.DryRun) {
    run.settings.DryRun = true;
    run.log.SetDryRun(true);
  }
  const std::string tail =
      options.Help
          ? std::string("/?")
          : platform::CommandTail(static_cast<int>(options.DosArgs.size()), options.DosArgs.data());
  int exitCode = run.Execute(tail);
  platform::EndConsole();
  if (!run.UntrappedText().empty()) {
    std::cerr << zephanor::core::kProgName << ": " << CaretNotation(run.UntrappedText()) << "\n";
    exitCode = 2;
  } else if (!run.Diagnostic().empty()) {
    std::cerr << "zephanor: " << CaretNotation(run.Diagnostic()) << "\n";
  }
  return exitCode;
}
