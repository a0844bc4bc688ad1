#pragma once
// What happens with the command tail before the configuration is read: the
// help and version switches, the session header in the log, the checks that
// refuse a malformed tail, and the main directory from the environment.
// Called in this order.

#include <string>

#include "config/settings.h"
#include "console/log_file.h"
#include "console/report_log.h"
#include "driver/error_model.h"
#include "driver/run_log.h"
#include "driver/session_state.h"
#include "platform/clock.h"
#include "screen/output_port.h"

namespace zephanor::driver {

class CommandLine {
 public:
  CommandLine(Session& session, config::Settings& settings, screen::OutputPort& port, RunLog& log,
              console::LogQueue& queue, ErrorModel& errors, console::LogFile& logFile,
              const platform::Clock& clock)
      : session_(session),
        settings_(settings),
        port_(port),
        log_(log),
        queue_(queue),
        errors_(errors),
        logFile_(logFile),
        clock_(clock) {}
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // Takes the tail as the session's command line; shows the help or version
  // screen it asks for, and then returns true: that ends the run.
  bool CheckHelpAndVersion(const std::string& commandTail);
  // Starts the log with the session's header and shows the banner.
  void StartSessionLog();
  // Refuses a tail that is no command line of the program (throws
  // core::HaltRequest); a hyphen for a slash only loses the switch.
  void CheckCommandLine();
  // The main directory the environment names, where the log file goes.
  void FindMainDirectory();

 private:
  Session& session_;
  config::Settings& settings_;
  screen::OutputPort& port_;
  RunLog& log_;
  console::LogQueue& queue_;
  ErrorModel& errors_;
  console::LogFile& logFile_;
  const platform::Clock& clock_;
};

}  // namespace zephanor::driver
