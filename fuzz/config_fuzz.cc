// The configuration reader on arbitrary bytes, followed by what the run does
// with the settings before it touches any directory: the overrides, the log
// size and the settings summary.

#include "config/config_file.h"
#include "config/overrides.h"
#include "config/settings.h"
#include "driver/run.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fuzz = zephanor::fuzz;
  namespace config = zephanor::config;
  fuzz::FreshState();
  zephanor::driver::Run run;
  run.settings.CfgPath = "QORM.CFG";
  const std::string bytes = fuzz::Bytes(data, size);
  fuzz::Outcome(run, [&] {
    config::ReadConfiguration(run.settings, bytes, run.io);
    config::ApplyOverrides(run.settings, run.session.CmdLine, run.errors);
    config::PrepareLogSize(run.settings, run.io);
    config::ShowSettingsSummary(run.settings, run.io);
  });
  return 0;
}
