#include "console/log_file.h"

#include <algorithm>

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

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kTimeGap = "  ";

constexpr bool IsPrintableAscii(char c) { return c >= 0x20 && c < 0x7F; }

// Appends the caret notation of text's bytes from `at` to the line that
// starts at lineStart in out, as many whole bytes as keep the line within
// `width`, so that no cut splits a caret pair; returns the first byte left
// out. Printable ASCII, most of every line, goes a run at a time.
std::size_t Fill(std::string& out, std::size_t lineStart, std::string_view text, std::size_t at,
                 std::size_t width) {
  while (at < text.size()) {
    const std::size_t room = width - (out.size() - lineStart);
    if (core::IsCaretByte(text[at])) {
      if (room < 2) break;
      core::AppendCaret(out, text[at++]);
      continue;
    }
    if (room == 0) break;
    // This byte stands for itself, and so do the printable ones after it.
    const std::string_view rest = text.substr(at + 1, room - 1);
    const auto run =
        1 + static_cast<std::size_t>(std::find_if_not(rest.begin(), rest.end(), IsPrintableAscii) -
                                     rest.begin());
    out.append(text.data() + at, run);
    at += run;
  }
  return at;
}

// A long line is continued only from the queue's third line on.
bool MayContinue(std::size_t position) { return position > 2; }

// The length of the text in caret notation: every control byte takes two.
// Counted in blocks a byte-wide count holds, which the compiler adds up many
// bytes a step.
std::size_t CaretLength(std::string_view text) {
  std::size_t length = text.size();
  while (!text.empty()) {
    const std::string_view block = text.substr(0, 255);
    std::uint8_t carets = 0;
    for (const char c : block) carets += core::IsCaretByte(c) ? 1 : 0;
    length += carets;
    text.remove_prefix(block.size());
  }
  return length;
}

std::size_t TimeColumnLength(std::string_view time) {
  return time.empty() ? 0 : time.size() + kTimeGap.size();
}

// Appends the continuation line of text from `at` to out.
void PutContinuation(std::string& out, std::string_view text, std::size_t at) {
  const std::size_t start = out.size();
  out += kContinuationStart;
  const bool fits = kContinuationStart.size() + CaretLength(text.substr(at)) <= kEntryLength;
  at = Fill(out, start, text, at, kEntryLength - (fits ? 0 : kDropped.size()));
  if (at < text.size()) out += kDropped;
}

}  // namespace

std::size_t FileLineCount(std::string_view time, std::string_view text, std::size_t position) {
  const std::size_t length = TimeColumnLength(time) + CaretLength(text);
  return length > kEntryLength && MayContinue(position) ? 2 : 1;
}

void AppendFileLines(std::string& bytes, const LogEntry& entry) {
  // A control byte of a message or a setting never reaches the file raw: a
  // CR or LF would start a forged entry.
  const std::size_t start = bytes.size();
  if (!entry.time.empty()) {
    bytes += entry.time;
    bytes += kTimeGap;
  }
  const std::size_t at = Fill(bytes, start, entry.text, 0, kEntryLength);
  if (bytes.size() > start) bytes += kLineEnd;
  if (at == entry.text.size() || !MayContinue(entry.position)) return;
  PutContinuation(bytes, entry.text, at);
  bytes += kLineEnd;
}

void LogFile::Write(const std::vector<LogEntry>& batch) {
  if (!Kept() || dryRun_ || batch.empty()) return;
  std::string& bytes = bytes_;
  bytes.clear();
  for (const LogEntry& entry : batch) AppendFileLines(bytes, entry);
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
