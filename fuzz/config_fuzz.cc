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
  zephanor::screen::DrawnScreen port;
  zephanor::driver::Run run(port);
  zephanor::driver::RunRecords rec(run);
  rec.settings.CfgPath = "QORM.CFG";
  const std::string bytes = fuzz::Bytes(data, size);
  fuzz::Outcome(run, [&] {
    config::ReadConfiguration(rec.settings, bytes, rec.io, rec.logFile);
    config::TakeLogLevel(rec.settings, rec.log);
    config::ApplyOverrides(rec.settings, rec.session.CmdLine, port);
    config::PrepareLogSize(rec.settings, rec.io, rec.logFile);
    config::ShowSettingsSummary(rec.settings, rec.io, rec.logFile);
  });
  return 0;
}
