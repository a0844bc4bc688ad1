#pragma once
// The one part of the message library that shows and logs: a message's
// block on the session window and its log lines, from its judgement; and
// the WriteTo study at the start of the message loop.

#include <cstdint>
#include <string>

#include "config/settings.h"
#include "console/report_log.h"
#include "message/judgement.h"
#include "platform/directory.h"

namespace zephanor::message {

// The block of the message up to where its judgement ended: the opening
// line with the scan window it began with, the header, the scan window's
// tagged, kludge and AREA lines, the InTransit bit and the totals; for a
// message still in writing the note on the opening line, logged at every
// log level.
void ShowBlock(const config::Settings& settings, const Judgement& j, const std::string& fileName,
               int linesToCheck, console::LogQueue& log);
// Continues the open result line with the outcome and logs it (skipped
// messages only below LOGLEVEL 2).
void ShowOutcome(const config::Settings& settings, const Judgement& j, const std::string& fileName,
                 console::LogQueue& log);

// Once per run in WriteTo mode: studies the WriteTo directory, shows and logs
// the highest number and returns it (where the numbering starts). Failures
// halt the run.
std::int64_t FindHighestWriteTo(const platform::Directory& writeTo, console::Io& io);

}  // namespace zephanor::message
