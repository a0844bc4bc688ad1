#pragma once
// The stored message (*.MSG) as read into the message record, and the bytes
// of the formatted message written back: the 190-byte header, then text
// lines ending in CR (or CR LF).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dosfs/directory.h"
#include "message/message_record.h"
#include "platform/clock.h"

namespace zephanor::message {

// How long after its last change a message without its terminating NUL is
// taken for one a tosser is still writing.
inline constexpr std::int64_t kWritingWindow = std::int64_t{5} * 1000000000;  // nanoseconds

// True when the text (the bytes behind the header) holds its terminating
// NUL; a tosser writes it last.
bool Terminated(std::string_view bytes);
// True when the message lacks its terminating NUL and its file changed less
// than kWritingWindow before (or after: a clock a little ahead) the time now.
bool StillInWriting(const dosfs::MessageFile& file, std::int64_t now);

// Reads one stored message into its record, a part at a time: the header
// and first line, the scan window, the rest. It holds the file's bytes and
// the read position in them until the message is read whole or put aside.
class MessageReader {
 public:
  explicit MessageReader(MessageRecord& into) : msg_(into) {}
  MessageReader(const MessageReader&) = delete;
  MessageReader& operator=(const MessageReader&) = delete;

  // Reads the message file of the directory (never through a link, not
  // while another process holds a lock on it, at most dosfs::kReadLimit
  // bytes) and loads it (Load). Returns the file's identity as read. Whether
  // the file looks still in writing at the time now (StillInWriting) is
  // known from InWriting() once it is read, even when Load then throws.
  platform::FileIdentity Open(dosfs::Directory& dir, const std::string& name, std::int64_t now);
  // From the bytes of a file already read, which the record keeps: the
  // header is entry 0 (and gives MsgFrom, MsgTo, MsgSubject and MsgDate),
  // the first text line entry 1. A file shorter than the header throws
  // DosError 62 and leaves the record as it was.
  void Load(std::string bytes);
  // Reads the scan window into entries 2 and up and sets ScanCount; the
  // message is read whole when its last line falls in the window. Throws
  // DosError 62 when nothing follows the first line.
  void ReadScanWindow(int linesToCheck);
  // Reads all remaining lines, lets go of the file and sets WriteLast.
  void ReadRest();
  // Reads no more of the file; the lines read stay in the record.
  void Close();

  // True when the file Open() read looks still in writing.
  bool InWriting() const { return inWriting_; }
  // True when the loaded file holds nothing behind its header but NUL and
  // 0x1A bytes: no text at all.
  bool NoText() const;

 private:
  // True when no byte of the file is left to read.
  bool AtEnd() const { return pos_ >= end_; }
  // The text: the record's bytes up to the end of the text.
  std::string_view Text() const;

  MessageRecord& msg_;
  // Where the next line starts in the record's bytes; their end when the
  // file is read.
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool open_ = false;
  bool readWhole_ = false;  // the scan window reached the file's last line
  bool inWriting_ = false;
};

// A header text field as shown or logged: up to its first NUL.
std::string_view FieldText(std::string_view field);

// The closing note kludge, CR LF included.
std::string NoteLine(std::string_view origin, std::string_view date, std::string_view time);
// The note line of the formatted messages, stamped with the primary address
// (origin) and the clock's date and time: made again only when the clock's
// second or the origin changes, as the texts change no faster.
class NoteStamp {
 public:
  std::string_view Line(std::string_view origin, const platform::Clock& clock);

 private:
  bool made_ = false;
  std::int64_t second_ = 0;
  std::string origin_;
  std::string line_;
};
// The whole formatted message: header, address line with its empty line,
// the kept entries 1..writeLast in CR LF, then the note line. The memory of
// a formatted message done with (spent) serves it again.
std::string FormattedBytes(const MessageLines& lines, int writeLast, std::string_view replyAddress,
                           std::string_view noteLine, std::string spent = {});
// The formatted message of the record with its reply address, closed by the
// note line.
std::string FormattedMessage(const MessageRecord& msg, std::string_view replyAddress,
                             std::string_view noteLine, std::string spent = {});

}  // namespace zephanor::message
