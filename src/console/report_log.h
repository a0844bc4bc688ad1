#pragma once
// The report routine: time-stamped log lines queued in memory (the "LOG QUE")
// and appended to the log file in batches; and the log size purge.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error_model.h"
#include "dosfs/dosfs.h"
#include "platform/clock.h"

namespace zephanor::console {

inline constexpr const char* kNoLogFile = "(Deactivated)";

class LogQueue {
 public:
  // Failures of the log file go to the errors' log-file handler; the time
  // stamps come from the clock.
  explicit LogQueue(core::ErrorModel& errors,
                    const platform::Clock& clock = platform::SystemClock())
      : errors_(errors), clock_(clock) {}

  // Logging on with an empty queue: the session header comes next.
  void Start();
  // Logging off and the queue emptied: nothing more of the run reaches the
  // log file.
  void SwitchOff();
  bool LoggingOn() const { return loggingOn_; }

  const std::string& FileName() const { return fileName_; }
  void SetFileName(std::string name) {
    fileName_ = std::move(name);
    file_ = {};
  }
  // True when a log file is kept: the name is not "(Deactivated)".
  bool FileKept() const { return fileName_ != kNoLogFile; }
  // The length above which PurgeLogFile deletes the log file.
  void SetPurgeLimit(std::int64_t bytes) { logSizeBytes_ = bytes; }
  // A dry run shows every line but writes, measures and deletes no log file.
  void SetDryRun(bool dry) { dryRun_ = dry; }

  // Queues the text with its time prefix (none for the run's very first
  // line) as LogEntries cuts it, continued from the queue's third entry on;
  // writes the queue when it holds 500 lines. Does nothing while logging is
  // off.
  void QueueReportLine(const std::string& text);
  // True when queuing these lines now, and `more` lines of any length after
  // them, could fill the queue and so write it to the log file: what they
  // follow must be on disk by then.
  bool MayWriteWithin(const std::vector<std::string>& lines, int more = 0) const;
  // Appends the pending lines to the log file (CR LF each, empty ones
  // skipped; the run's first write begins with a line end when the file
  // does not end with one) and empties the queue. A failure switches logging off and goes
  // to the log-file handler, which halts the run.
  void WriteLogQueue();
  // Deletes the log file when it is longer than the purge limit.
  void PurgeLogFile();

  // The pending entries, oldest first.
  const std::vector<std::string>& Entries() const { return queue_; }
  bool Dumped() const { return dumped_; }

 private:
  core::ErrorModel& errors_;
  const platform::Clock& clock_;
  std::vector<std::string> queue_;
  bool dumped_ = false;
  // Whether a line of that length, queued behind `queued` entries, takes a
  // continuation entry.
  bool Continued(std::size_t length, std::size_t queued) const;
  bool loggingOn_ = false;
  // The log's directory, opened at its first write or measure and kept.
  platform::FileInDirectory& LogFile();

  std::string fileName_ = kNoLogFile;
  platform::FileInDirectory file_;
  std::int64_t logSizeBytes_ = 0;
  bool dryRun_ = false;
  bool appended_ = false;  // this run has written to the log file
};

// The entries one logged text takes: the prefix (the time column, or
// nothing) and the text with its control bytes in caret notation
// (core::CaretNotation), cut at 79 characters. With mayContinue, what the cut
// left follows in one continuation entry of at most 79 characters: twelve
// blanks, so that it cannot be taken for an entry, then the text, ending in
// "..." where some did not fit. No cut splits a caret pair.
std::vector<std::string> LogEntries(std::string_view prefix, std::string_view text,
                                    bool mayContinue);

// Shows the text as a line of its own behind a bullet of the given colour,
// in light cyan, and queues the same text for the log.
void ShowAndLog(LogQueue& log, int bulletColour, const std::string& text);

// What every part that reports needs: the log queue and the error model.
struct Io {
  LogQueue& log;
  core::ErrorModel& errors;
};

}  // namespace zephanor::console
