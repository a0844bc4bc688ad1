#include "message/kludge_scan.h"

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

#include "console/print.h"
#include "core/number_text.h"
#include "core/text.h"
#include "message/charset_kludge.h"
#include "message/disposition.h"
#include "message/reply_address.h"
#include "message/stored_message.h"
#include "core/dos_error.h"

namespace zephanor::message {

namespace {

using console::Bullet;
using console::EmptyLine;
using console::EndLine;
using console::Print;
using console::PrintMessageText;

constexpr int kFieldColumn = 50;
constexpr int kDefaultLinesToCheck = 10;
constexpr std::size_t kInTransitByte = 186;
constexpr unsigned char kInTransitMask = 0x20;

std::string_view First(std::string_view text, std::size_t n) { return text.substr(0, n); }

void Rule() {
  Print(console::kLightBlue, std::string(70, '\xC4'));
  EndLine();
}

void ToFieldColumn() { console::ToColumn(kFieldColumn); }

std::string_view DateShown(const MessageRecord& msg) { return First(FieldText(msg.MsgDate), 9); }
std::string_view TimeShown(const MessageRecord& msg) {
  std::string_view date = FieldText(msg.MsgDate);
  return date.size() > 11 ? date.substr(11, 9) : std::string_view();
}

// The characters of REPLACEWITHSPACE become blanks in the To name, and the
// header that a formatted message carries takes the changed name.
void ReplaceInToName(const config::Settings& settings, MessageRecord& msg) {
  for (char& c : msg.MsgTo) {
    if (settings.ReplaceWithSpace.find(c) != std::string::npos) c = ' ';
  }
  msg.MsgLines[0].replace(36, 36, msg.MsgTo);
}

void ShowHeader(const config::Settings& settings, MessageRecord& msg) {
  Rule();
  const screen::CodePage charset = msg.MsgCharset;
  Print(console::kWhite, "From: ");
  PrintMessageText(console::kLightCyan, FieldText(msg.MsgFrom), charset);
  ToFieldColumn();
  Print(console::kWhite, "Date: ");
  PrintMessageText(console::kLightCyan, DateShown(msg), charset);
  EndLine();
  if (settings.ReplaceWithSpaceSeen) ReplaceInToName(settings, msg);
  Print(console::kWhite, "To  : ");
  PrintMessageText(console::kLightCyan, FieldText(msg.MsgTo), charset);
  ToFieldColumn();
  Print(console::kWhite, "Time: ");
  PrintMessageText(console::kLightCyan, TimeShown(msg), charset);
  EndLine();
  Print(console::kWhite, "Subj: ");
  PrintMessageText(console::kLightCyan, First(FieldText(msg.MsgSubject), 61), charset);
  EndLine();
  Rule();
}

// Tags, shows and counts the kludge lines of the scan window.
void ScanLines(MessageWork& w) {
  MessageRecord& msg = w.msg;
  msg.KludgeCount = 0;
  msg.EchoSeen = false;
  const int last = std::min(msg.ScanCount, static_cast<int>(msg.MsgLines.size()) - 1);
  for (int i = 1; i <= last; ++i) {
    std::string& line = msg.MsgLines[i];
    char firstByte = line.empty() ? '\0' : line[0];
    if (!w.settings.RemoveList.empty() && TagForRemoval(w, i)) {
      Print(console::kLightRed, "TAGGED: \"");
      PrintMessageText(console::kLightRed, First(line, 50), msg.MsgCharset);
      Print("\"");
      EndLine();
      line.clear();
      firstByte = '\0';
    }
    if (firstByte == '@' || firstByte == '\x01') {
      PrintMessageText(console::kLightGrey, First(line, 69), msg.MsgCharset);
      EndLine();
      ++msg.KludgeCount;
    }
    if (core::BeginsWith(line, "AREA:")) {
      PrintMessageText(console::kYellow, First(line, 67), msg.MsgCharset);
      EndLine();
      msg.EchoSeen = true;
    }
  }
}

std::string CountText(int n) { return n == 0 ? std::string(" None!") : core::Signed(n); }

void ShowTotals(const config::Settings& settings, const MessageRecord& msg) {
  Bullet(console::kLightBlue);
  Print(console::kLightCyan, " Total Kludgelines in Message:" + CountText(msg.KludgeCount));
  EndLine();
  if (!settings.RemoveList.empty()) {
    Bullet(console::kLightBlue);
    Print(console::kLightCyan, " Total Lines Tagged for Removal:" + CountText(msg.TaggedCount));
    EndLine();
  }
  Bullet(console::kLightBlue);
  Print(console::kLightCyan, " Result:");
}

void ScanBody(MessageWork& w) {
  const config::Settings& settings = w.settings;
  MessageRecord& msg = w.msg;
  Bullet(console::kLightBlue);
  Print(console::kLightCyan, " Opening Netmail: {" + w.fileName + "} (" +
                                 core::Bare(w.linesToCheck) + " Lines to Check)...");
  msg.ResultCode = Outcome::kPending;
  // A tosser writes a message without a lock: one still growing is taken
  // whole on a later run.
  if (!OpenMessage(msg, w.netmail, w.fileName, w.clock.WallTime())) {
    ReportInWriting(w);
    return;
  }
  // The header is shown before the scan window is read, so its character set
  // is looked up ahead.
  const int scanLines = w.linesToCheck < 2 ? kDefaultLinesToCheck : w.linesToCheck;
  msg.MsgCharset = CharsetKludge(ScanWindowAhead(msg, scanLines));
  EndLine();
  ShowHeader(settings, msg);
  if (w.linesToCheck < 2) {
    w.linesToCheck = kDefaultLinesToCheck;
    console::SetColour(console::kLightRed);
    EmptyLine();
    Print("** Using default of 10 LinesToCheck **");
    EndLine();
    EmptyLine();
  }
  ReadScanWindow(msg, w.linesToCheck);
  ScanLines(w);
  Rule();
  if (settings.CheckInTransit && CheckInTransitBit(msg)) return;
  ShowTotals(settings, msg);
  if (msg.EchoSeen) {
    msg.ResultCode = Outcome::kEchoMail;
  } else if (msg.KludgeCount == 0) {
    msg.ResultCode = Outcome::kNoKludges;
  } else {
    JudgeKludges(w);
  }
}

}  // namespace

void ScanMessage(MessageWork& w) {
  MessageRecord& msg = w.msg;
  msg = MessageRecord{};
  w.io.errors.Install(core::Handler::MessageRead);
  bool read = false;
  try {
    read = w.io.errors.Guard([&] { ScanBody(w); });
  } catch (const std::bad_alloc&) {
    // A message too big for the memory left is one that cannot be read.
    CloseMessage(msg);
    w.io.errors.Trap(core::dos::kOutOfMemory);
  }
  if (!read) {
    // The message-read handler let the run go on: the message is skipped.
    msg.WrittenFlag = true;
    msg.ResultCode = Outcome::kNothingMatched;
  }
  ShowOutcome(w);
}

bool TagForRemoval(MessageWork& w, int i) {
  MessageRecord& msg = w.msg;
  w.io.errors.Install(core::Handler::Generic);
  const std::string& line = msg.MsgLines[i];
  if (line.empty()) return false;
  const std::string upper = core::UpperCase(line);
  for (const std::string& entry : w.settings.RemoveList) {
    if (core::BeginsWith(upper, entry)) {
      ++msg.TaggedCount;
      msg.TruncNote = " (TRUNCATED)";
      return true;
    }
  }
  return false;
}

bool CheckInTransitBit(MessageRecord& msg) {
  const auto attr = static_cast<unsigned char>(msg.MsgLines[0][kInTransitByte]);
  const bool set = (attr & kInTransitMask) != 0;
  Bullet(console::kLightBlue);
  Print(console::kLightCyan,
        std::string(" InTransit Bit Status: ") + config::kBoolNames[set ? 1 : 0]);
  EndLine();
  if (!set) return false;
  EmptyLine();
  Bullet(console::kLightBlue);
  Print(console::kLightCyan, " Processing Result:");
  CloseMessage(msg);
  msg.ResultCode = Outcome::kInTransit;
  return true;
}

}  // namespace zephanor::message
