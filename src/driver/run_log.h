#pragma once
// When the run's log is written: the driver queues its own lines, commits
// the staged messages before the queue is written where it fills (the
// 500-line point), and writes it to the log file and every other sink. The
// log never names as formatted a message that is only staged.

#include <string>
#include <vector>

#include "config/settings.h"
#include "console/log_entry.h"
#include "console/log_file.h"
#include "console/report_log.h"
#include "driver/diagnostics.h"
#include "driver/error_model.h"
#include "driver/staging.h"
#include "screen/output_port.h"

namespace zephanor::driver {

class RunLog {
 public:
  RunLog(screen::OutputPort& port, console::LogQueue& queue, console::LogFile& file,
         ErrorModel& errors, Staging& staging, const config::Settings& settings,
         const Diagnostics& diagnostics)
      : port_(port),
        queue_(queue),
        file_(file),
        errors_(errors),
        staging_(staging),
        settings_(settings),
        diagnostics_(diagnostics) {}
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // Queues a line of the run's own and writes the queue where it fills. A
  // text that names a DOS path gives it apart, for the sinks that name host
  // paths.
  void Log(std::string text, console::LogKind kind = console::LogKind::Session,
           const std::string& namedPath = {});
  // Queues a line on the way to the halt, as the halt's kind: where it fills
  // the queue, what the commit cannot do is left as it was.
  void LogBeforeHalt(std::string text);
  // The 500-line point: a full queue is written (shown as dumped), after the
  // commit; without a log file it is only emptied. trap as for the commit.
  void LogPoint(bool trap = true);
  // Writes the queue to the log file, with the lines that say so, and to
  // every other sink, and empties it. A log file that cannot be written
  // switches logging off and throws the failure at the log-file handler's
  // place.
  void WriteLogQueue();
  // Makes the staged messages durable and puts them in place, and logs what
  // that did: before the log is written, at the end of the loop (so a run
  // that keeps no log flushes once a pass), at the end and at a halt. With
  // trap, a failure that is not one message's own is thrown at the write
  // routine's place, for the generic handler; without (at the halt itself,
  // or on the way to it) what is left stays as it was.
  void CommitMessages(bool trap = true);
  // Another place that keeps the log (a system log): every write of the
  // queue goes to it too, whether or not a log file is kept. It reports no
  // failure; it must outlive the run. A sink that names host paths has
  // them looked up for the entries that name a path.
  void AddSink(console::LogSink& sink);
  bool LoggingOn() const { return queue_.LoggingOn(); }

 private:
  void WriteToOtherSinks(const std::vector<console::LogEntry>& batch);

  screen::OutputPort& port_;
  console::LogQueue& queue_;
  console::LogFile& file_;
  ErrorModel& errors_;
  Staging& staging_;
  const config::Settings& settings_;
  const Diagnostics& diagnostics_;
  std::vector<console::LogSink*> otherSinks_;
  bool committing_ = false;
};

}  // namespace zephanor::driver
