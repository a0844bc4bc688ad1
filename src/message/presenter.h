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
#include "core/error_model.h"
#include "dosfs/directory.h"
#include "message/judgement.h"

namespace zephanor::message {

// A failure to hand to the error model after a message's block: what
// failed and the handler it goes to.
struct Failure {
  core::DosError error;
  core::Handler handler;
};

// What is shown of one judged message.
struct MessageShown {
  const config::Settings& settings;
  const Judgement& judgement;
  const std::string& fileName;  // as listed
  int linesToCheck;             // the scan window the message was opened with
  // The run's failure to stage its formatted form, when it failed.
  std::optional<Failure> notStaged;
};

// Shows the message and queues its log lines, in this order: the block up
// to where its judgement ended (the opening line, the header, the scan
// window's tagged, kludge and AREA lines, the InTransit bit, the totals);
// the failure of its judgement or of its staging, trapped where the
// judgement left the error model (the handler's lines, and nothing after
// them); otherwise its outcome on the open result line, logged when it is
// formatted or LOGLEVEL is below 2.
// A message still in writing gets the note on its opening line, logged at
// every log level.
void ShowMessage(const MessageShown& shown, console::Io& io);
// The lines ShowMessage queues for the log of the judged message, the
// handler's lines left out.
std::vector<std::string> LogLines(const config::Settings& settings, const Judgement& j,
                                  const std::string& fileName);

// Once per run in WriteTo mode: studies the WriteTo directory, shows and logs
// the highest number and returns it (where the numbering starts). Failures
// halt the run.
std::int64_t FindHighestWriteTo(const platform::Directory& writeTo, console::Io& io);

}  // namespace zephanor::message
