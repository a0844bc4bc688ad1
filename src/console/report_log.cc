#include "console/report_log.h"

#include <algorithm>

#include "console/print.h"
#include "core/dos_error.h"
#include "core/text.h"
#include "dosfs/dosfs.h"

namespace zephanor::console {

namespace {

constexpr std::size_t kEntryLength = 79;
constexpr std::size_t kQueueFull = 500;
// A continuation leaves the time column and its two blanks empty and is
// indented past them: every entry starts with a time, the run's separator
// with blanks and "=", so no text a sender chose can pass for either.
constexpr std::string_view kContinuationStart = "            ";
// Ends a continuation whose text did not fit.
constexpr std::string_view kDropped = "...";

// Appends the caret notation of text's bytes from `at`, as many whole bytes
// as keep the entry within `width`, so that no cut splits a caret pair;
// returns the first byte left out.
std::size_t Fill(std::string& entry, std::string_view text, std::size_t at, std::size_t width) {
  for (; at < text.size(); ++at) {
    const std::string shown = core::CaretNotation(text.substr(at, 1));
    if (entry.size() + shown.size() > width) break;
    entry += shown;
  }
  return at;
}

}  // namespace

std::vector<std::string> LogEntries(std::string_view prefix, std::string_view text,
                                    bool mayContinue) {
  std::vector<std::string> entries(1, std::string(prefix));
  std::size_t at = Fill(entries[0], text, 0, kEntryLength);
  if (at == text.size() || !mayContinue) return entries;
  std::string& continuation = entries.emplace_back(kContinuationStart);
  const bool fits =
      continuation.size() + core::CaretNotation(text.substr(at)).size() <= kEntryLength;
  at = Fill(continuation, text, at, kEntryLength - (fits ? 0 : kDropped.size()));
  if (at < text.size()) continuation += kDropped;
  return entries;
}

void ShowAndLog(LogQueue& log, int bulletColour, const std::string& text) {
  Bullet(bulletColour);
  Print(kLightCyan, " " + text);
  EndLine();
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
  // CR or LF would start a forged entry.
  const std::string prefix = first ? std::string() : clock_.TimeText() + "  ";
  for (std::string& entry : LogEntries(prefix, text, queue_.size() + 1 > 2)) {
    queue_.push_back(std::move(entry));
  }

  if (queue_.size() >= kQueueFull) {
    dumped_ = true;
    // Without a log file the queue is only emptied, as at every write.
    if (!FileKept()) {
      queue_.clear();
      return;
    }
    SetColour(kLightBlue);
    EndLine();
    Bullet(kLightBlue);
    Print(kLightCyan, " Dumping LOG QUE, hang on sec...");
    EndLine();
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
  EndLine();
  Bullet(kLightBlue);
  Print(kLightCyan, " Writing LOG QUE for this session...");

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

  Print(kLightCyan, "Done!");
  EndLine();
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
  Bullet(kLightBlue);
  Print(kLightCyan, " Purging");
  PrintNumber(length);
  Print("byte log file (Exceeded limit)...");
  EndLine();
  EmptyLine();
  QueueReportLine("LOG BYTE COUNT EXCEEDED, LOG RESTARTED!");
}

}  // namespace zephanor::console
