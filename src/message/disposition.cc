#include "message/disposition.h"

#include "console/print.h"
#include "core/program.h"
#include "message/stored_message.h"

namespace zephanor::message {

std::string ToNameShown(std::string_view msgTo) {
  std::string_view name = FieldText(msgTo);
  const auto kept = name.find_last_not_of(std::string_view(" .!\0\r\n", 6));
  return std::string(kept == std::string_view::npos ? std::string_view()
                                                    : name.substr(0, kept + 1));
}

void ReportFormatted(const MessageWork& w) {
  const MessageRecord& msg = w.msg;
  std::string line = "Formatted: {" + w.fileName + "}" + msg.TruncNote + " {From:" +
                     msg.ReplyAddress + "}";
  if (w.settings.WriteToActive) line += " (" + msg.OutName + ")";
  w.io.log.QueueReportLine(line);
}

void ReportInWriting(const MessageWork& w) {
  console::Print(console::kYellow, " Still being written, left for next run");
  w.io.log.QueueReportLine("{" + w.fileName + "} still being written, left for next run");
}

void ShowOutcome(const MessageWork& w) {
  const MessageRecord& msg = w.msg;
  console::SetColour(console::kLightCyan);
  if (msg.ResultCode == Outcome::kFormatted) {
    if (msg.TaggedCount != 0) console::Print(msg.TruncNote);
    console::Print(" From {");
    console::PrintMessageText(console::kLightCyan, msg.ReplyAddress, msg.MsgCharset);
    console::Print("}, (Saved)");
    ReportFormatted(w);
    if (w.settings.WriteToActive) {
      console::Print(" (" + msg.OutName + ")");
      console::EndLine();
    }
    return;
  }
  if (msg.ResultCode == Outcome::kPending) return;
  const std::string toName = ToNameShown(msg.MsgTo);
  const std::string reason = ReasonText(msg.ResultCode, msg.ReplyAddress);
  console::Print(" {To:");
  console::PrintMessageText(console::kLightCyan, toName, msg.MsgCharset);
  console::Print("}" + reason);
  if (w.settings.LogLevel < 2) {
    w.io.log.QueueReportLine("{" + w.fileName + "}: {To:" + toName + "}" + reason);
  }
}

}  // namespace zephanor::message
