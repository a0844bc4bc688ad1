#include "message/disposition.h"

#include "core/program.h"
#include "message/stored_message.h"

namespace zephanor::message {

// The program's name stands in one of the texts.
static_assert(core::kProgName == "ZEPHANOR");

namespace {

std::string_view Reason(Outcome outcome) {
  // No default: a new outcome without its text does not compile clean.
  switch (outcome) {
    case Outcome::kPending:
    case Outcome::kFormatted:
      return "";
    case Outcome::kAlreadyFormatted:
      return " Already Formatted by ZEPHANOR, (Skipped)";
    case Outcome::kOwnAddress:
      return " Address Match, Outbound, (Skipped)";
    case Outcome::kOwnAka:
      return " AKA Match, Outbound, (Skipped)";
    case Outcome::kNothingMatched:
      return " No Kludges Matched, (Skipped)";
    case Outcome::kNoFormat:
      return " Refused by NOFORMAT.CTL, (Skipped)";
    case Outcome::kInTransit:
      return " InTransit Message, (Skipped)";
    case Outcome::kEchoMail:
      return " Echo Mail Message, (Skipped)";
    case Outcome::kNoKludges:
      return " No KLUDGES, Not FTSC compliant, (Skipped)";
    case Outcome::kInvalidAddress:
      return "\", Invalid Address, (Skipped)";
    case Outcome::kGatewayFormatted:
      return " Gateway Formatted by QORM, (Skipped)";
    case Outcome::kEmptyMessage:
      return " Empty Message, (Skipped)";
  }
  return "";
}

}  // namespace

std::string ReasonText(Outcome outcome, std::string_view replyAddress) {
  const std::string reason(Reason(outcome));
  if (outcome == Outcome::kInvalidAddress) return " \"" + std::string(replyAddress) + reason;
  return reason;
}

std::string ToNameShown(std::string_view msgTo) {
  std::string_view name = FieldText(msgTo);
  const auto kept = name.find_last_not_of(std::string_view(" .!\0\r\n", 6));
  return std::string(kept == std::string_view::npos ? std::string_view()
                                                    : name.substr(0, kept + 1));
}

}  // namespace zephanor::message
