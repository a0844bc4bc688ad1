#include "message/reply_address.h"

#include <algorithm>

#include "core/text.h"
#include "message/disposition.h"
#include "message/numbering.h"
#include "message/stored_message.h"
#include "core/dos_error.h"

namespace zephanor::message {

namespace {

using core::BeginsWith;
using core::Contains;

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
bool JudgeLine(MessageWork& w, int i) {
  const config::Settings& settings = w.settings;
  MessageRecord& msg = w.msg;
  const std::string& line = msg.MsgLines[i];
  const std::string upper = core::UpperCase(line);
  if (!settings.NoFormatList.empty() && IsNoFormat(w, line)) {
    msg.ResultCode = Outcome::kNoFormat;
    return true;
  }
  if (Contains(upper, core::UpperCase(kQormAddrKludge))) {
    msg.ResultCode = Outcome::kAlreadyFormatted;
    return true;
  }
  if (Contains(upper, "\x01PID: QORM")) {
    msg.ResultCode = Outcome::kGatewayFormatted;
    return true;
  }
  for (std::string_view key : kOriginKeywords) {
    if (!Contains(upper, key)) continue;
    msg.OriginId = std::string(RestAfter(line, upper, key));
    if (CheckOwnAddress(w, msg.OriginId)) return true;
  }
  if (BeginsWith(upper, "AREA:")) {
    msg.ResultCode = Outcome::kEchoMail;
    return true;
  }
  for (const std::string& marker : settings.CheckFor) {
    if (Contains(upper, core::UpperCase(marker))) {
      msg.ResultCode = Outcome::kFormatted;
      FormatMessage(w, marker, i);
      return true;
    }
  }
  return false;
}

// The formatted form goes into the batch, written completely to a hidden
// temporary file; the batch's commit puts it in place (or under its WriteTo
// number, the incoming file then deleted) once it is durable.
void StageFormatted(MessageWork& w) {
  MessageRecord& msg = w.msg;
  ChooseOutput(w);
  if (w.settings.DryRun) return;  // shown as saved, nothing written
  const std::string bytes = FormattedMessage(msg, w.settings.Origin, w.clock);
  msg.StagedId =
      w.settings.WriteToActive
          ? w.batch.WriteTo(*w.writeTo, msg.OutName, w.netmail, w.fileName, msg.Identity, bytes)
          : w.batch.Replace(w.netmail, w.fileName, msg.Identity, bytes);
}

}  // namespace

void JudgeKludges(MessageWork& w) {
  MessageRecord& msg = w.msg;
  w.io.errors.SetRoutine(21);
  msg.ResultCode = Outcome::kNothingMatched;
  const int end = std::min(msg.ScanCount, static_cast<int>(msg.MsgLines.size()));
  for (int i = 1; i < end; ++i) {
    if (!msg.MsgLines[i].empty() && JudgeLine(w, i)) return;
  }
  for (int i = 1; i < end; ++i) {
    if (Contains(core::UpperCase(msg.MsgLines[i]), "\x01REPLYADDR")) {
      msg.ResultCode = Outcome::kFormatted;
      FormatMessage(w, "REPLYADDR", i);
      return;
    }
  }
}

bool IsNoFormat(MessageWork& w, std::string_view line) {
  w.io.errors.Install(core::Handler::Generic);
  const std::string upper = core::UpperCase(line);
  for (const std::string& entry : w.settings.NoFormatList) {
    if (BeginsWith(upper, core::UpperCase(entry))) return true;
  }
  return false;
}

bool CheckOwnAddress(MessageWork& w, std::string_view originId) {
  w.io.errors.SetRoutine(24);
  const std::string upper = core::UpperCase(originId);
  if (ContainsFollowed(upper, w.settings.Origin)) {
    w.msg.ResultCode = Outcome::kOwnAddress;
    return true;
  }
  for (const std::string& aka : w.settings.AkaNode) {
    if (ContainsFollowed(upper, aka)) {
      w.msg.ResultCode = Outcome::kOwnAka;
      return true;
    }
  }
  return false;
}

std::string TakeReplyAddress(std::string_view line, std::string_view marker) {
  const std::string upper = core::UpperCase(line);
  const std::string key = core::UpperCase(marker);
  if (!Contains(upper, key)) return "";
  std::string_view rest = RestAfter(line, upper, key);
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

void FormatMessage(MessageWork& w, std::string_view marker, int lineIndex) {
  MessageRecord& msg = w.msg;
  core::ErrorModel& errors = w.io.errors;
  errors.SetRoutine(25);
  if (msg.WrittenFlag) return;
  errors.Install(core::Handler::KludgeCalc);
  msg.ReplyAddress = TakeReplyAddress(msg.MsgLines[lineIndex], marker);
  if (msg.ReplyAddress.size() < kMinAddress || msg.ReplyAddress.size() > kMaxAddress) {
    msg.ResultCode = Outcome::kInvalidAddress;
    return;
  }

  errors.SetRoutine(26);
  errors.Install(core::Handler::MessageRead);
  msg.WriteLast = msg.ScanCount;
  if (!msg.MsgFullyRead) ReadRest(msg);
  try {
    StageFormatted(w);
  } catch (const core::DosError& e) {
    // A message that vanished is skipped like one that cannot be read. Any
    // other failure to write or place it is the disk's or the directory's
    // (full, read-only, failing) and would meet every later message too:
    // the run halts with that error.
    if (e.code() == core::dos::kFileNotFound) throw;
    errors.Install(core::Handler::Generic);
    errors.Trap(e);
  }
  msg.WrittenFlag = true;
}

}  // namespace zephanor::message
