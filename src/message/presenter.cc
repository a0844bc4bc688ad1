#include "message/presenter.h"

#include <string_view>
#include <vector>

#include "console/print.h"
#include "core/number_text.h"
#include "message/stored_message.h"

namespace zephanor::message {

namespace {

using console::Bullet;
using console::EmptyLine;
using console::EndLine;
using console::Print;
using console::PrintMessageText;

constexpr int kFieldColumn = 50;

std::string_view First(std::string_view text, std::size_t n) { return text.substr(0, n); }

void Rule() {
  Print(console::kLightBlue, std::string(70, '\xC4'));
  EndLine();
}

std::string_view DateShown(const MessageRecord& msg) { return First(FieldText(msg.MsgDate), 9); }
std::string_view TimeShown(const MessageRecord& msg) {
  std::string_view date = FieldText(msg.MsgDate);
  return date.size() > 11 ? date.substr(11, 9) : std::string_view();
}

void ShowHeader(const MessageRecord& msg) {
  Rule();
  const screen::CodePage charset = msg.MsgCharset;
  Print(console::kWhite, "From: ");
  PrintMessageText(console::kLightCyan, FieldText(msg.MsgFrom), charset);
  console::ToColumn(kFieldColumn);
  Print(console::kWhite, "Date: ");
  PrintMessageText(console::kLightCyan, DateShown(msg), charset);
  EndLine();
  Print(console::kWhite, "To  : ");
  PrintMessageText(console::kLightCyan, FieldText(msg.MsgTo), charset);
  console::ToColumn(kFieldColumn);
  Print(console::kWhite, "Time: ");
  PrintMessageText(console::kLightCyan, TimeShown(msg), charset);
  EndLine();
  Print(console::kWhite, "Subj: ");
  PrintMessageText(console::kLightCyan, First(FieldText(msg.MsgSubject), 61), charset);
  EndLine();
  Rule();
}

void ShowScanLines(const Judgement& j) {
  const screen::CodePage charset = j.msg.MsgCharset;
  for (const ShownLine& line : j.scan.shown) {
    switch (line.kind) {
      case ShownLine::Kind::Tagged:
        Print(console::kLightRed, "TAGGED: \"");
        PrintMessageText(console::kLightRed, First(line.removed, 50), charset);
        Print("\"");
        break;
      case ShownLine::Kind::Kludge:
        PrintMessageText(console::kLightGrey, First(j.msg.MsgLines[line.index], 69), charset);
        break;
      case ShownLine::Kind::Area:
        PrintMessageText(console::kYellow, First(j.msg.MsgLines[line.index], 67), charset);
        break;
    }
    EndLine();
  }
}

std::string CountText(int n) { return n == 0 ? std::string(" None!") : core::Signed(n); }

void ShowTotals(const config::Settings& settings, const KludgeScan& scan) {
  Bullet(console::kLightBlue);
  Print(console::kLightCyan, " Total Kludgelines in Message:" + CountText(scan.kludgeCount));
  EndLine();
  if (!settings.RemoveList.empty()) {
    Bullet(console::kLightBlue);
    Print(console::kLightCyan, " Total Lines Tagged for Removal:" + CountText(scan.taggedCount));
    EndLine();
  }
  Bullet(console::kLightBlue);
  Print(console::kLightCyan, " Result:");
}

// The InTransit bit; true when it ended the block.
bool ShowInTransit(bool set) {
  Bullet(console::kLightBlue);
  Print(console::kLightCyan,
        std::string(" InTransit Bit Status: ") + config::kBoolNames[set ? 1 : 0]);
  EndLine();
  if (!set) return false;
  EmptyLine();
  Bullet(console::kLightBlue);
  Print(console::kLightCyan, " Processing Result:");
  return true;
}

std::string InWritingLine(const std::string& fileName) {
  return "{" + fileName + "} still being written, left for next run";
}

std::string FormattedLine(const config::Settings& settings, const Judgement& j,
                          const std::string& fileName) {
  std::string line =
      "Formatted: {" + fileName + "}" + j.TruncNote() + " {From:" + j.replyAddress + "}";
  if (settings.WriteToActive) line += " (" + j.output.name + ")";
  return line;
}

std::string SkippedLine(const Judgement& j, const std::string& fileName) {
  return "{" + fileName + "}: {To:" + ToNameShown(j.msg.MsgTo) + "}" +
         ReasonText(j.outcome, j.replyAddress);
}

void ShowBlock(const config::Settings& settings, const Judgement& j, const std::string& fileName,
               int linesToCheck, console::LogQueue& log) {
  Bullet(console::kLightBlue);
  Print(console::kLightCyan, " Opening Netmail: {" + fileName + "} (" + core::Bare(linesToCheck) +
                                 " Lines to Check)...");
  if (j.inWriting) {
    Print(console::kYellow, " Still being written, left for next run");
    log.QueueReportLine(InWritingLine(fileName));
    return;
  }
  if (!j.headerRead) return;
  EndLine();
  ShowHeader(j.msg);
  if (j.defaultLines) {
    console::SetColour(console::kLightRed);
    EmptyLine();
    Print("** Using default of 10 LinesToCheck **");
    EndLine();
    EmptyLine();
  }
  if (!j.scanned) return;
  ShowScanLines(j);
  Rule();
  if (j.inTransit && ShowInTransit(*j.inTransit)) return;
  ShowTotals(settings, j.scan);
}

void ShowOutcome(const config::Settings& settings, const Judgement& j, const std::string& fileName,
                 console::LogQueue& log) {
  console::SetColour(console::kLightCyan);
  if (j.Formatted()) {
    const std::string truncNote = j.TruncNote();
    if (j.scan.taggedCount != 0) Print(truncNote);
    Print(" From {");
    PrintMessageText(console::kLightCyan, j.replyAddress, j.msg.MsgCharset);
    Print("}, (Saved)");
    log.QueueReportLine(FormattedLine(settings, j, fileName));
    if (settings.WriteToActive) {
      Print(" (" + j.output.name + ")");
      EndLine();
    }
    return;
  }
  if (j.outcome == Outcome::kPending) return;
  const std::string toName = ToNameShown(j.msg.MsgTo);
  const std::string reason = ReasonText(j.outcome, j.replyAddress);
  Print(" {To:");
  PrintMessageText(console::kLightCyan, toName, j.msg.MsgCharset);
  Print("}" + reason);
  if (settings.LogLevel < 2) log.QueueReportLine(SkippedLine(j, fileName));
}

}  // namespace

void ShowMessage(const MessageShown& shown, console::Io& io) {
  const Judgement& j = shown.judgement;
  ShowBlock(shown.settings, j, shown.fileName, shown.linesToCheck, io.log);
  io.errors.MoveTo(j.place);
  // The message-read handler lets the run go on: the message is skipped,
  // and its lines are all there is to say of a message that was not read.
  if (j.failure) {
    io.errors.Trap(*j.failure);
    return;
  }
  if (shown.notStaged) {
    io.errors.Install(shown.notStaged->handler);
    io.errors.Trap(shown.notStaged->error);
    return;
  }
  ShowOutcome(shown.settings, j, shown.fileName, io.log);
}

std::vector<std::string> LogLines(const config::Settings& settings, const Judgement& j,
                                  const std::string& fileName) {
  if (j.inWriting) return {InWritingLine(fileName)};
  if (j.failure) return {};
  if (j.Formatted()) return {FormattedLine(settings, j, fileName)};
  if (j.outcome != Outcome::kPending && settings.LogLevel < 2) return {SkippedLine(j, fileName)};
  return {};
}

std::int64_t FindHighestWriteTo(const platform::Directory& writeTo, console::Io& io) {
  io.errors.Install(core::Handler::Generic);
  io.log.QueueReportLine("WriteTo path being examined for HIGHEST NETMAIL...");
  Bullet(console::kLightBlue);
  Print(console::kLightCyan, " Studying WriteTo Directory for HIGHEST Netmail...");
  std::vector<std::string> names;
  io.errors.Guard([&] { names = StudyWriteTo(writeTo); });
  const std::int64_t highest = HighestNumber(names);
  Print(names.empty() ? std::string("Using #1!") : "Found #" + core::Bare(highest) + "!");
  EndLine();
  io.log.QueueReportLine(
      highest < 1
          ? std::string("WriteTo path contains NO netmail: Using NORMAL naming conventions")
          : "WriteTo path contains HIGH MSG #" + core::Bare(highest) + ": Increment Mode On!");
  return highest;
}

}  // namespace zephanor::message
