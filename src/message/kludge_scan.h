#pragma once
// The body of the message loop for one message: open it, show its header,
// scan the first lines for kludges, settle what can be settled here, judge
// the rest, and show the outcome.

#include "message/message_work.h"

namespace zephanor::message {

// Works on the message file w.fileName in the netmail directory, from a
// fresh record. A read or write failure skips the message; the failures
// that end the run pass through as core::HaltRequest.
void ScanMessage(MessageWork& w);
// The REMOVE.CTL test of scan-window entry i; true when the line is tagged
// (counted, not yet blanked).
bool TagForRemoval(MessageWork& w, int i);
// Shows the InTransit bit; when it is set, ends the message as kInTransit and
// opens the " Processing Result:" line.
bool CheckInTransitBit(MessageRecord& msg);

}  // namespace zephanor::message
