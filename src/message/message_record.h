#pragma once
// A stored message as read: its header fields and its lines. The file it is
// read from, and the position in it, are the reader's (stored_message.h).

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screen/code_page.h"

namespace zephanor::message {

inline constexpr int kHeaderSize = 190;
// The most entries the scan window reads.
inline constexpr int kMaxTextLines = 8002;
inline constexpr const char* kQormAddrKludge = "@QORMADDR ";

// The entries of a message: entry 0 the header, 1.. the text lines, each a
// stretch of the bytes it holds (the file's bytes as read, so a line costs
// no copy). An entry is an offset and a length, not a pointer, so a copy or
// a move of the record keeps its entries right.
class MessageLines {
 public:
  // One entry, empty: a message not read.
  MessageLines() : entries_(1) {}
  // Entries of these texts, each copied behind the bytes held.
  MessageLines(std::initializer_list<std::string_view> texts);

  std::string_view operator[](std::size_t i) const {
    const Entry& e = entries_[i];
    return std::string_view(bytes_.data() + e.offset, e.length);
  }
  std::size_t size() const { return entries_.size(); }

  // The bytes a message was read from, without an entry yet; the capacity
  // for entries is kept.
  void Hold(std::string bytes);
  const std::string& Bytes() const { return bytes_; }
  // One empty entry again; the bytes stay, to be read over (Release).
  void Clear() { entries_.assign(1, Entry{}); }
  // Clears, and gives up the bytes to read the next message over them.
  std::string Release();
  // Appends an entry of the bytes held at offset.
  void AppendHeld(std::size_t offset, std::size_t length) { entries_.push_back({offset, length}); }
  // Appends an entry of a copy of the text, behind the bytes held.
  void Append(std::string_view text);
  // Empties entry i: a removed line, left out of the formatted message.
  void Remove(std::size_t i) { entries_[i].length = 0; }
  // The bytes of entry i, to be changed where they stand.
  std::span<char> Edit(std::size_t i);

 private:
  struct Entry {
    std::size_t offset = 0;
    std::size_t length = 0;
  };
  std::string bytes_;
  std::vector<Entry> entries_;
};

struct MessageRecord {
  MessageLines MsgLines;
  // The header's text fields, all their bytes (FieldText ends one at its
  // NUL); empty while no header is read.
  std::string_view MsgFrom() const { return HeaderField(0, 36); }
  std::string_view MsgTo() const { return HeaderField(36, 36); }
  std::string_view MsgSubject() const { return HeaderField(72, 72); }
  std::string_view MsgDate() const { return HeaderField(144, 20); }
  // The table its header fields and lines are shown in: the character set
  // its CHRS kludge names, else the screen's code page.
  screen::CodePage MsgCharset = screen::CodePage::Screen;
  // The number of entries when the scan window was read, and the last entry
  // a formatted message carries.
  int ScanCount = 0;
  int WriteLast = 0;

 private:
  std::string_view HeaderField(std::size_t at, std::size_t length) const {
    const std::string_view header = MsgLines[0];
    return header.size() < static_cast<std::size_t>(kHeaderSize) ? std::string_view()
                                                                 : header.substr(at, length);
  }
};

}  // namespace zephanor::message
