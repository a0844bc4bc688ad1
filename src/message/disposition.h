#pragma once
// The end of every message: its outcome shown on the open " Result:" line,
// the matching log line, and the count of formatted messages.

#include <string>
#include <string_view>

#include "message/message_work.h"

namespace zephanor::message {

// Outcome codes of a message: 0 not settled yet, a positive code formatted
// and written, a negative one skipped for a reason.
namespace outcome {
inline constexpr int kFormatted = 1;
inline constexpr int kAlreadyFormatted = -1;
inline constexpr int kOwnAddress = -3;
inline constexpr int kOwnAka = -4;
inline constexpr int kNothingMatched = -5;  // also after a read or write error
inline constexpr int kNoFormat = -10;
inline constexpr int kInTransit = -11;
inline constexpr int kEchoMail = -12;
inline constexpr int kNoKludges = -13;
inline constexpr int kInvalidAddress = -14;
inline constexpr int kGatewayFormatted = -15;
}  // namespace outcome

// The reason a skipped message shows, with its leading blank ("" for a code
// without one).
std::string ReasonText(int code, std::string_view replyAddress);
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
