#pragma once
// One entry of the run's log as every sink of it receives it, and the seam a
// sink plugs into: the log file is one (LogFile); another place that keeps
// the log is one more class.

#include <cstddef>
#include <string>
#include <vector>

namespace zephanor::console {

// What an entry tells of, for a sink that sorts them (a system log's
// priority).
enum class LogKind {
  Session,       // the run's course: its start, settings, directories
  Message,       // what became of one message
  SessionError,  // an error the session reports, and what it did about it
  Totals,        // the totals and the exit code of a run that ended normally
  Halt,          // the halt: the run stopped on an error or a stop request
};

struct LogEntry {
  LogKind kind = LogKind::Session;
  // The text as it was queued: its bytes as they are (no caret notation) and
  // not cut.
  std::string text;
  // The time it was queued, "HH:MM:SS"; empty for the run's very first line.
  std::string time;
  // Where its first line stands among the lines of the log file the queue
  // holds, from 1: the file continues a long line only from the third on.
  std::size_t position = 1;
  // The same text with the path it names in the host's form (/var/spool/...
  // for C:\VAR\SPOOL\...), for a sink that names host paths; empty when the
  // text names none or no such sink is written.
  std::string hostText = {};
};

// Where written entries go: the log file, and what else keeps the log.
class LogSink {
 public:
  virtual ~LogSink() = default;
  // Takes one write of the queue, oldest entry first. The log file's
  // failure throws core::DosError (it halts the run); another sink takes
  // what it can and reports nothing.
  virtual void Write(const std::vector<LogEntry>& batch) = 0;
  // True for a sink that names paths as the host does, so that the queue
  // gives its entries their hostText.
  virtual bool NamesHostPaths() const { return false; }
};

}  // namespace zephanor::console
