#pragma once
// One run of the program, from start-up to the exit code. The run owns every
// record — settings, session, semaphore, error model, log queue and file,
// the message being worked on and the WriteTo numbering — and hands each part
// the ones it touches; what it tells goes to the port it is given. It is the
// only place a failure is handled: the parts below hand theirs up with their
// place, and the run shows the handler's lines, logs them and ends or goes
// on.

#include <optional>
#include <string>
#include <vector>

#include "config/overrides.h"
#include "config/settings.h"
#include "console/log_file.h"
#include "console/report_log.h"
#include "core/failure.h"
#include "driver/error_model.h"
#include "driver/semaphore.h"
#include "driver/session_state.h"
#include "message/judgement.h"
#include "message/presenter.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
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

  // Runs one whole session for the command tail and returns the exit code
  // (0, 1, 2 or 3). A failure with error trapping off is named in
  // UntrappedText() and gives 2.
  int Execute(const std::string& commandTail);
  const std::string& UntrappedText() const { return untrapped_; }
  // For a run that halted, found a semaphore or ended without doing its job:
  // the one line for standard error, "<path as on disk>: <cause>" (without
  // the program's name); empty otherwise.
  const std::string& Diagnostic() const { return diagnostic_; }
  // Lines for standard error besides that one cause, in the same form:
  // what the sysop must mend though the run went on (a semaphore left).
  const std::vector<std::string>& Warnings() const { return warnings_; }

  // --- The numbered sections (run_sequence.cc, command_line.cc) -----------
  void StartUp();                                     // 1
  bool CheckHelpAndVersion(const std::string& tail);  // 2: true when a screen ended the run
  void StartSessionLog();                             // 3
  void CheckCommandLine();                            // 4
  void FindMainDirectory();                           // 5
  void LoadConfiguration();                           // 6 to 11
  void CheckSemaphore();                              // after the configuration
  void TakeMailDirectories();                         // after 14
  void StartSession();                                // 18
  void CountMessages();                               // 19
  void MessageLoop();                                 // 20 to 22
  void Totals();                                      // 22
  // The current message: judged, its formatted form staged and counted,
  // then presented.
  void ScanMessage();
  // Shows and logs the judged message (opened with that scan window), the
  // log written where it fills: its block; then a failure of its judgement,
  // or its staging's (notStaged), handled where the judgement left the error
  // model, or else its outcome.
  void PresentMessage(const message::Judgement& judged, int linesToCheck,
                      const std::optional<core::Failure>& notStaged);

  // --- The way out (run_end.cc) ----------------------------------------------
  // Both return the exit code; a failure on the way asks for the halt.
  int EndRun();
  int Halt();
  // The lines that tell a dry run from a real one, on the screen at its
  // start and end (main says the same on standard error).
  static constexpr const char* kDryRunStart = "DRY RUN: nothing will be written";
  static constexpr const char* kDryRunEnd = "DRY RUN: nothing was written";
  void DryRunMark(const char* text);
  // Elapsed seconds since the start, as shown at the end (" 3.28").
  std::string ElapsedText() const;

  // --- Group commit (commit.cc) -------------------------------------------
  // Puts the formatted form of the judged message into the batch, to be
  // made durable and placed by a later commit, and counts it. A failure to
  // stage it is handed back, at the place it goes to, to be handled after
  // the message's block.
  std::optional<core::Failure> StageMessage();
  // Makes the staged messages durable and puts them in place: before the
  // log is written, at the end of the loop (so a run that keeps no log
  // flushes once a pass), at the end and at a halt. A failure that is not
  // one message's own halts the run (trap) or, at the halt itself, leaves
  // the rest as it was.
  void CommitMessages(bool trap = true);

  // --- The log (run_end.cc) -------------------------------------------------
  // Queues a line of the run's own and writes the queue where it fills.
  // A text that names a DOS path gives it apart, for the sinks that name
  // host paths.
  void Log(const std::string& text, console::LogKind kind = console::LogKind::Session,
           const std::string& namedPath = {});
  // The 500-line point: a full queue is written (shown as dumped), after the
  // commit, so that the log never names as formatted a message that is only
  // staged; without a log file it is only emptied. trap as for the commit.
  void LogPoint(bool trap = true);
  // Writes the queue to the log file, with the lines that say so, and to
  // every other sink, and empties it; a failure of the file goes to the
  // log-file handler.
  void WriteLogQueue();
  // Another place that keeps the log (a system log): every write of the
  // queue goes to it too, whether or not a log file is kept. It reports no
  // failure; it must outlive the run. A sink that names host paths has
  // them looked up for the entries that name a path.
  void AddLogSink(console::LogSink& sink);

  // --- The error handlers (error_handlers.cc) ------------------------------
  // Records the failure, puts its place in force and runs the handler of
  // that place: returns when the handler lets the run go on (the first
  // place of the configuration, a listing, a message read); the others end
  // the run (EndRequest, HaltRequest), and with error trapping off it stops
  // (UntrappedError).
  void Handle(const core::Failure& failure);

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
  console::LogFile logFile;
  console::Io io{port, log};
  message::Judgement msg;
  std::int64_t NextMsgNumber = 0;
  // The directories of the configuration and the control files.
  platform::RunDirectories ownDirs;
  // The mail directories, held for the run, and the formatted messages not
  // yet made durable and put in place (declared after the directories, which
  // must outlive it).
  config::WorkDirs dirs;
  store::CommitBatch batch;

  // False when the help or version screen ended the run (exit code 0).
  bool RunSections(const std::string& tail);
  // At a safe point: when a stop was requested from outside, logs it and
  // asks for the halt.
  void CheckStop();
  // Runs step where the run stands; a DosError it throws goes to the
  // handler in force. False when it failed and the handler let the run go
  // on.
  template <typename Step>
  bool Attempt(Step&& step) {
    try {
      step();
      return true;
    } catch (const core::DosError& e) {
      Handle(core::Failure{e, errors.Place()});
      return false;
    }
  }

  void DebugPause();
  void DeleteOwnSemaphore();
  // Adds to ErrorCount and logs "ERROR #n {text} IN ROUTINE #r".
  void ReportError();
  // Shows the text as a line of its own behind a bullet of the given
  // colour, in light cyan, and logs it as a session error.
  void ShowAndLog(int bulletColour, const std::string& text, const std::string& namedPath = {});
  [[noreturn]] void ConfigReadingFailed();
  [[noreturn]] void WriteToCreatePrompt();
  [[noreturn]] void VerifyWriteToAndEnd();

  // Keeps the first cause of a run's end: a later failure (the log of a
  // halting run, say) does not hide it.
  void Diagnose(const std::string& text) {
    if (diagnostic_.empty()) diagnostic_ = text;
  }
  void Warn(const std::string& text) { warnings_.push_back(text); }
  // The path a DOS path names on disk, for the sysop's line on standard
  // error; where a directory on the way is missing, the path up to it, its
  // name spelled as the sysop wrote it.
  std::string OnDisk(std::string dosPath) const;
  // A host path whose last name does not exist, that name spelled as the
  // sysop wrote it (command line, environment, configuration file).
  std::string AsWritten(std::string path) const;
  // What the last trapped platform failure named and why: "path: cause".
  std::string FailureText() const;

  // A formatted message shown as saved, waiting for the commit.
  struct Staged {
    std::size_t id;
    std::string fileName;
    std::string outName;
  };
  // Settles what the commit did with each staged message, adding the log
  // lines that say so; true when one needs another commit under a new
  // WriteTo number.
  struct LogLine {
    console::LogKind kind;
    std::string text;
  };
  bool Account(const std::vector<store::Outcome>& outcomes, std::vector<LogLine>& lines);
  // Adds the log lines that say what finishing a journal did, and tells the
  // sysop on standard error of what it did not believe.
  void JournalLines(const store::JournalReport& report, std::vector<LogLine>& lines);
  [[noreturn]] void DirectoryHeld(const platform::Directory& dir);
  void WriteToOtherSinks(const std::vector<console::LogEntry>& batch);
  // Logs and tells the sysop what keeps the pass queue from being read or kept.
  void QueueInTheWay(const core::DosError& e);

  std::string untrapped_;
  std::string diagnostic_;
  std::vector<std::string> warnings_;
  std::string cfgAskedFailure_;
  std::vector<Staged> staged_;
  bool committing_ = false;
  std::vector<console::LogSink*> otherSinks_;
};

// The seam through which unit tests and fuzz targets set up and read the
// records a step of the run works on; the program itself goes through the
// run's operations only.
struct RunRecords {
  explicit RunRecords(Run& run)
      : settings(run.settings),
        session(run.session),
        semaphore(run.semaphore),
        log(run.log),
        errors(run.errors),
        logFile(run.logFile),
        io(run.io),
        msg(run.msg),
        NextMsgNumber(run.NextMsgNumber),
        ownDirs(run.ownDirs),
        dirs(run.dirs),
        batch(run.batch) {}
  config::Settings& settings;
  Session& session;
  Semaphore& semaphore;
  console::LogQueue& log;
  ErrorModel& errors;
  console::LogFile& logFile;
  console::Io& io;
  message::Judgement& msg;
  std::int64_t& NextMsgNumber;
  platform::RunDirectories& ownDirs;
  config::WorkDirs& dirs;
  store::CommitBatch& batch;
};

}  // namespace zephanor::driver
