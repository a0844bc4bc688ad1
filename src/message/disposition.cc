/*
 * Maps each outcome of a message to its code and skip text, and prepares the To name for a skip
 * line. Describe holds the one table, and ReasonText builds on it, adding the reply address where
 * the text needs it. No state is kept, and the reasons in the table are views of string literals,
 * so they stay valid after the call.
 */
#include "message/disposition.h"

#include "core/program.h"
#include "message/stored_message.h"

namespace zephanor::message {

// The program's name stands in one of the texts.
static_assert(core::kProgName == "ZEPHANOR");

OutcomeEntry Describe(Outcome outcome) {
  // No default: a new outcome without its code and text does not compile
  // clean.
  switch (outcome) {
    case Outcome::kPending:
      return {0, ""};
    case Outcome::kFormatted:
      return {1, ""};
    case Outcome::kAlreadyFormatted:
      return {-1, " Already Formatted by ZEPHANOR, (Skipped)"};
    case Outcome::kOwnAddress:
      return {-3, " Address Match, Outbound, (Skipped)"};
    case Outcome::kOwnAka:
      return {-4, " AKA Match, Outbound, (Skipped)"};
    case Outcome::kNothingMatched:
      return {-5, " No Kludges Matched, (Skipped)"};
    case Outcome::kNoFormat:
      return {-10, " Refused by NOFORMAT.CTL, (Skipped)"};
    case Outcome::kInTransit:
      return {-11, " InTransit Message, (Skipped)"};
    case Outcome::kEchoMail:
      return {-12, " Echo Mail Message, (Skipped)"};
    case Outcome::kNoKludges:
      return {-13, " No KLUDGES, Not FTSC compliant, (Skipped)"};
    // The text starts with the closing quote; ReasonText puts the blank, the opening quote and the
    // address before it. Address "a" gives ' "a", Invalid Address, (Skipped)'.
    case Outcome::kInvalidAddress:
      return {-14, "\", Invalid Address, (Skipped)"};
    case Outcome::kGatewayFormatted:
      return {-15, " Gateway Formatted by QORM, (Skipped)"};
    case Outcome::kEmptyMessage:
      return {-16, " Empty Message, (Skipped)"};
  }
  // Reached only by a value that is none of the enumerators; it reads like kPending.
  return {0, ""};
}

std::string ReasonText(Outcome outcome, std::string_view replyAddress) {
  const std::string reason(Describe(outcome).reason);
  if (outcome == Outcome::kInvalidAddress) return " \"" + std::string(replyAddress) + reason;
  return reason;
}

std::string ToNameShown(std::string_view msgTo) {
  std::string_view name = FieldText(msgTo);
  // The length 6 is needed because the set holds a NUL: taken as a plain C string it would end
  // there and lose CR and LF. "Sysop!. " becomes "Sysop".
  const auto kept = name.find_last_not_of(std::string_view(" .!\0\r\n", 6));
  return std::string(kept == std::string_view::npos ? std::string_view()
                                                    : name.substr(0, kept + 1));
}

}  // namespace zephanor::message
