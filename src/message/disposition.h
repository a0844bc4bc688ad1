#pragma once
// The end of every message: its outcome shown on the open " Result:" line,
// the matching log line, and the count of formatted messages.

#include <string>
#include <string_view>

#include "message/message_work.h"
#include "message/outcome.h"

namespace zephanor::message {

// The To name of a skip line: up to its first NUL, without trailing blanks,
// ".", "!", NUL, CR or LF.
std::string ToNameShown(std::string_view msgTo);

// Continues the open result line with the outcome of the current message and
// logs it (skipped messages only below LOGLEVEL 2).
void ShowOutcome(const MessageWork& w);
// Logs the formatted message.
void ReportFormatted(const MessageWork& w);
// Continues the open "Opening Netmail" line and logs, at every log level,
// that the message looks still in writing and is left for the next run.
void ReportInWriting(const MessageWork& w);

}  // namespace zephanor::message
