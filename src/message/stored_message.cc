#include "message/stored_message.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/dos_error.h"
#include "core/program.h"

namespace zephanor::message {

namespace {

constexpr char kCr = '\x0D';
constexpr char kLf = '\x0A';
constexpr char kEof = '\x1A';

// A line of the text: where it stands in the bytes, and its length.
struct TextLine {
  std::size_t offset = 0;
  std::size_t length = 0;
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

// One line of the text from pos, which moves behind it. The bytes behind the
// last CR are the final segment; it ends at its first NUL (the terminator of
// a stored message), and what stands before that NUL is a real last line.
TextLine LineAt(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  const auto* cr =
      static_cast<const char*>(std::memchr(text.data() + start, kCr, text.size() - start));
  if (cr == nullptr) {
    pos = text.size();
    const std::size_t nul = text.find('\0', start);
    return {start, (nul == std::string_view::npos ? text.size() : nul) - start, true};
  }
  const auto end = static_cast<std::size_t>(cr - text.data());
  pos = end + 1;
  if (pos < text.size() && text[pos] == kLf) ++pos;
  return {start, end - start, pos >= text.size()};
}

}  // namespace

bool Terminated(std::string_view bytes) {
  // Mostly the NUL is the last byte.
  return bytes.size() > static_cast<std::size_t>(kHeaderSize) &&
         (bytes.back() == '\0' || bytes.find('\0', kHeaderSize) != std::string_view::npos);
}

bool StillInWriting(const dosfs::MessageFile& file, std::int64_t now) {
  const std::int64_t since = now - file.identity.modified;
  return since < kWritingWindow && since > -kWritingWindow && !Terminated(file.bytes);
}

platform::FileIdentity MessageReader::Open(dosfs::Directory& dir, const std::string& name,
                                           std::int64_t now) {
  // Read over the bytes of the message the record held before.
  dosfs::MessageFile file{msg_.MsgLines.Release(), {}};
  dir.ReadMessage(name, file);
  inWriting_ = StillInWriting(file, now);
  Load(std::move(file.bytes));
  return file.identity;
}

void MessageReader::Load(std::string bytes) {
  if (bytes.size() < static_cast<std::size_t>(kHeaderSize)) {
    throw core::DosError(core::dos::kInputPastEnd, "", "shorter than a message header");
  }
  end_ = TextEnd(bytes);
  msg_.MsgLines.Hold(std::move(bytes));
  pos_ = kHeaderSize;
  open_ = true;
  readWhole_ = false;
  msg_.MsgLines.AppendHeld(0, kHeaderSize);
  // Entry 1 is kept even when empty.
  const TextLine first = LineAt(Text(), pos_);
  msg_.MsgLines.AppendHeld(first.offset, first.length);
}

std::string_view MessageReader::Text() const {
  return std::string_view(msg_.MsgLines.Bytes()).substr(0, end_);
}

void MessageReader::ReadScanWindow(int linesToCheck) {
  if (AtEnd()) throw core::DosError(core::dos::kInputPastEnd, "", "nothing after the first line");
  MessageLines& lines = msg_.MsgLines;
  const std::string_view text = Text();
  // The scan window never holds more than the original program's memory did.
  const std::size_t most =
      std::min(static_cast<std::size_t>(std::max(linesToCheck, 0)), std::size_t{kMaxTextLines} + 1);
  std::size_t pos = pos_;
  for (;;) {
    const TextLine line = LineAt(text, pos);
    if (line.length != 0) lines.AppendHeld(line.offset, line.length);
    if (line.last) {
      readWhole_ = true;
      Close();
      break;
    }
    if (lines.size() >= most) {
      pos_ = pos;
      break;
    }
  }
  msg_.ScanCount = static_cast<int>(lines.size());
}

bool MessageReader::NoText() const {
  return open_ && Text().find_first_not_of(kTrailing, kHeaderSize) == std::string_view::npos;
}

void MessageReader::ReadRest() {
  if (readWhole_) {
    msg_.WriteLast = msg_.ScanCount;
    return;
  }
  // Every line is kept, however many there are.
  const std::string_view text = Text();
  MessageLines& lines = msg_.MsgLines;
  for (std::size_t pos = pos_; pos < text.size();) {
    const TextLine line = LineAt(text, pos);
    if (line.length != 0) lines.AppendHeld(line.offset, line.length);
    if (line.last) break;
  }
  Close();
  msg_.WriteLast = static_cast<int>(msg_.MsgLines.size()) - 1;
}

void MessageReader::Close() {
  open_ = false;
  pos_ = 0;
  end_ = 0;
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

std::string_view NoteStamp::Line(std::string_view origin, const platform::Clock& clock) {
  constexpr std::int64_t kSecond = 1000000000;
  const std::int64_t now = clock.WallTime();
  const std::int64_t second = now / kSecond - (now % kSecond < 0 ? 1 : 0);
  if (!made_ || second != second_ || origin != origin_) {
    line_ = NoteLine(origin, clock.DateText(), clock.TimeText());
    origin_ = origin;
    second_ = second;
    made_ = true;
  }
  return line_;
}

std::string FormattedBytes(const MessageLines& lines, int writeLast, std::string_view replyAddress,
                           std::string_view noteLine, std::string spent) {
  const int last = std::min(writeLast, static_cast<int>(lines.size()) - 1);
  const std::string_view header = lines.size() == 0 ? std::string_view() : lines[0];
  constexpr std::string_view kAddressLine(kQormAddrKludge);
  constexpr std::string_view kAddressEnd = "\r\r\n";
  constexpr std::string_view kLineEnd = "\r\n";
  std::size_t size = header.size() + kAddressLine.size() + replyAddress.size() +
                     kAddressEnd.size() + noteLine.size();
  for (int i = 1; i <= last; ++i) {
    if (!lines[i].empty()) size += lines[i].size() + kLineEnd.size();
  }
  // Written over the memory of the message formatted before: only what it
  // must grow by is filled first, and no more than one allocation is made.
  std::string out = std::move(spent);
  out.resize(size);
  char* at = out.data();
  const auto put = [&at](std::string_view part) { at += part.copy(at, part.size()); };
  put(header);
  put(kAddressLine);
  put(replyAddress);
  put(kAddressEnd);
  for (int i = 1; i <= last; ++i) {
    const std::string_view line = lines[i];
    if (line.empty()) continue;
    put(line);
    *at++ = '\r';
    *at++ = '\n';
  }
  put(noteLine);
  return out;
}

std::string FormattedMessage(const MessageRecord& msg, std::string_view replyAddress,
                             std::string_view noteLine, std::string spent) {
  return FormattedBytes(msg.MsgLines, msg.WriteLast, replyAddress, noteLine, std::move(spent));
}

}  // namespace zephanor::message
