// The run's log written where it fills, after the commit, and at the end.

#include "driver/run_log.h"

#include <string>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "core/routines.h"

namespace zephanor::driver {

namespace {

// Restores the routine number and handler in force around a commit, which
// may run between the judgement of a message and its showing.
class KeepErrorState {
 public:
  explicit KeepErrorState(ErrorModel& errors)
      : errors_(errors),
        routine_(static_cast<core::Routine>(errors.RoutineNumber())),
        handler_(errors.State().Installed) {}
  ~KeepErrorState() {
    errors_.SetRoutine(routine_);
    errors_.Install(handler_);
  }
  KeepErrorState(const KeepErrorState&) = delete;
  KeepErrorState& operator=(const KeepErrorState&) = delete;

 private:
  ErrorModel& errors_;
  core::Routine routine_;
  core::Handler handler_;
};

}  // namespace

void RunLog::Log(std::string text, console::LogKind kind, const std::string& namedPath) {
  queue_.QueueReportLine(std::move(text), kind, namedPath);
  LogPoint();
}

void RunLog::LogBeforeHalt(std::string text) {
  queue_.QueueReportLine(std::move(text), console::LogKind::Halt);
  LogPoint(false);
}

void RunLog::LogPoint(bool trap) {
  if (!queue_.Full()) return;
  CommitMessages(trap);
  // Without a log file the queue is only emptied, without a word.
  if (!file_.Kept()) {
    WriteToOtherSinks(queue_.Take());
    return;
  }
  port_.SetColour(screen::kLightBlue);
  port_.EndLine();
  port_.Bullet(screen::kLightBlue);
  port_.Print(screen::kLightCyan, " Dumping LOG QUE, hang on sec...");
  port_.EndLine();
  WriteLogQueue();
}

void RunLog::WriteLogQueue() {
  errors_.SetRoutine(core::Routine::WriteLogQueue);
  if (!queue_.LoggingOn() || queue_.Empty()) return;
  if (!file_.Kept()) {
    WriteToOtherSinks(queue_.Take());
    return;
  }
  port_.EndLine();
  port_.Bullet(screen::kLightBlue);
  port_.Print(screen::kLightCyan, " Writing LOG QUE for this session...");
  const std::vector<console::LogEntry> batch = queue_.Take();
  // First, so that a log file that cannot be written loses its batch there
  // only.
  WriteToOtherSinks(batch);
  // The log-file handler covers only this write.
  try {
    file_.Write(batch);
  } catch (const core::DosError& e) {
    queue_.SwitchOff();
    throw core::Failure{e, {core::Routine::WriteLogQueue, core::Handler::LogFile}};
  }
  port_.Print(screen::kLightCyan, "Done!");
  port_.EndLine();
}

void RunLog::CommitMessages(bool trap) {
  // A line the commit logs may fill the queue: the commit that writes it
  // then is this one.
  if (committing_ || !staging_.Pending()) return;
  committing_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{committing_};
  KeepErrorState keep(errors_);
  errors_.SetRoutine(core::Routine::WriteMessage);
  errors_.Install(core::Handler::Generic);
  const Staging::Report report = staging_.Commit();
  // What the commit did is logged once nothing of it is left staged: a line
  // that fills the log queue writes it.
  for (const LogLine& line : report.lines) Log(line.text, line.kind);
  // The failure is the write routine's.
  if (report.failure && trap) {
    throw core::Failure{*report.failure, {core::Routine::WriteMessage, core::Handler::Generic}};
  }
}

void RunLog::AddSink(console::LogSink& sink) {
  if (sink.NamesHostPaths()) {
    queue_.NameHostPaths([&diagnostics = diagnostics_](const std::string& dosPath) {
      return diagnostics.OnDisk(dosPath);
    });
  }
  otherSinks_.push_back(&sink);
}

void RunLog::WriteToOtherSinks(const std::vector<console::LogEntry>& batch) {
  // A dry run keeps no log anywhere.
  if (settings_.DryRun) return;
  for (console::LogSink* sink : otherSinks_) sink->Write(batch);
}

}  // namespace zephanor::driver
