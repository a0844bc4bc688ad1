#pragma once
// The one part of the message library that shows and logs: a message's
// block on the session window and its log lines, from its judgement; and
// the WriteTo study at the start of the message loop.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "console/report_log.h"
#include "core/dos_error.h"
#include "core/failure.h"
#include "dosfs/directory.h"
#include "message/judgement.h"

namespace zephanor::message {

// What is shown of one judged message.
struct MessageShown {
  const config::Settings& settings;
  const Judgement& judgement;
  const std::string& fileName;  // as listed
  int linesToCheck;             // the scan window the message was opened with
};

// A message is shown in three steps, in this order, each queuing its log
// line as it goes; the run may handle a failure, or write the log, between
// them. ShowBlock: the block up to where its judgement ended (the opening
// line, the header, the scan window's tagged, kludge and AREA lines, the
// InTransit bit, the totals); a message still in writing gets the note on
// its opening line, logged at every log level.
void ShowBlock(const MessageShown& shown, console::Io& io);
// Its outcome on the open result line, logged when it is formatted or
// LOGLEVEL is below 2.
void ShowOutcome(const MessageShown& shown, console::Io& io);
// In WriteTo mode, the name a formatted message was saved under, ending its
// result line.
void ShowOutputName(const MessageShown& shown, screen::OutputPort& port);

// Once per run in WriteTo mode: studies the WriteTo directory, shows and logs
// the highest number and returns it (where the numbering starts). A failure
// of the study is thrown at its place, for the generic handler.
std::int64_t FindHighestWriteTo(const dosfs::Directory& writeTo, console::Io& io);

}  // namespace zephanor::message
