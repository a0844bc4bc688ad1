#pragma once
// The judgement of a message that has kludge lines: whether it must be left
// alone, and where its Internet reply address is.

#include <string>
#include <string_view>

#include "config/settings.h"
#include "core/failure.h"
#include "message/disposition.h"
#include "message/message_record.h"

namespace zephanor::message {

struct Verdict {
  Outcome outcome = Outcome::kNothingMatched;
  std::string replyAddress;  // for kFormatted and kInvalidAddress
  // Where the tests stood at the end, from the place they started at.
  core::ErrorPlace place;
};

// Both passes over the scan window (entries 1 to ScanCount - 1, removed ones
// passed over in the first); the place is where the scan left the error
// model.
Verdict JudgeKludges(const config::Settings& settings, const MessageRecord& msg,
                     core::ErrorPlace place);
// True when the upper-cased line begins with a NOFORMAT.CTL entry.
bool IsNoFormat(const config::Settings& settings, std::string_view line);
// kOwnAddress or kOwnAka when originId names the primary address or an AKA,
// followed by a blank or "@"; kPending when it names neither.
Outcome CheckOwnAddress(const config::Settings& settings, std::string_view originId);
// The address behind the marker on the line: after the marker and the one
// character that follows it, up to the first control byte (below 0x20, or
// 0x7F), without leading and trailing blanks.
std::string TakeReplyAddress(std::string_view line, std::string_view marker);

}  // namespace zephanor::message
