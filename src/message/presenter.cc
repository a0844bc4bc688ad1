/*
 * Turns a judgement into rows of the session window and queued log lines, changing neither the
 * judgement nor the message. ShowBlock stops at the point the judgement reached and, when it shows
 * the whole block, leaves the result line open without ending it. ShowOutcome and ShowOutputName
 * print on from the cursor, so calling them out of order would put their text on the wrong row.
 * The WriteTo study is separate from these steps and returns the number from which numbering
 * starts.
 */
#include "message/presenter.h"

#include <string_view>
#include <utility>
#include <vector>

#include "core/number_text.h"
#include "message/stored_message.h"

namespace zephanor::message {

namespace {

using screen::OutputPort;

constexpr int kFieldColumn = 50;

// A text shorter than n comes back whole, so callers need not check the length first.
std::string_view First(std::string_view text, std::size_t n) { return text.substr(0, n); }

// The rule across the session window: 70 of the box-drawing byte.
constexpr std::string_view kRule =
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
// A miscounted escape in the rule stops the build here.
static_assert(kRule.size() == 70);

void Rule(OutputPort& port) {
  port.Print(screen::kLightBlue, kRule);
  port.EndLine();
}

// The date field's date and its time of day.
std::string_view DateShown(std::string_view date) { return First(date, 9); }
// The time starts at offset 11, so "01 Jan 90  12:34:56" gives "12:34:56". The length test is
// needed because substr throws when the start lies past the end; a date of 11 bytes or fewer gives
// an empty time.
std::string_view TimeShown(std::string_view date) {
  return date.size() > 11 ? date.substr(11, 9) : std::string_view();
}

// The labels are the program's own text and go out through Print. The fields come from the message
// and go through PrintMessageText with its character set, so a new field should take the same way.
void ShowHeader(OutputPort& port, const MessageRecord& msg) {
  Rule(port);
  const screen::CodePage charset = msg.MsgCharset;
  const std::string_view date = FieldText(msg.MsgDate());
  port.Print(screen::kWhite, "From: ");
  port.PrintMessageText(screen::kLightCyan, FieldText(msg.MsgFrom()), charset);
  port.ToColumn(kFieldColumn);
  port.Print(screen::kWhite, "Date: ");
  port.PrintMessageText(screen::kLightCyan, DateShown(date), charset);
  port.EndLine();
  port.Print(screen::kWhite, "To  : ");
  port.PrintMessageText(screen::kLightCyan, FieldText(msg.MsgTo()), charset);
  port.ToColumn(kFieldColumn);
  port.Print(screen::kWhite, "Time: ");
  port.PrintMessageText(screen::kLightCyan, TimeShown(date), charset);
  port.EndLine();
  port.Print(screen::kWhite, "Subj: ");
  port.PrintMessageText(screen::kLightCyan, First(FieldText(msg.MsgSubject()), 61), charset);
  port.EndLine();
  Rule(port);
}

void ShowScanLines(OutputPort& port, const Judgement& j) {
  const screen::CodePage charset = j.msg.MsgCharset;
  // Kludge and AREA lines are stored as an index, so the record must still hold the entries it had
  // when scanned. A tagged line's entry is empty by now, which is why its text comes from the copy
  // in the scan.
  for (const ShownLine& line : j.scan.shown) {
    switch (line.kind) {
      case ShownLine::Kind::Tagged:
        port.Print(screen::kLightRed, "TAGGED: \"");
        port.PrintMessageText(screen::kLightRed, First(line.removed, 50), charset);
        port.Print("\"");
        break;
      case ShownLine::Kind::Kludge:
        port.PrintMessageText(screen::kLightGrey, First(j.msg.MsgLines[line.index], 69), charset);
        break;
      case ShownLine::Kind::Area:
        port.PrintMessageText(screen::kYellow, First(j.msg.MsgLines[line.index], 67), charset);
        break;
    }
    port.EndLine();
  }
}

// A total behind its label.
void ShowCount(OutputPort& port, std::string_view label, int n) {
  port.Bullet(screen::kLightBlue);
  if (n == 0) {
    port.PrintPieces(screen::kLightCyan, {label, " None!"});
  } else {
    port.PrintPieces(screen::kLightCyan, {label, screen::NumberText::Signed(n)});
  }
  port.EndLine();
}

void ShowTotals(OutputPort& port, const config::Settings& settings, const KludgeScan& scan) {
  ShowCount(port, " Total Kludgelines in Message:", scan.kludgeCount);
  if (!settings.RemoveList.empty()) {
    ShowCount(port, " Total Lines Tagged for Removal:", scan.taggedCount);
  }
  port.Bullet(screen::kLightBlue);
  // The row is not ended here, because ShowOutcome prints the result behind this label.
  port.Print(screen::kLightCyan, " Result:");
}

// The InTransit bit; true when it ended the block.
bool ShowInTransit(OutputPort& port, bool set) {
  port.Bullet(screen::kLightBlue);
  port.PrintPieces(screen::kLightCyan,
                   {" InTransit Bit Status: ", config::kBoolNames[set ? 1 : 0]});
  port.EndLine();
  // A clear bit costs one row and the block goes on to the totals. A set bit replaces the totals
  // with a label of its own, again left open for the outcome.
  if (!set) return false;
  port.EmptyLine();
  port.Bullet(screen::kLightBlue);
  port.Print(screen::kLightCyan, " Processing Result:");
  return true;
}

std::string InWritingLine(const std::string& fileName) {
  return "{" + fileName + "} still being written, left for next run";
}

std::string FormattedLine(const config::Settings& settings, const Judgement& j,
                          const std::string& fileName) {
  std::string line;
  // Room for the whole line at once: the fixed pieces take 24 bytes and a " (TRUNCATED)" note 12,
  // together within the 40.
  line.reserve(40 + fileName.size() + j.replyAddress.size() + j.output.name.size());
  line.append("Formatted: {").append(fileName).append("}").append(j.TruncNote());
  line.append(" {From:").append(j.replyAddress).append("}");
  if (settings.WriteTo.Active()) line.append(" (").append(j.output.name).append(")");
  return line;
}

std::string SkippedLine(const std::string& fileName, const std::string& toName,
                        const std::string& reason) {
  return "{" + fileName + "}: {To:" + toName + "}" + reason;
}

void ShowBlockOf(OutputPort& port, const config::Settings& settings, const Judgement& j,
                 const std::string& fileName, int linesToCheck, console::LogQueue& log) {
  port.Bullet(screen::kLightBlue);
  port.PrintPieces(screen::kLightCyan,
                   {" Opening Netmail: {", fileName, "} (", screen::NumberText::Bare(linesToCheck),
                    " Lines to Check)..."});
  // Returns with the opening line still open and the log line queued without asking LogLevel.
  if (j.inWriting) {
    port.Print(screen::kYellow, " Still being written, left for next run");
    log.QueueReportLine(InWritingLine(fileName), console::LogKind::Message);
    return;
  }
  // Without a header there are no fields to show, and the outcome lands on the opening line, which
  // has not been ended yet.
  if (!j.headerRead) return;
  port.EndLine();
  ShowHeader(port, j.msg);
  if (j.defaultLines) {
    port.SetColour(screen::kLightRed);
    port.EmptyLine();
    port.Print("** Using default of 10 LinesToCheck **");
    port.EndLine();
    port.EmptyLine();
  }
  if (!j.scanned) return;
  ShowScanLines(port, j);
  Rule(port);
  // Three cases: no value shows no status row, false shows the row and goes on to the totals, and
  // true ends the block here.
  if (j.inTransit && ShowInTransit(port, *j.inTransit)) return;
  ShowTotals(port, settings, j.scan);
}

}  // namespace

void ShowBlock(const MessageShown& shown, console::Io& io) {
  ShowBlockOf(io.port, shown.settings, shown.judgement, shown.fileName, shown.linesToCheck, io.log);
}

void ShowOutcome(const MessageShown& shown, console::Io& io) {
  const Judgement& j = shown.judgement;
  io.port.SetColour(screen::kLightCyan);
  if (j.Formatted()) {
    // Built from the judgement before anything is printed and moved into the queue at the end, so
    // it must not be used after that call.
    std::string logged = FormattedLine(shown.settings, j, shown.fileName);
    if (j.scan.taggedCount != 0) io.port.Print(j.TruncNote());
    io.port.Print(" From {");
    io.port.PrintMessageText(screen::kLightCyan, j.replyAddress, j.msg.MsgCharset);
    io.port.Print("}, (Saved)");
    io.log.QueueReportLine(std::move(logged), console::LogKind::Message);
    return;
  }
  // A message without a verdict, such as one still in writing, gets no result text and no log
  // line.
  if (j.outcome == Outcome::kPending) return;
  // The name and the reason are worked out once and used for both the screen and the log, which
  // keeps the two texts alike.
  const std::string toName = ToNameShown(j.msg.MsgTo());
  const std::string reason = ReasonText(j.outcome, j.replyAddress);
  io.port.Print(" {To:");
  io.port.PrintMessageText(screen::kLightCyan, toName, j.msg.MsgCharset);
  io.port.PrintPieces({"}", reason});
  if (shown.settings.LogLevel.LogsSkipped()) {
    io.log.QueueReportLine(SkippedLine(shown.fileName, toName, reason), console::LogKind::Message);
  }
}

void ShowOutputName(const MessageShown& shown, OutputPort& port) {
  // Skipped messages and those saved in place return with the result line still open; this
  // function does not end it for them.
  if (!shown.judgement.Formatted() || !shown.settings.WriteTo.Active()) return;
  port.PrintPieces({" (", shown.judgement.output.name, ")"});
  port.EndLine();
}

std::int64_t FindHighestWriteTo(const dosfs::Directory& writeTo, console::Io& io) {
  // Queued before the study starts, so the log entry is there even if the study throws.
  io.log.QueueReportLine("WriteTo path being examined for HIGHEST NETMAIL...");
  io.port.Bullet(screen::kLightBlue);
  io.port.Print(screen::kLightCyan, " Studying WriteTo Directory for HIGHEST Netmail...");
  // The line just logged leaves the run in the report routine.
  const std::vector<std::string> names =
      core::AtPlace({core::Routine::QueueReportLine, core::Handler::Generic},
                    [&] { return StudyWriteTo(writeTo); });
  const std::int64_t highest = HighestNumber(names);
  // The screen goes by whether there are names, the log below by whether the highest number is
  // under 1. NOTES.MSG alone gives "Found #0!" here and the "NO netmail" text in the log.
  io.port.Print(names.empty() ? std::string("Using #1!") : "Found #" + core::Bare(highest) + "!");
  io.port.EndLine();
  io.log.QueueReportLine(
      highest < 1
          ? std::string("WriteTo path contains NO netmail: Using NORMAL naming conventions")
          : "WriteTo path contains HIGH MSG #" + core::Bare(highest) + ": Increment Mode On!");
  // With no numbered names this is 0, and the search for a free number then begins at 1.
  return highest;
}

}  // namespace zephanor::message
