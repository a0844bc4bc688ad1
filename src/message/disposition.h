#pragma once
// What became of a message: the outcomes with their codes and the texts a
// skipped one shows.

#include <string>
#include <string_view>

namespace zephanor::message {

// The outcome of a message: not settled yet, formatted and written, or
// skipped for a reason.
enum class Outcome {
  kPending,
  kFormatted,
  kAlreadyFormatted,
  kOwnAddress,
  kOwnAka,
  kNothingMatched,  // also after a read or write error
  kNoFormat,
  kInTransit,
  kEchoMail,
  kNoKludges,
  kInvalidAddress,
  kGatewayFormatted,
  kEmptyMessage,  // no text at all: a tosser's highwater mark
};

// The code of an outcome (0 pending, 1 formatted, negative skipped) and the
// reason a skipped message shows, with its leading blank; for an invalid
// address the reason follows the address in quotes.
struct OutcomeEntry {
  int code;
  std::string_view reason;
};
OutcomeEntry Describe(Outcome outcome);
inline int Code(Outcome outcome) { return Describe(outcome).code; }

// The reason a skipped message shows ("" for one without).
std::string ReasonText(Outcome outcome, std::string_view replyAddress);

// The To name of a skip line: up to its first NUL, without trailing blanks,
// ".", "!", NUL, CR or LF.
std::string ToNameShown(std::string_view msgTo);

}  // namespace zephanor::message
