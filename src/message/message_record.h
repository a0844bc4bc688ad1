#pragma once
// The message being worked on: its lines as read from the stored message and
// the per-message values of the scan, the judgement and the disposition.

#include <cstddef>
#include <string>
#include <vector>

#include "message/outcome.h"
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

  Outcome ResultCode = Outcome::kPending;
  int KludgeCount = 0;
  bool EchoSeen = false;
  int TaggedCount = 0;
  std::string TruncNote;
  bool WrittenFlag = false;
  std::string OriginId;
  std::string ReplyAddress;
  std::string OutDir, OutName;

  // The file as it was read (what it must still be when it is replaced or
  // removed) and, once formatted, the number of its form in the batch.
  platform::FileIdentity Identity;
  std::size_t StagedId = 0;

  // The open file: its bytes and the read position in them.
  std::string FileBytes;
  std::size_t ReadPos = 0;
  bool FileOpen = false;
};

}  // namespace zephanor::message
