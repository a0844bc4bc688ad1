#include "console/log_file.h"

#include "core/text.h"

namespace zephanor::console {

namespace {

constexpr std::size_t kEntryLength = 79;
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
    if (entry.size() + (core::IsCaretByte(text[at]) ? 2 : 1) > width) break;
    core::AppendCaret(entry, text[at]);
  }
  return at;
}

std::string TimeColumn(std::string_view time) {
  return time.empty() ? std::string() : std::string(time) + "  ";
}

// A long line is continued only from the queue's third line on.
bool MayContinue(std::size_t position) { return position > 2; }

// The length of the text in caret notation: every control byte takes two.
std::size_t CaretLength(std::string_view text) {
  std::size_t length = text.size();
  for (const char c : text) length += core::IsCaretByte(c) ? 1 : 0;
  return length;
}

}  // namespace

std::vector<std::string> LogEntries(std::string_view prefix, std::string_view text,
                                    bool mayContinue) {
  std::vector<std::string> entries(1, std::string(prefix));
  std::size_t at = Fill(entries[0], text, 0, kEntryLength);
  if (at == text.size() || !mayContinue) return entries;
  std::string& continuation = entries.emplace_back(kContinuationStart);
  const bool fits = continuation.size() + CaretLength(text.substr(at)) <= kEntryLength;
  at = Fill(continuation, text, at, kEntryLength - (fits ? 0 : kDropped.size()));
  if (at < text.size()) continuation += kDropped;
  return entries;
}

std::size_t FileLineCount(std::string_view time, std::string_view text, std::size_t position) {
  const std::size_t length = TimeColumn(time).size() + CaretLength(text);
  return length > kEntryLength && MayContinue(position) ? 2 : 1;
}

std::vector<std::string> FileLines(const LogEntry& entry) {
  // A control byte of a message or a setting never reaches the file raw: a
  // CR or LF would start a forged entry.
  return LogEntries(TimeColumn(entry.time), entry.text, MayContinue(entry.position));
}

void LogFile::Write(const std::vector<LogEntry>& batch) {
  if (!Kept() || dryRun_ || batch.empty()) return;
  std::string bytes;
  for (const LogEntry& entry : batch) {
    for (const std::string& line : FileLines(entry)) {
      if (line.empty()) continue;
      bytes += line;
      bytes += "\r\n";
    }
  }
  // A log that a killed run left cut mid-entry: this run's first entry
  // starts on a line of its own.
  if (!appended_) {
    const std::optional<char> last = File().directory.LastByte(File().name);
    if (last && *last != '\n') bytes.insert(0, *last == '\r' ? "\n" : "\r\n");
  }
  File().directory.Append(File().name, bytes);
  appended_ = true;
}

std::optional<std::int64_t> LogFile::PurgeLongerThan(std::int64_t limit) {
  if (!Kept() || dryRun_) return std::nullopt;
  const dosfs::RunDirectories::File& log = File();
  const std::int64_t length = log.directory.AppendLength(log.name);
  if (length <= limit || length == 0) return std::nullopt;
  log.directory.Delete(log.name);
  return length;
}

dosfs::RunDirectories::File& LogFile::File() {
  if (!file_) {
    if (!paths_ && !own_) own_.emplace();
    file_.emplace((paths_ ? *paths_ : *own_).Place(fileName_));
  }
  return *file_;
}

}  // namespace zephanor::console
