#include "message/reply_address.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/text.h"
#include "message/stored_message.h"

namespace zephanor::message {

namespace {

using core::BeginsWithFolded;
using core::Contains;
using core::ContainsFolded;

constexpr std::string_view kOriginKeywords[] = {"\x01MSGID:", "\x01MSGID",
                                                "\x01ORIGID:", "\x01ORIGID"};
constexpr std::size_t kMinAddress = 2;
constexpr std::size_t kMaxAddress = 80;

// The text of line behind the first occurrence of key (in either case) and
// the one character that follows it.
std::string_view RestAfter(std::string_view line, std::string_view key) {
  const std::size_t from = core::FindFolded(line, key) + key.size() + 1;
  return from >= line.size() ? std::string_view() : line.substr(from);
}

bool ContainsFollowed(std::string_view text, const std::string& address) {
  return Contains(text, address + " ") || Contains(text, address + "@");
}

// Takes the address behind the marker on the line: kFormatted when it is
// usable.
void TakeAddress(Verdict& v, std::string_view line, std::string_view marker) {
  v.place = {core::Routine::FormatMessage, core::Handler::KludgeCalc};
  v.replyAddress = TakeReplyAddress(line, marker);
  if (v.replyAddress.size() < kMinAddress || v.replyAddress.size() > kMaxAddress) {
    v.outcome = Outcome::kInvalidAddress;
    return;
  }
  v.outcome = Outcome::kFormatted;
  // The rest of the message is read next.
  v.place = {core::Routine::WriteMessage, core::Handler::MessageRead};
}

// The first-pass tests of one line, every key matched in either case; true
// when they settled the message.
bool JudgeLine(const config::Settings& settings, std::string_view line, Verdict& v) {
  if (!settings.NoFormatList.empty()) {
    v.place.handler = core::Handler::Generic;
    if (IsNoFormat(settings, line)) {
      v.outcome = Outcome::kNoFormat;
      return true;
    }
  }
  if (ContainsFolded(line, kQormAddrKludge)) {
    v.outcome = Outcome::kAlreadyFormatted;
    return true;
  }
  // The kludge tests look for the control byte that starts a kludge.
  const bool kludge = Contains(line, "\x01");
  if (kludge && ContainsFolded(line, "\x01PID: QORM")) {
    v.outcome = Outcome::kGatewayFormatted;
    return true;
  }
  for (std::string_view key : kOriginKeywords) {
    if (!kludge || !ContainsFolded(line, key)) continue;
    v.originId = std::string(RestAfter(line, key));
    v.place.routine = core::Routine::OwnAddress;
    const Outcome own = CheckOwnAddress(settings, v.originId);
    if (own != Outcome::kPending) {
      v.outcome = own;
      return true;
    }
  }
  if (BeginsWithFolded(line, "AREA:")) {
    v.outcome = Outcome::kEchoMail;
    return true;
  }
  for (const std::string& marker : settings.CheckFor.entries) {
    if (ContainsFolded(line, marker)) {
      TakeAddress(v, line, marker);
      return true;
    }
  }
  return false;
}

}  // namespace

Verdict JudgeKludges(const config::Settings& settings, const MessageRecord& msg,
                     core::ErrorPlace place) {
  Verdict v;
  v.place = {core::Routine::JudgeKludges, place.handler};
  const int end = std::min(msg.ScanCount, static_cast<int>(msg.MsgLines.size()));
  // The first REPLYADDR line is noted on the way, for when no test settles
  // the message.
  int replyAddr = 0;
  for (int i = 1; i < end; ++i) {
    const std::string_view line = msg.MsgLines[i];
    if (line.empty()) continue;
    if (JudgeLine(settings, line, v)) return v;
    if (replyAddr == 0 && ContainsFolded(line, "\x01REPLYADDR")) replyAddr = i;
  }
  if (replyAddr != 0) TakeAddress(v, msg.MsgLines[replyAddr], "REPLYADDR");
  return v;
}

bool IsNoFormat(const config::Settings& settings, std::string_view line) {
  for (const std::string& entry : settings.NoFormatList) {
    if (BeginsWithFolded(line, entry)) return true;
  }
  return false;
}

Outcome CheckOwnAddress(const config::Settings& settings, std::string_view originId) {
  const std::string upper = core::UpperCase(originId);
  if (ContainsFollowed(upper, settings.Origin.Value())) return Outcome::kOwnAddress;
  for (const std::string& aka : settings.AkaNode.entries) {
    if (ContainsFollowed(upper, aka)) return Outcome::kOwnAka;
  }
  return Outcome::kPending;
}

std::string TakeReplyAddress(std::string_view line, std::string_view marker) {
  if (!ContainsFolded(line, marker)) return "";
  std::string_view rest = RestAfter(line, marker);
  // The address ends at its first control byte: an LF and "Bcc:" behind it
  // would be a header line of the gateway's mail, a BS or ESC would hide it.
  const auto control = std::find_if(rest.begin(), rest.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
  rest = rest.substr(0, static_cast<std::size_t>(control - rest.begin()));
  const auto first = rest.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(rest.substr(first, rest.find_last_not_of(' ') - first + 1));
}

}  // namespace zephanor::message
