#pragma once
// The character set a message names in its CHRS or CHARSET kludge
// ("\x01CHRS: CP866 2"): the table its header fields and lines are drawn
// from on the screen. Nothing else of the message depends on it.

#include <optional>
#include <string_view>

#include "message/message_record.h"
#include "screen/code_page.h"

namespace zephanor::message {

// The table of a FidoNet character set name, in any case: CP437 and IBMPC,
// CP850, CP852, CP865, CP866 and +7_FIDO, LATIN-1. Nothing for any other.
std::optional<screen::CodePage> CharsetNamed(std::string_view name);
// The table a CHRS or CHARSET kludge line names; nothing for any other line
// or an unknown set.
std::optional<screen::CodePage> CharsetOf(std::string_view line);
// The table of the first CHRS or CHARSET kludge line (one that starts with
// 0x01 or "@", as every kludge line) among the text lines (entries 1 and up)
// whose name is one of those; CodePage::Screen when no line names one. The
// level number after the name is not looked at.
screen::CodePage CharsetKludge(const MessageLines& lines);

}  // namespace zephanor::message
