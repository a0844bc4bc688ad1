#include "message/reply_address.h"

#include <algorithm>

#include "config/settings.h"
#include "config/text.h"
#include "driver/error_model.h"
#include "driver/session_state.h"
#include "message/disposition.h"
#include "message/message_record.h"
#include "message/numbering.h"
#include "message/stored_message.h"

namespace zephanor::message {

namespace {

using config::BeginsWith;
using config::Contains;
using config::settings;

constexpr std::string_view kOriginKeywords[] = {"\x01MSGID:", "\x01MSGID",
                                                "\x01ORIGID:", "\x01ORIGID"};
constexpr std::size_t kMinAddress = 2;
constexpr std::size_t kMaxAddress = 80;

// The text of line behind the first occurrence of key (in upper case) and
// the one character that follows it.
std::string_view RestAfter(std::string_view line, std::string_view upper, std::string_view key) {
  const std::size_t from = upper.find(key) + key.size() + 1;
  return from >= line.size() ? std::string_view() : line.substr(from);
}

bool ContainsFollowed(std::string_view text, const std::string& address) {
  return Contains(text, address + " ") || Contains(text, address + "@");
}

// The first-pass tests of one line; true when they settled the message.
bool JudgeLine(int i) {
  const std::string& line = msg.MsgLines[i];
  const std::string upper = config::UpperCase(line);
  if (settings.NoFormatCount != 0 && IsNoFormat(line)) {
    msg.ResultCode = outcome::kNoFormat;
    return true;
  }
  if (Contains(upper, config::UpperCase(kQormAddrKludge))) {
    msg.ResultCode = outcome::kAlreadyFormatted;
    return true;
  }
  if (Contains(upper, "\x01PID: QORM")) {
    msg.ResultCode = outcome::kGatewayFormatted;
    return true;
  }
  for (std::string_view key : kOriginKeywords) {
    if (!Contains(upper, key)) continue;
    msg.OriginId = std::string(RestAfter(line, upper, key));
    if (CheckOwnAddress(msg.OriginId)) return true;
  }
  if (BeginsWith(upper, "AREA:")) {
    msg.ResultCode = outcome::kEchoMail;
    return true;
  }
  for (int k = 1; k <= settings.CheckForCount; ++k) {
    if (Contains(upper, config::UpperCase(settings.CheckFor[k]))) {
      msg.ResultCode = k;
      FormatMessage(k, i);
      return true;
    }
  }
  return false;
}

}  // namespace

void JudgeKludges() {
  driver::SetRoutine(21);
  msg.ResultCode = outcome::kNothingMatched;
  const int end = std::min(msg.ScanCount, static_cast<int>(msg.MsgLines.size()));
  for (int i = 1; i < end; ++i) {
    if (!msg.MsgLines[i].empty() && JudgeLine(i)) return;
  }
  for (int i = 1; i < end; ++i) {
    if (Contains(config::UpperCase(msg.MsgLines[i]), "\x01REPLYADDR")) {
      msg.ResultCode = i;
      settings.CheckFor[0] = "REPLYADDR";
      FormatMessage(0, i);
      return;
    }
  }
}

bool IsNoFormat(std::string_view line) {
  driver::InstallHandler(driver::Handler::Generic);
  const std::string upper = config::UpperCase(line);
  for (int n = 1; n <= settings.NoFormatCount; ++n) {
    if (BeginsWith(upper, config::UpperCase(settings.NoFormatList[n]))) return true;
  }
  return false;
}

bool CheckOwnAddress(std::string_view originId) {
  driver::SetRoutine(24);
  const std::string upper = config::UpperCase(originId);
  if (ContainsFollowed(upper, settings.Origin)) {
    msg.ResultCode = outcome::kOwnAddress;
    return true;
  }
  for (int n = 1; n <= settings.AkaCount; ++n) {
    if (ContainsFollowed(upper, settings.AkaNode[n])) {
      msg.ResultCode = outcome::kOwnAka;
      return true;
    }
  }
  return false;
}

std::string TakeReplyAddress(std::string_view line, std::string_view marker) {
  const std::string upper = config::UpperCase(line);
  const std::string key = config::UpperCase(marker);
  if (!Contains(upper, key)) return "";
  std::string_view rest = RestAfter(line, upper, key);
  const auto first = rest.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(rest.substr(first, rest.find_last_not_of(' ') - first + 1));
}

void FormatMessage(int k, int lineIndex) {
  driver::SetRoutine(25);
  if (msg.WrittenFlag) return;
  driver::InstallHandler(driver::Handler::KludgeCalc);
  msg.ReplyAddress = TakeReplyAddress(msg.MsgLines[lineIndex], settings.CheckFor[k]);
  if (msg.ReplyAddress.size() < kMinAddress || msg.ReplyAddress.size() > kMaxAddress) {
    msg.ResultCode = outcome::kInvalidAddress;
    return;
  }

  driver::SetRoutine(26);
  driver::InstallHandler(driver::Handler::MessageRead);
  msg.WriteLast = msg.ScanCount;
  if (!msg.MsgFullyRead) ReadRest();
  const std::string& name = driver::CurrentMsgFile();
  ChooseOutput(name);
  // In place the copy replaces the incoming file in one step; in WriteTo
  // mode it must not replace a file already there, and the incoming file
  // goes only once the copy is complete.
  WriteFormatted(msg.OutDir + msg.OutName, msg.ReplyAddress, !settings.WriteToActive);
  RemoveIncoming(name);
  msg.WrittenFlag = true;
}

}  // namespace zephanor::message
