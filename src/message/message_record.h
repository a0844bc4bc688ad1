#pragma once
// A stored message as read: its header fields, its lines and, while it is
// being read, the open file and the read position in it.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/directory.h"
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
  int ScanCount = 0;
  bool MsgFullyRead = false;
  int WriteLast = 0;

  // The file as it was read: what it must still be when it is replaced or
  // removed.
  platform::FileIdentity Identity;

  // The open file: its bytes and the read position in them.
  std::string FileBytes;
  std::size_t ReadPos = 0;
  bool FileOpen = false;
};

}  // namespace zephanor::message
