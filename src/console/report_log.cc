/*
 * Turns each reported text into an entry stamped with its time and log-file position, keeps a
 * running count of file lines, and holds the entries until Take hands them over.
 */
#include "console/report_log.h"

#include <utility>

#include "console/log_file.h"

namespace zephanor::console {

void ShowAndLog(screen::OutputPort& port, LogQueue& log, int bulletColour, const std::string& text,
                const std::string& namedPath) {
  port.Bullet(bulletColour);
  port.Print(screen::kLightCyan, " " + text);
  port.EndLine();
  log.QueueReportLine(text, LogKind::Session, namedPath);
}

void LogQueue::Start() {
  loggingOn_ = true;
  queue_.clear();
  fileLines_ = 0;
}

void LogQueue::SwitchOff() {
  loggingOn_ = false;
  queue_.clear();
  fileLines_ = 0;
}

void LogQueue::QueueReportLine(std::string text, LogKind kind, const std::string& namedPath) {
  ++offered_;
  if (!loggingOn_) return;
  // The run's first line is the separator, which stands without a time.
  const bool first = !filled_ && queue_.empty();
  LogEntry entry{kind, std::move(text), first ? std::string() : clock_.TimeText(), fileLines_ + 1};
  // Measured on the entry, since text was moved into it; a long entry at position 3 takes two
  // lines, so the next stands at 5.
  fileLines_ += FileLineCount(entry.time, entry.text, entry.position);
  if (hostPathOf_ && !namedPath.empty()) {
    // A path the text lacks is never looked up; only its first occurrence is replaced.
    if (const std::size_t at = entry.text.find(namedPath); at != std::string::npos) {
      entry.hostText = entry.text;
      entry.hostText.replace(at, namedPath.size(), hostPathOf_(namedPath));
    }
  }
  queue_.push_back(std::move(entry));
}

std::vector<LogEntry> LogQueue::Take() {
  // Must come before the reset, because Full() reads fileLines_.
  if (Full()) filled_ = true;
  fileLines_ = 0;
  return std::exchange(queue_, {});
}

}  // namespace zephanor::console
