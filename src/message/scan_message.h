#pragma once
// The body of the message loop for one message: judge it, show its block,
// put a read failure to the handler in force, stage the formatted form and
// show the outcome.

#include "message/message_work.h"

namespace zephanor::message {

// Works on the message file w.fileName in the netmail directory; w.msg is
// its judgement afterwards. A read or write failure skips the message; the
// failures that end the run pass through as core::HaltRequest.
void ScanMessage(MessageWork& w);

}  // namespace zephanor::message
