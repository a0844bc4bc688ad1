#pragma once
// A stored message as read: its header fields and its lines. The file it is
// read from, and the position in it, are the reader's (stored_message.h).

#include <string>
#include <vector>

#include "screen/code_page.h"

namespace zephanor::message {

inline constexpr int kHeaderSize = 190;
// The most entries the scan window reads.
inline constexpr int kMaxTextLines = 8002;
inline constexpr const char* kQormAddrKludge = "@QORMADDR ";

struct MessageRecord {
  // Entry 0 the header, 1.. the text lines; an empty entry is a removed line.
  std::vector<std::string> MsgLines = std::vector<std::string>(1);
  std::string MsgFrom, MsgTo, MsgSubject, MsgDate;
  // The table its header fields and lines are shown in: the character set
  // its CHRS kludge names, else the screen's code page.
  screen::CodePage MsgCharset = screen::CodePage::Screen;
  // The number of entries when the scan window was read, and the last entry
  // a formatted message carries.
  int ScanCount = 0;
  int WriteLast = 0;
};

}  // namespace zephanor::message
