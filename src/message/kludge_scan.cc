#include "message/kludge_scan.h"

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "config/text.h"
#include "console/print.h"
#include "driver/error_model.h"
#include "driver/session_state.h"
#include "message/disposition.h"
#include "message/message_record.h"
#include "message/reply_address.h"
#include "message/stored_message.h"
#include "platform/dos_error.h"
#include "platform/screen.h"

namespace zephanor::message {

namespace {

using config::settings;
using console::Bullet;
using console::EmptyLine;
using console::EndLine;
using console::Print;

constexpr int kFieldColumn = 50;
constexpr std::size_t kInTransitByte = 186;
constexpr unsigned char kInTransitMask = 0x20;

std::string_view First(std::string_view text, std::size_t n) { return text.substr(0, n); }

void Rule() {
  Print(console::kLightBlue, std::string(70, '\xC4'));
  EndLine();
}

void ToFieldColumn() {
  auto& screen = platform::TheScreen();
  screen.Locate(screen.CursorRow(), kFieldColumn);
}

std::string_view DateShown() { return First(FieldText(msg.MsgDate), 9); }
std::string_view TimeShown() {
  std::string_view date = FieldText(msg.MsgDate);
  return date.size() > 11 ? date.substr(11, 9) : std::string_view();
}

// The characters of REPLACEWITHSPACE become blanks in the To name, and the
// header that a formatted message carries takes the changed name.
void ReplaceInToName() {
  for (char& c : msg.MsgTo) {
    if (settings.ReplaceWithSpace.find(c) != std::string::npos) c = ' ';
  }
  msg.MsgLines[0].replace(36, 36, msg.MsgTo);
}

void ShowHeader() {
  Rule();
  Print(console::kWhite, "From: ");
  Print(console::kLightCyan, FieldText(msg.MsgFrom));
  ToFieldColumn();
  Print(console::kWhite, "Date: ");
  Print(console::kLightCyan, DateShown());
  EndLine();
  if (settings.ReplaceWithSpaceSeen) ReplaceInToName();
  Print(console::kWhite, "To  : ");
  Print(console::kLightCyan, FieldText(msg.MsgTo));
  ToFieldColumn();
  Print(console::kWhite, "Time: ");
  Print(console::kLightCyan, TimeShown());
  EndLine();
  Print(console::kWhite, "Subj: ");
  Print(console::kLightCyan, First(FieldText(msg.MsgSubject), 61));
  EndLine();
  Rule();
}

// Tags, shows and counts the kludge lines of the scan window.
void ScanLines() {
  msg.KludgeCount = 0;
  msg.EchoSeen = false;
  const int last = std::min(msg.ScanCount, static_cast<int>(msg.MsgLines.size()) - 1);
  for (int i = 1; i <= last; ++i) {
    std::string& line = msg.MsgLines[i];
    char firstByte = line.empty() ? '\0' : line[0];
    if (settings.RemoveCount != 0 && TagForRemoval(i)) {
      Print(console::kLightRed, "TAGGED: \"" + std::string(First(line, 50)) + "\"");
      EndLine();
      line.clear();
      firstByte = '\0';
    }
    if (firstByte == '@' || firstByte == '\x01') {
      Print(console::kLightGrey, First(line, 69));
      EndLine();
      ++msg.KludgeCount;
    }
    if (config::BeginsWith(line, "AREA:")) {
      Print(console::kYellow, First(line, 67));
      EndLine();
      msg.EchoSeen = true;
    }
  }
}

std::string CountText(int n) { return n == 0 ? std::string(" None!") : console::Signed(n); }

void ShowTotals() {
  Bullet(console::kLightBlue);
  Print(console::kLightCyan, " Total Kludgelines in Message:" + CountText(msg.KludgeCount));
  EndLine();
  if (settings.RemoveCount != 0) {
    Bullet(console::kLightBlue);
    Print(console::kLightCyan, " Total Lines Tagged for Removal:" + CountText(msg.TaggedCount));
    EndLine();
  }
  Bullet(console::kLightBlue);
  Print(console::kLightCyan, " Result:");
}

void ScanBody() {
  const std::string& name = driver::CurrentMsgFile();
  Bullet(console::kLightBlue);
  Print(console::kLightCyan, " Opening Netmail: {" + name + "} (" +
                                 console::Bare(settings.LinesToCheck) + " Lines to Check)...");
  msg.ResultCode = 0;
  OpenMessage(settings.NetmailPath + name);
  EndLine();
  ShowHeader();
  if (settings.LinesToCheck < 2) {
    settings.LinesToCheck = 10;
    console::SetColour(console::kLightRed);
    EmptyLine();
    Print("** Using default of 10 LinesToCheck **");
    EndLine();
    EmptyLine();
  }
  ReadScanWindow(settings.LinesToCheck);
  ScanLines();
  Rule();
  if (settings.CheckInTransit && CheckInTransitBit()) return;
  ShowTotals();
  if (msg.EchoSeen) {
    msg.ResultCode = outcome::kEchoMail;
  } else if (msg.KludgeCount == 0) {
    msg.ResultCode = outcome::kNoKludges;
  } else {
    JudgeKludges();
  }
}

}  // namespace

void ScanMessage() {
  driver::InstallHandler(driver::Handler::MessageRead);
  try {
    ScanBody();
  } catch (const platform::DosError& e) {
    // Returns only for the message-read handler; the others halt.
    driver::Trap(e.code());
    msg.WrittenFlag = true;
    msg.ResultCode = outcome::kNothingMatched;
  } catch (const std::bad_alloc&) {
    // A message too big for the memory left is one that cannot be read.
    CloseMessage();
    driver::Trap(platform::dos::kOutOfMemory);
    msg.WrittenFlag = true;
    msg.ResultCode = outcome::kNothingMatched;
  }
  ShowOutcome();
}

bool TagForRemoval(int i) {
  driver::InstallHandler(driver::Handler::Generic);
  const std::string& line = msg.MsgLines[i];
  if (line.empty()) return false;
  const std::string upper = config::UpperCase(line);
  for (int r = 1; r <= settings.RemoveCount; ++r) {
    if (config::BeginsWith(upper, settings.RemoveList[r])) {
      ++msg.TaggedCount;
      msg.TruncNote = " (TRUNCATED)";
      return true;
    }
  }
  return false;
}

bool CheckInTransitBit() {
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
  CloseMessage();
  msg.ResultCode = outcome::kInTransit;
  return true;
}

}  // namespace zephanor::message
