#include "message/stored_message.h"

#include <algorithm>
#include <utility>

#include "core/program.h"
#include "core/dos_error.h"

namespace zephanor::message {

namespace {

constexpr char kCr = '\x0D';
constexpr char kLf = '\x0A';
constexpr char kEof = '\x1A';

struct TextLine {
  std::string text;
  bool last = false;  // nothing of the file follows it
};

// What may stand behind the end of a text: its NUL and the padding of a file
// written in blocks.
constexpr std::string_view kTrailing("\x1A\0", 2);

// 0x1A ends the text only where nothing but 0x1A and NUL bytes follow it;
// elsewhere it is a byte of its line (the code page's arrow, UUE or binary
// lines), and the header's binary fields may hold it too.
std::size_t TextEnd(std::string_view bytes) {
  const std::size_t last = bytes.find_last_not_of(kTrailing);
  const std::size_t tail =
      last == std::string_view::npos || last < static_cast<std::size_t>(kHeaderSize)
          ? static_cast<std::size_t>(kHeaderSize)
          : last + 1;
  return std::min(bytes.size(), bytes.find(kEof, tail));
}

bool AtEnd(const MessageRecord& msg) { return msg.ReadPos >= msg.FileBytes.size(); }

// One line from the read position. The bytes behind the last CR are the
// final segment; it ends at its first NUL (the terminator of a stored
// message), and what stands before that NUL is a real last line.
TextLine ReadLine(MessageRecord& msg) {
  const std::string& bytes = msg.FileBytes;
  const std::size_t start = msg.ReadPos;
  const std::size_t cr = bytes.find(kCr, start);
  if (cr == std::string::npos) {
    msg.ReadPos = bytes.size();
    std::string segment = bytes.substr(start);
    segment.resize(std::min(segment.size(), segment.find('\0')));
    return {std::move(segment), true};
  }
  msg.ReadPos = cr + 1;
  if (msg.ReadPos < bytes.size() && bytes[msg.ReadPos] == kLf) ++msg.ReadPos;
  return {bytes.substr(start, cr - start), AtEnd(msg)};
}

// The scan window never holds more than the original program's memory did.
bool Full(const MessageRecord& msg) {
  return msg.MsgLines.size() > static_cast<std::size_t>(kMaxTextLines);
}

void Store(MessageRecord& msg, std::string line) {
  if (!line.empty()) msg.MsgLines.push_back(std::move(line));
}

}  // namespace

bool OpenMessage(MessageRecord& msg, platform::Directory& dir, const std::string& name,
                 std::int64_t now) {
  platform::MessageFile file = dir.ReadMessage(name);
  if (StillInWriting(file, now)) return false;
  LoadMessage(msg, std::move(file.bytes));
  msg.Identity = file.identity;
  return true;
}

bool Terminated(std::string_view bytes) {
  return bytes.size() > static_cast<std::size_t>(kHeaderSize) &&
         bytes.find('\0', kHeaderSize) != std::string_view::npos;
}

bool StillInWriting(const platform::MessageFile& file, std::int64_t now) {
  if (Terminated(file.bytes)) return false;
  const std::int64_t since = now - file.identity.modified;
  return since < kWritingWindow && since > -kWritingWindow;
}

void LoadMessage(MessageRecord& msg, std::string bytes) {
  if (bytes.size() < static_cast<std::size_t>(kHeaderSize)) {
    throw core::DosError(core::dos::kInputPastEnd, "shorter than a message header");
  }
  bytes.resize(TextEnd(bytes));
  msg.FileBytes = std::move(bytes);
  msg.ReadPos = kHeaderSize;
  msg.FileOpen = true;
  const std::string header = msg.FileBytes.substr(0, kHeaderSize);
  msg.MsgFrom = header.substr(0, 36);
  msg.MsgTo = header.substr(36, 36);
  msg.MsgSubject = header.substr(72, 72);
  msg.MsgDate = header.substr(144, 20);
  msg.MsgLines.assign(1, header);
  msg.MsgLines.push_back(ReadLine(msg).text);  // entry 1 is kept even when empty
}

void ReadScanWindow(MessageRecord& msg, int linesToCheck) {
  if (AtEnd(msg)) throw core::DosError(core::dos::kInputPastEnd, "nothing after the first line");
  for (;;) {
    TextLine line = ReadLine(msg);
    Store(msg, std::move(line.text));
    if (line.last) {
      msg.MsgFullyRead = true;
      CloseMessage(msg);
      break;
    }
    if (Full(msg) || linesToCheck <= static_cast<int>(msg.MsgLines.size())) break;
  }
  msg.ScanCount = static_cast<int>(msg.MsgLines.size());
}

void ReadRest(MessageRecord& msg) {
  if (msg.MsgFullyRead) {
    msg.WriteLast = msg.ScanCount;
    return;
  }
  // Every line is kept, however many there are.
  while (!AtEnd(msg)) {
    TextLine line = ReadLine(msg);
    Store(msg, std::move(line.text));
    if (line.last) break;
  }
  CloseMessage(msg);
  msg.WriteLast = static_cast<int>(msg.MsgLines.size()) - 1;
}

void CloseMessage(MessageRecord& msg) {
  msg.FileOpen = false;
  msg.FileBytes.clear();
  msg.FileBytes.shrink_to_fit();
  msg.ReadPos = 0;
}

std::string_view FieldText(std::string_view field) { return field.substr(0, field.find('\0')); }

std::string NoteLine(std::string_view origin, std::string_view date, std::string_view time) {
  std::string note = "\x01NOTE: ";
  note += core::kProgName;
  note += " [";
  note += core::kVersionStr;
  note += "] via ";
  note += origin;
  note += ", ";
  note += date;
  note += " at ";
  note += time;
  note += " LOC\r\n";
  return note;
}

std::string FormattedBytes(const std::vector<std::string>& lines, int writeLast,
                           std::string_view replyAddress, std::string_view noteLine) {
  std::string out = lines.empty() ? std::string() : lines[0];
  out += kQormAddrKludge;
  out += replyAddress;
  out += "\r\r\n";
  for (int i = 1; i <= writeLast && i < static_cast<int>(lines.size()); ++i) {
    if (lines[i].empty()) continue;
    out += lines[i];
    out += "\r\n";
  }
  out += noteLine;
  return out;
}

std::string FormattedMessage(const MessageRecord& msg, std::string_view origin,
                             const platform::Clock& clock) {
  const std::string note = NoteLine(origin, clock.DateText(), clock.TimeText());
  return FormattedBytes(msg.MsgLines, msg.WriteLast, msg.ReplyAddress, note);
}

}  // namespace zephanor::message
