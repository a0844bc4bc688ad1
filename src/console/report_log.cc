#include "console/report_log.h"

#include <algorithm>

#include "core/dos_error.h"
#include "core/text.h"
#include "platform/dosfs.h"

namespace zephanor::console {

namespace {

constexpr std::size_t kEntryLength = 79;
constexpr std::size_t kPrefixLength = 10;
// The kept text carries on from this position in the continuation entry.
constexpr std::size_t kContinueFrom = 69;
constexpr std::size_t kQueueFull = 500;

}  // namespace

void ShowAndLog(screen::OutputPort& port, LogQueue& log, int bulletColour,
                const std::string& text) {
  port.Bullet(bulletColour);
  port.Print(screen::kLightCyan, " " + text);
  port.EndLine();
  log.QueueReportLine(text);
}

void LogQueue::Start() {
  loggingOn_ = true;
  queue_.clear();
}

void LogQueue::SwitchOff() {
  loggingOn_ = false;
  queue_.clear();
}

void LogQueue::QueueReportLine(const std::string& text) {
  errors_.SetRoutine(core::Routine::QueueReportLine);
  if (!loggingOn_) return;
  // The run's first line is the separator, which stands without a time.
  const bool first = !dumped_ && queue_.empty();
  // A control byte of a message or a setting never reaches the file raw: a
  // CR or LF would start a forged entry. The cut counts the caret pairs.
  const std::string shown = core::CaretNotation(text);
  const std::string line = (first ? std::string() : clock_.TimeText() + "  ") + shown;
  const bool continued = Continued(line.size(), queue_.size());
  queue_.push_back(line.substr(0, kEntryLength));
  if (continued) queue_.push_back(line.substr(0, kPrefixLength) + shown.substr(kContinueFrom));

  if (queue_.size() >= kQueueFull) {
    dumped_ = true;
    // Without a log file the queue is only emptied, as at every write.
    if (!FileKept()) {
      queue_.clear();
      return;
    }
    port_.SetColour(screen::kLightBlue);
    port_.EndLine();
    port_.Bullet(screen::kLightBlue);
    port_.Print(screen::kLightCyan, " Dumping LOG QUE, hang on sec...");
    port_.EndLine();
    WriteLogQueue();
  }
}

bool LogQueue::Continued(std::size_t length, std::size_t queued) const {
  // A line among the queue's first two entries is only cut.
  return length > kEntryLength && queued + 1 > 2;
}

bool LogQueue::MayWriteWithin(const std::vector<std::string>& lines, int more) const {
  if (!loggingOn_ || !FileKept() || dryRun_ || (lines.empty() && more <= 0)) return false;
  // A line takes one entry, or two when it is cut: far from the write, that
  // is enough to know.
  const std::size_t most = 2 * (lines.size() + static_cast<std::size_t>(std::max(more, 0)));
  if (queue_.size() + most < kQueueFull) return false;
  // Near it, the lines known are counted as they will be queued, so that
  // only the message whose lines reach the write commits before it.
  const std::size_t prefix = clock_.TimeText().size() + 2;
  std::size_t queued = queue_.size();
  for (const std::string& text : lines) {
    const bool first = !dumped_ && queued == 0;
    const std::size_t length = (first ? 0 : prefix) + core::CaretNotation(text).size();
    queued += Continued(length, queued) ? 2 : 1;
  }
  return queued + 2 * static_cast<std::size_t>(std::max(more, 0)) >= kQueueFull;
}

void LogQueue::WriteLogQueue() {
  errors_.SetRoutine(core::Routine::WriteLogQueue);
  if (!loggingOn_ || queue_.empty()) return;
  if (!FileKept()) {
    queue_.clear();
    return;
  }
  port_.EndLine();
  port_.Bullet(screen::kLightBlue);
  port_.Print(screen::kLightCyan, " Writing LOG QUE for this session...");

  std::string batch;
  for (const std::string& entry : queue_) {
    if (entry.empty()) continue;
    batch += entry;
    batch += "\r\n";
  }
  // The log-file handler covers only this write; restoring the one in force
  // keeps a later failure (a message that cannot be read, say) from being
  // taken for a log-file failure.
  const core::Handler previous = errors_.State().Installed;
  errors_.Install(core::Handler::LogFile);
  try {
    if (!dryRun_) {
      // A log that a killed run left cut mid-entry: this run's first entry
      // starts on a line of its own.
      if (!appended_) {
        const std::optional<char> last = LogFile().directory->LastByte(LogFile().name);
        if (last && *last != '\n') batch.insert(0, *last == '\r' ? "\n" : "\r\n");
      }
      LogFile().directory->Append(LogFile().name, batch);
      appended_ = true;
    }
  } catch (const core::DosError& e) {
    loggingOn_ = false;
    errors_.Trap(e);
  }
  errors_.Install(previous);

  port_.Print(screen::kLightCyan, "Done!");
  port_.EndLine();
  queue_.clear();
}

platform::FileInDirectory& LogQueue::LogFile() {
  if (!file_.directory) file_ = platform::OpenFileDirectory(fileName_);
  return file_;
}

void LogQueue::PurgeLogFile() {
  if (!loggingOn_ || !FileKept() || dryRun_) return;
  errors_.Install(core::Handler::Generic);
  std::int64_t length = 0;
  bool purge = false;
  errors_.Guard([&] {
    platform::FileInDirectory& log = LogFile();
    length = log.directory->AppendLength(log.name);
    purge = length > logSizeBytes_ && length != 0;
    if (purge) log.directory->Delete(log.name);
  });
  if (!purge) return;
  port_.Bullet(screen::kLightBlue);
  port_.Print(screen::kLightCyan, " Purging");
  port_.PrintNumber(length);
  port_.Print("byte log file (Exceeded limit)...");
  port_.EndLine();
  port_.EmptyLine();
  QueueReportLine("LOG BYTE COUNT EXCEEDED, LOG RESTARTED!");
}

}  // namespace zephanor::console
