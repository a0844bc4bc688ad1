// One message of the loop, from its judgement to its result line.

#include "driver/message_work.h"

#include <optional>
#include <string>
#include <utility>

#include "message/presenter.h"

namespace zephanor::driver {

const message::Judgement& MessageWork::ScanMessage() {
  const std::string& name = session_.CurrentMsgFile();
  errors_.Install(core::Handler::MessageRead);
  const int linesToCheck = session_.LinesToCheck;
  judged_ = message::JudgeMessage({settings_, *dirs_.netmail, dirs_.WriteTo(), name, linesToCheck,
                                   nextNumber_, clock_.WallTime(), errors_.Place()},
                                  std::move(judged_));
  session_.LinesToCheck = judged_.linesToCheck;
  nextNumber_ = judged_.output.number;
  const std::optional<core::Failure> notStaged = staging_.Stage(judged_, name);
  PresentMessage(judged_, linesToCheck, notStaged);
  return judged_;
}

void MessageWork::PresentMessage(const message::Judgement& judged, int linesToCheck,
                                 const std::optional<core::Failure>& notStaged) {
  const message::MessageShown shown{settings_, judged, session_.CurrentMsgFile(), linesToCheck};
  message::ShowBlock(shown, io_);
  log_.LogPoint();
  // Behind the block, where the judgement left the error model; the
  // message-read handler lets the run go on: the message is skipped, and
  // its lines are all there is to say of a message that was not read.
  errors_.MoveTo(judged.place);
  if (judged.failure) {
    handlers_.Handle(core::Failure{*judged.failure, judged.place});
    return;
  }
  if (notStaged) {
    handlers_.Handle(*notStaged);
    return;
  }
  message::ShowOutcome(shown, io_);
  log_.LogPoint();
  message::ShowOutputName(shown, io_.port);
}

}  // namespace zephanor::driver
