#pragma once
// The body of the message loop for one message: open it, show its header,
// scan the first lines for kludges, settle what can be settled here, judge
// the rest, and show the outcome.

namespace zephanor::message {

// Works on MsgFiles(MsgIndex) in the netmail directory. A read or write
// failure skips the message; the failures that halt the run pass through as
// driver::RunEnded.
void ScanMessage();
// The REMOVE.CTL test of scan-window entry i; true when the line is tagged
// (counted, not yet blanked).
bool TagForRemoval(int i);
// Shows the InTransit bit; when it is set, ends the message with -11 and
// opens the " Processing Result:" line.
bool CheckInTransitBit();

}  // namespace zephanor::message
