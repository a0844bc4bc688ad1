#pragma once
// The judgement of one message: it is read, its scan window scanned for
// kludges, the reply-address tests run on it and its output name chosen.
// The result is a value — what became of the message and all the session
// window shows of it — with nothing shown, logged or written on the way.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "core/dos_error.h"
#include "core/failure.h"
#include "dosfs/directory.h"
#include "message/disposition.h"
#include "message/kludge_scan.h"
#include "message/message_record.h"
#include "message/numbering.h"

namespace zephanor::message {

// What the judgement of a message looks at besides the message itself.
struct MessageInput {
  const config::Settings& settings;
  dosfs::Directory& netmail;
  const dosfs::Directory* writeTo;  // in WriteTo mode
  const std::string& fileName;      // the listed name, as on the host
  int linesToCheck;                 // the run's scan window
  std::int64_t lastNumber;          // the WriteTo number used last
  std::int64_t now;                 // the wall time, for a message still in writing
  core::ErrorPlace place;           // where the error model stands
};

struct Judgement {
  // The message as read; REPLACEWITHSPACE already applied to its To name.
  MessageRecord msg;
  // The file as it was read: what it must still be when it is replaced or
  // removed.
  platform::FileIdentity identity;
  bool inWriting = false;     // still being written, and not to be left alone: for the next run
  bool headerRead = false;    // its header is shown
  bool defaultLines = false;  // the scan window was below two lines: ten
  int linesToCheck = 0;       // the scan window from this message on
  bool scanned = false;       // its scan window was read and scanned
  KludgeScan scan;
  std::optional<bool> inTransit;  // the InTransit bit, when it is checked
  Outcome outcome = Outcome::kPending;
  std::string replyAddress;
  Output output;  // for kFormatted
  // Where the error model stands after the judgement; a read failure (the
  // failure of the output choice) is handed back to be trapped there.
  core::ErrorPlace place;
  std::optional<core::DosError> failure;

  bool Formatted() const { return outcome == Outcome::kFormatted; }
  // The note of a formatted message that lost lines.
  std::string TruncNote() const { return scan.taggedCount != 0 ? " (TRUNCATED)" : ""; }
};

// Judges the listed message of the netmail directory; the memory of a
// judgement done with (spent) serves it again.
Judgement JudgeMessage(const MessageInput& in, Judgement spent = {});
// The characters of REPLACEWITHSPACE become blanks in the To name, and the
// header that a formatted message carries takes the changed name.
void ReplaceInToName(const config::Settings& settings, MessageRecord& msg);

}  // namespace zephanor::message
