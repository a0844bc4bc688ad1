#pragma once
// The report routine: time-stamped log lines queued in memory (the "LOG QUE")
// and appended to the log file in batches; and the log size purge.

#include <cstdint>
#include <string>
#include <vector>

namespace zephanor::console {

struct LogState {
  std::string ReportLine;  // the caller's text for QueueReportLine
  std::vector<std::string> LogQueue = std::vector<std::string>(503);  // 1..LogQueueCount
  int LogQueueCount = 0;
  bool LogQueueDumped = false;
  bool LoggingOn = false;
  std::string LogFileName = "(Deactivated)";
  std::int64_t LogSizeBytes = 0;
};

extern LogState logState;

// True when a log file is kept: the name is not "(Deactivated)".
bool LogFileKept();

// Queues ReportLine with its time prefix (none for the run's very first line),
// cut at 79 characters with one continuation entry; writes the queue when it
// holds 500 lines. Does nothing while LoggingOn is false.
void QueueReportLine();
// Convenience: ReportLine = text, then QueueReportLine().
void QueueReportLine(const std::string& text);
// Appends the pending lines to the log file (CR LF each, empty ones skipped)
// and empties the queue. A failure goes to the log-file error handler, which
// halts the run.
void WriteLogQueue();
// Deletes the log file when it is longer than LogSizeBytes.
void PurgeLogFile();

}  // namespace zephanor::console
