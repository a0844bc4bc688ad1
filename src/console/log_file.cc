#include "console/log_file.h"

#include "core/text.h"

namespace zephanor::console {

namespace {

constexpr std::size_t kEntryLength = 79;
constexpr std::size_t kTimeLength = 10;  // "HH:MM:SS" and two blanks
// The kept text carries on from this position in the continuation line.
constexpr std::size_t kContinueFrom = 69;

std::string TimeColumn(std::string_view time) {
  return time.empty() ? std::string() : std::string(time) + "  ";
}

// A long line is continued only from the queue's third line on.
bool MayContinue(std::size_t position) { return position > 2; }

// The length of the text in caret notation: every control byte takes two.
std::size_t CaretLength(std::string_view text) {
  std::size_t length = text.size();
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) ++length;
  }
  return length;
}

}  // namespace

std::size_t FileLineCount(std::string_view time, std::string_view text, std::size_t position) {
  const std::size_t length = TimeColumn(time).size() + CaretLength(text);
  return length > kEntryLength && MayContinue(position) ? 2 : 1;
}

std::vector<std::string> FileLines(const LogEntry& entry) {
  // A control byte of a message or a setting never reaches the file raw: a
  // CR or LF would start a forged entry. The cut counts the caret pairs.
  const std::string shown = core::CaretNotation(entry.text);
  const std::string line = TimeColumn(entry.time) + shown;
  std::vector<std::string> lines{line.substr(0, kEntryLength)};
  if (line.size() > kEntryLength && MayContinue(entry.position)) {
    lines.push_back(line.substr(0, kTimeLength) + shown.substr(kContinueFrom));
  }
  return lines;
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
    const std::optional<char> last = File().directory->LastByte(File().name);
    if (last && *last != '\n') bytes.insert(0, *last == '\r' ? "\n" : "\r\n");
  }
  File().directory->Append(File().name, bytes);
  appended_ = true;
}

std::optional<std::int64_t> LogFile::PurgeLongerThan(std::int64_t limit) {
  if (!Kept() || dryRun_) return std::nullopt;
  platform::FileInDirectory& log = File();
  const std::int64_t length = log.directory->AppendLength(log.name);
  if (length <= limit || length == 0) return std::nullopt;
  log.directory->Delete(log.name);
  return length;
}

platform::FileInDirectory& LogFile::File() {
  if (!file_.directory) file_ = platform::OpenFileDirectory(fileName_);
  return file_;
}

}  // namespace zephanor::console
