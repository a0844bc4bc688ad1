#include "message/judgement.h"

#include <new>
#include <optional>

#include "message/charset_kludge.h"
#include "message/reply_address.h"
#include "message/stored_message.h"

namespace zephanor::message {

namespace {

constexpr int kDefaultLinesToCheck = 10;

// Reads the scan window; when it cannot be read, the header is shown in the
// character set the first line names.
void ReadWindow(MessageReader& reader, Judgement& j) {
  try {
    reader.ReadScanWindow(j.linesToCheck);
  } catch (...) {
    j.msg.MsgCharset = CharsetKludge(j.msg.MsgLines);
    throw;
  }
}

// From the scan window on: the outcome of a message whose header is read.
// One still in writing gets its verdict but no output: it is not read on.
void JudgeScanWindow(const MessageInput& in, MessageReader& reader, Judgement& j) {
  const config::Settings& settings = in.settings;
  MessageRecord& msg = j.msg;
  ReadWindow(reader, j);
  j.scan = ScanLines(settings, msg);
  // The header and the lines are shown in the character set the window names.
  msg.MsgCharset = j.scan.charset.value_or(screen::CodePage::Screen);
  // Tagging runs under the generic handler.
  if (!settings.RemoveList.empty()) j.place.handler = core::Handler::Generic;
  j.scanned = true;
  if (settings.CheckInTransit) {
    j.inTransit = InTransitBit(msg);
    if (*j.inTransit) {
      reader.Close();
      j.outcome = Outcome::kInTransit;
      return;
    }
  }
  if (j.scan.echoSeen) {
    j.outcome = Outcome::kEchoMail;
    return;
  }
  if (j.scan.kludgeCount == 0) {
    j.outcome = Outcome::kNoKludges;
    return;
  }
  Verdict v = JudgeKludges(settings, msg, j.place);
  j.place = v.place;
  j.outcome = v.outcome;
  j.replyAddress = std::move(v.replyAddress);
  if (!j.Formatted() || reader.InWriting()) return;
  reader.ReadRest();
  try {
    j.output = ChooseOutput(settings, in.writeTo, in.fileName, in.lastNumber);
  } catch (const core::DosError& e) {
    // No name to write it under is the directory's fault, not the
    // message's, and meets every later message too; a vanished message is
    // skipped.
    if (e.code() != core::dos::kFileNotFound) j.place.handler = core::Handler::Generic;
    throw;
  }
}

void Judge(const MessageInput& in, MessageReader& reader, Judgement& j) {
  j.identity = reader.Open(in.netmail, in.fileName, in.now);
  if (in.settings.ReplaceWithSpace.Given()) ReplaceInToName(in.settings, j.msg);
  j.headerRead = true;
  if (in.linesToCheck < 2) {
    j.linesToCheck = kDefaultLinesToCheck;
    j.defaultLines = true;
  }
  // A tosser's highwater mark is a header alone, or with NUL bytes behind
  // it: nothing to format and nothing wrong, on every run it meets.
  if (reader.NoText()) {
    j.msg.MsgCharset = CharsetKludge(j.msg.MsgLines);
    reader.Close();
    j.scanned = true;
    j.outcome = Outcome::kEmptyMessage;
    return;
  }
  JudgeScanWindow(in, reader, j);
}

// A judgement before anything of the message is known, with the memory of
// the lines given.
Judgement Unread(const MessageInput& in, MessageLines lines = {}) {
  Judgement j;
  j.msg.MsgLines = std::move(lines);
  j.msg.MsgLines.Clear();
  j.linesToCheck = in.linesToCheck;
  j.output.number = in.lastNumber;
  j.place = {in.place.routine, core::Handler::MessageRead};
  return j;
}

}  // namespace

Judgement JudgeMessage(const MessageInput& in, Judgement spent) {
  Judgement j = Unread(in, std::move(spent.msg.MsgLines));
  MessageReader reader(j.msg);
  try {
    Judge(in, reader, j);
  } catch (const core::DosError& e) {
    j.failure = e;
  } catch (const std::bad_alloc&) {
    // A message too big for the memory left is one that cannot be read.
    reader.Close();
    j.failure = core::DosError(core::dos::kOutOfMemory, "", "not enough memory to read it");
  }
  // A tosser writes a message without a lock. One still growing is left
  // for a later run only where this run would rewrite it, or could not yet
  // read it; one the run leaves alone anyway (already formatted, echomail,
  // ...) is told as such, whole or not.
  if (reader.InWriting() && (j.failure || j.Formatted())) {
    j = Unread(in);
    j.inWriting = true;
    return j;
  }
  if (j.failure) j.outcome = Outcome::kNothingMatched;
  return j;
}

void ReplaceInToName(const config::Settings& settings, MessageRecord& msg) {
  // The header is changed where it stands: the To name is read from it, and
  // a formatted message carries it.
  if (msg.MsgTo().empty()) return;
  for (char& c : msg.MsgLines.Edit(0).subspan(36, 36)) {
    if (settings.ReplaceWithSpace.Value().find(c) != std::string::npos) c = ' ';
  }
}

}  // namespace zephanor::message
