#pragma once
// One run of the program, from start-up to the exit code. The run owns every
// record — settings, session, semaphore, error model, log queue and file,
// the WriteTo numbering, the mail directories and the commit batch — and
// keeps the order of its sections; the units of its work (the command line,
// the work on one message, the log's writing, the error handlers and the way
// out) each take the records they touch. What it tells goes to the port it
// is given. It is the only place a failure is handled: the parts below hand
// theirs up with their place, and the handlers show their lines, log them
// and end the run or let it go on.

#include <cstdint>
#include <string>
#include <vector>

#include "config/overrides.h"
#include "config/settings.h"
#include "console/log_file.h"
#include "console/report_log.h"
#include "core/exit_code.h"
#include "dosfs/directory.h"
#include "dosfs/dosfs.h"
#include "driver/command_line.h"
#include "driver/diagnostics.h"
#include "driver/error_handlers.h"
#include "driver/error_model.h"
#include "driver/message_work.h"
#include "driver/run_end.h"
#include "driver/run_log.h"
#include "driver/semaphore.h"
#include "driver/session_state.h"
#include "driver/staging.h"
#include "platform/clock.h"
#include "screen/output_port.h"
#include "store/commit_batch.h"

namespace zephanor::driver {

class Run final {
 public:
  // A run that tells what it does through the port.
  explicit Run(screen::OutputPort& runPort,
               const platform::Clock& runClock = platform::SystemClock())
      : port(runPort), clock(runClock) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // What the long options give the run before it starts: the DOS paths of
  // --config, --netmail and --writeto (empty when not given), the host paths
  // as the sysop wrote them, --dry-run, and the options as given (for the
  // log's command line).
  struct LongOptions {
    std::string cfgPath, netmailPath, writeToPath;
    std::vector<std::string> asWritten;
    bool dryRun = false;
    std::vector<std::string> given;
  };
  void TakeLongOptions(const LongOptions& options);
  // Another place that keeps the log (a system log), beside the log file;
  // it must outlive the run.
  void AddLogSink(console::LogSink& sink) { runLog.AddSink(sink); }

  // Runs one whole session for the command tail and returns the exit code.
  // A failure with error trapping off is named in UntrappedText() and ends
  // it as halted.
  core::ExitCode Execute(const std::string& commandTail);
  const std::string& UntrappedText() const { return untrapped_; }
  // For a run that halted, found a semaphore or ended without doing its job:
  // the one line for standard error, "<path as on disk>: <cause>" (without
  // the program's name); empty otherwise.
  const std::string& Diagnostic() const { return diagnostics.Cause(); }
  // Lines for standard error besides that one cause, in the same form:
  // what the sysop must mend though the run went on (a semaphore left).
  const std::vector<std::string>& Warnings() const { return diagnostics.Warnings(); }

  // --- The sections, in their order (2 to 5 are the command line's) ---------
  void StartUp();
  void LoadConfiguration();    // 6 to 11
  void CheckSemaphore();       // after the configuration
  void TakeMailDirectories();  // after 14
  void StartSession();         // 18
  void CountMessages();        // 19
  void MessageLoop();          // 20 to 22
  void Totals();               // 22

 private:
  friend struct RunRecords;

  // --- The records of the run ---------------------------------------------
  screen::OutputPort& port;
  const platform::Clock& clock;
  config::Settings settings;
  Session session;
  Semaphore semaphore;
  console::LogQueue log{clock};
  ErrorModel errors{log};
  // The directories the run looks into: those of the configuration, the
  // control files and the semaphore, and those its paths resolve through.
  dosfs::RunDirectories ownDirs;
  console::LogFile logFile{&ownDirs};
  console::Io io{port, log};
  std::int64_t NextMsgNumber = 0;
  Diagnostics diagnostics{ownDirs, session.SysopText, settings.CfgText};
  // The mail directories, held for the run, and the formatted messages not
  // yet made durable and put in place (declared after the directories, which
  // must outlive it).
  config::WorkDirs dirs;
  store::CommitBatch batch;

  // --- The units of its work, each with the records it touches -------------
  Staging staging{batch, settings, session, dirs, NextMsgNumber, errors, diagnostics, clock};
  RunLog runLog{port, log, logFile, errors, staging, settings, diagnostics};
  Handlers handlers{port, runLog, errors, settings, session, logFile, ownDirs, diagnostics};
  CommandLine commandLine{session, settings, port, runLog, log, errors, logFile, clock};
  MessageWork messages{settings, session, dirs,   NextMsgNumber, errors,
                       staging,  io,      runLog, handlers,      clock};
  RunEnd end{port, runLog, errors, session, semaphore, diagnostics, settings, clock};

  // False when the help or version screen ended the run (a clean exit).
  bool RunSections(const std::string& tail);
  // Runs step where the run stands; a DosError it throws goes to the
  // handler in force. False when it failed and the handler let the run go
  // on.
  template <typename Step>
  bool Attempt(Step&& step) {
    try {
      step();
      return true;
    } catch (const core::DosError& e) {
      handlers.Handle(core::Failure{e, errors.Place()});
      return false;
    }
  }
  void DebugPause();
  // Logs and tells the sysop what keeps the pass queue from being read or kept.
  void QueueInTheWay(const core::DosError& e);
  [[noreturn]] void DirectoryHeld(const dosfs::Directory& dir);

  std::string untrapped_;
};

// The seam through which unit tests and fuzz targets set up and read the
// records a step of the run works on, and reach its units; the program
// itself goes through the run's operations only.
struct RunRecords {
  explicit RunRecords(Run& run)
      : settings(run.settings),
        session(run.session),
        semaphore(run.semaphore),
        log(run.log),
        errors(run.errors),
        logFile(run.logFile),
        io(run.io),
        NextMsgNumber(run.NextMsgNumber),
        ownDirs(run.ownDirs),
        dirs(run.dirs),
        batch(run.batch),
        staging(run.staging),
        runLog(run.runLog),
        handlers(run.handlers),
        messages(run.messages),
        end(run.end) {}
  config::Settings& settings;
  Session& session;
  Semaphore& semaphore;
  console::LogQueue& log;
  ErrorModel& errors;
  console::LogFile& logFile;
  console::Io& io;
  std::int64_t& NextMsgNumber;
  dosfs::RunDirectories& ownDirs;
  config::WorkDirs& dirs;
  store::CommitBatch& batch;
  Staging& staging;
  RunLog& runLog;
  Handlers& handlers;
  MessageWork& messages;
  RunEnd& end;
};

}  // namespace zephanor::driver
