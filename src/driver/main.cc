#include <iostream>

#include "core/program.h"
#include "driver/run.h"
#include "platform/console_io.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  namespace platform = zephanor::platform;
  platform::StartConsole();
  zephanor::driver::Run run;
  int exitCode = run.Execute(platform::CommandTail(argc, argv));
  platform::EndConsole();
  if (!run.UntrappedText().empty()) {
    std::cerr << zephanor::core::kProgName << ": " << run.UntrappedText() << "\n";
    exitCode = 2;
  }
  return exitCode;
}
