#pragma once
// The report routine: the run's log entries queued in memory (the "LOG QUE"),
// whole and in order, until the run writes them to its sinks.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/log_entry.h"
#include "platform/clock.h"
#include "screen/output_port.h"

namespace zephanor::console {

class LogQueue {
 public:
  // The time stamps come from the clock.
  explicit LogQueue(const platform::Clock& clock = platform::SystemClock()) : clock_(clock) {}

  // Logging on with an empty queue: the session header comes next.
  void Start();
  // Logging off and the queue emptied: nothing more of the run reaches the
  // log.
  void SwitchOff();
  bool LoggingOn() const { return loggingOn_; }

  // Queues the text as an entry of the kind, with the time (none for the
  // run's very first line). Does nothing while logging is off. The DOS path
  // the text names, if any, is given apart for the sinks that name host
  // paths.
  void QueueReportLine(std::string text, LogKind kind = LogKind::Session,
                       const std::string& namedPath = {});
  // From now on an entry that names a DOS path gets its hostText, the path
  // in it replaced by what hostPathOf gives for it. Without it, no path is
  // looked up on disk.
  void NameHostPaths(std::function<std::string(const std::string&)> hostPathOf) {
    hostPathOf_ = std::move(hostPathOf);
  }
  // How many lines were offered, with logging on or off: each is a call of
  // the report routine, which a failure after it is located in.
  std::uint64_t Offered() const { return offered_; }
  // True once the entries fill 500 lines of the log file: the run writes
  // the queue then.
  bool Full() const { return fileLines_ >= kFull; }
  bool Empty() const { return queue_.empty(); }
  // Hands over the entries queued and empties the queue. After a full queue
  // even the first entry carries the time.
  std::vector<LogEntry> Take();

  // The lines of the log file at which the queue is full.
  static constexpr std::size_t kFull = 500;

 private:
  const platform::Clock& clock_;
  std::function<std::string(const std::string&)> hostPathOf_;
  std::vector<LogEntry> queue_;
  std::size_t fileLines_ = 0;  // the log file's lines the entries take
  bool loggingOn_ = false;
  bool filled_ = false;  // the queue was full once
  std::uint64_t offered_ = 0;
};

// Shows the text as a line of its own behind a bullet of the given colour,
// in light cyan, and queues the same text for the log (naming the DOS path,
// if any, as QueueReportLine does).
void ShowAndLog(screen::OutputPort& port, LogQueue& log, int bulletColour, const std::string& text,
                const std::string& namedPath = {});

// What every part that reports needs: the port and the log queue.
struct Io {
  screen::OutputPort& port;
  LogQueue& log;
};

}  // namespace zephanor::console
