#include "message/disposition.h"

#include "config/settings.h"
#include "console/print.h"
#include "console/report_log.h"
#include "driver/session_state.h"
#include "message/message_record.h"
#include "message/stored_message.h"

namespace zephanor::message {

std::string ReasonText(int code, std::string_view replyAddress) {
  switch (code) {
    case outcome::kAlreadyFormatted:
      return " Already Formatted by " + std::string(driver::kProgName) + ", (Skipped)";
    case outcome::kOwnAddress:
      return " Address Match, Outbound, (Skipped)";
    case outcome::kOwnAka:
      return " AKA Match, Outbound, (Skipped)";
    case outcome::kNothingMatched:
      return " No Kludges Matched, (Skipped)";
    case outcome::kNoFormat:
      return " Refused by NOFORMAT.CTL, (Skipped)";
    case outcome::kInTransit:
      return " InTransit Message, (Skipped)";
    case outcome::kEchoMail:
      return " Echo Mail Message, (Skipped)";
    case outcome::kNoKludges:
      return " No KLUDGES, Not FTSC compliant, (Skipped)";
    case outcome::kInvalidAddress:
      return " \"" + std::string(replyAddress) + "\", Invalid Address, (Skipped)";
    case outcome::kGatewayFormatted:
      return " Gateway Formatted by QORM, (Skipped)";
    default:
      return "";
  }
}

std::string ToNameShown(std::string_view msgTo) {
  std::string_view name = FieldText(msgTo);
  const auto kept = name.find_last_not_of(std::string_view(" .!\0\r\n", 6));
  return std::string(kept == std::string_view::npos ? std::string_view()
                                                    : name.substr(0, kept + 1));
}

void ReportFormatted() {
  std::string line = "Formatted: {" + driver::CurrentMsgFile() + "}" + msg.TruncNote +
                     " {From:" + msg.ReplyAddress + "}";
  if (config::settings.WriteToActive) line += " (" + msg.OutName + ")";
  console::QueueReportLine(line);
  driver::session.FormattedCount += 1;
}

void ShowOutcome() {
  console::SetColour(console::kLightCyan);
  if (msg.ResultCode > 0) {
    if (msg.TaggedCount != 0) console::Print(msg.TruncNote);
    console::Print(" From {" + msg.ReplyAddress + "}, (Saved)");
    ReportFormatted();
    if (config::settings.WriteToActive) {
      console::Print(" (" + msg.OutName + ")");
      console::EndLine();
    }
    return;
  }
  if (msg.ResultCode == 0) return;
  const std::string outcomeText =
      " {To:" + ToNameShown(msg.MsgTo) + "}" + ReasonText(msg.ResultCode, msg.ReplyAddress);
  console::Print(outcomeText);
  if (config::settings.LogLevel < 2) {
    console::QueueReportLine("{" + driver::CurrentMsgFile() + "}:" + outcomeText);
  }
}

}  // namespace zephanor::message
