#pragma once
// The error handlers, the only place a failure is handled: each shows its
// lines, logs them and lets the run go on or ends it.

#include <string>

#include "config/settings.h"
#include "console/log_file.h"
#include "core/failure.h"
#include "dosfs/dosfs.h"
#include "driver/diagnostics.h"
#include "driver/error_model.h"
#include "driver/run_log.h"
#include "driver/session_state.h"
#include "screen/output_port.h"

namespace zephanor::driver {

class Handlers {
 public:
  Handlers(screen::OutputPort& port, RunLog& log, ErrorModel& errors,
           const config::Settings& settings, Session& session, const console::LogFile& logFile,
           const dosfs::RunDirectories& directories, Diagnostics& diagnostics)
      : port_(port),
        log_(log),
        errors_(errors),
        settings_(settings),
        session_(session),
        logFile_(logFile),
        directories_(directories),
        diagnostics_(diagnostics) {}
  Handlers(const Handlers&) = delete;
  Handlers& operator=(const Handlers&) = delete;

  // Records the failure, puts its place in force and runs the handler of
  // that place: returns when the handler lets the run go on (the first
  // place of the configuration, a listing, a message read); the others end
  // the run (EndRequest, HaltRequest), and with error trapping off it stops
  // (UntrappedError). A failure of the log while a handler logs comes up
  // for its own handler.
  void Handle(const core::Failure& failure);

 private:
  // Adds to ErrorCount and logs "ERROR #n {text} IN ROUTINE #r".
  void ReportError();
  // Shows the text as a line of its own behind a bullet of the given
  // colour, in light cyan, and logs it as a session error.
  void ShowAndLog(int bulletColour, const std::string& text, const std::string& namedPath = {});
  [[noreturn]] void ConfigReadingFailed();
  [[noreturn]] void WriteToCreatePrompt();
  [[noreturn]] void VerifyWriteToAndEnd();

  screen::OutputPort& port_;
  RunLog& log_;
  ErrorModel& errors_;
  const config::Settings& settings_;
  Session& session_;
  const console::LogFile& logFile_;
  const dosfs::RunDirectories& directories_;  // where the WriteTo path resolves
  Diagnostics& diagnostics_;
  // What the file /C= asked for failed with: the cause the sysop hears of
  // when the second place fails too.
  std::string cfgAskedFailure_;
};

}  // namespace zephanor::driver
