#include "message/scan_message.h"

#include <new>

#include "message/presenter.h"
#include "message/stored_message.h"

namespace zephanor::message {

namespace {

// The formatted form goes into the batch, written completely to a hidden
// temporary file; the batch's commit puts it in place (or under its WriteTo
// number, the incoming file then deleted) once it is durable.
void StageFormatted(MessageWork& w) {
  Judgement& j = w.msg;
  if (w.settings.DryRun) return;  // shown as saved, nothing written
  core::ErrorModel& errors = w.io.errors;
  try {
    const std::string bytes = FormattedMessage(j.msg, j.replyAddress, w.settings.Origin, w.clock);
    j.stagedId = w.settings.WriteToActive
                     ? w.batch.WriteTo(*w.writeTo, j.output.name, w.netmail, w.fileName,
                                       j.msg.Identity, bytes)
                     : w.batch.Replace(w.netmail, w.fileName, j.msg.Identity, bytes);
    j.staged = true;
    return;
  } catch (const core::DosError& e) {
    // A message that vanished is skipped like one that cannot be read. Any
    // other failure to write or place it is the disk's or the directory's
    // (full, read-only, failing) and would meet every later message too:
    // the run halts with that error.
    if (e.code() != core::dos::kFileNotFound) errors.Install(core::Handler::Generic);
    errors.Trap(e);
  } catch (const std::bad_alloc&) {
    errors.Trap(core::dos::kOutOfMemory);
  }
  // The message-read handler let the run go on.
  j.outcome = Outcome::kNothingMatched;
}

}  // namespace

void ScanMessage(MessageWork& w) {
  core::ErrorModel& errors = w.io.errors;
  const int linesToCheck = w.linesToCheck;
  Judgement& j = w.msg;
  j = JudgeMessage({w.settings, w.netmail, w.writeTo, w.fileName, linesToCheck, w.nextMsgNumber,
                    w.clock.WallTime(), errors.Place()});
  w.linesToCheck = j.linesToCheck;
  w.nextMsgNumber = j.output.number;
  ShowBlock(w.settings, j, w.fileName, linesToCheck, w.io.log);
  errors.MoveTo(j.place);
  // The message-read handler lets the run go on: the message is skipped.
  if (j.failure) {
    errors.Trap(*j.failure);
  } else if (j.Formatted()) {
    StageFormatted(w);
  }
  ShowOutcome(w.settings, j, w.fileName, w.io.log);
}

}  // namespace zephanor::message
