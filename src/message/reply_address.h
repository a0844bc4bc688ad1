#pragma once
// The judgement of a message that has kludge lines: whether it must be left
// alone, and where its Internet reply address is; and the formatting of the
// message with that address.

#include <string>
#include <string_view>

#include "message/message_work.h"

namespace zephanor::message {

// Both passes over the scan window; leaves ResultCode set. Read and write
// failures of the formatting throw DosError.
void JudgeKludges(MessageWork& w);
// True when the upper-cased line begins with a NOFORMAT.CTL entry.
bool IsNoFormat(MessageWork& w, std::string_view line);
// True (and ResultCode kOwnAddress or kOwnAka) when originId names the primary address or
// an AKA, followed by a blank or "@".
bool CheckOwnAddress(MessageWork& w, std::string_view originId);
// The address behind the marker on the line: after the marker and the one
// character that follows it, up to the first control byte (below 0x20, or
// 0x7F), without leading and trailing blanks.
std::string TakeReplyAddress(std::string_view line, std::string_view marker);
// Takes the address behind the marker from entry lineIndex and, when it is
// usable, writes the formatted message (ResultCode kFormatted).
void FormatMessage(MessageWork& w, std::string_view marker, int lineIndex);

}  // namespace zephanor::message
