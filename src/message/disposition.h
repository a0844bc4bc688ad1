#pragma once
// What became of a message: the outcomes and the texts a skipped one shows.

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

// The reason a skipped message shows, with its leading blank ("" for one
// without); for an invalid address it follows the address in quotes.
std::string ReasonText(Outcome outcome, std::string_view replyAddress);

// The To name of a skip line: up to its first NUL, without trailing blanks,
// ".", "!", NUL, CR or LF.
std::string ToNameShown(std::string_view msgTo);

}  // namespace zephanor::message
