#pragma once
// What the work on one message touches: the final settings, the log and
// error model, the judgement of the message, the two run values the message loop
// changes — the scan window's length (corrected at the first message) and
// the WriteTo numbering — and the directories and the batch its formatted
// form goes into.

#include <cstdint>
#include <string>

#include "config/settings.h"
#include "console/report_log.h"
#include "message/judgement.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "store/commit_batch.h"

namespace zephanor::message {

struct MessageWork {
  const config::Settings& settings;
  console::Io& io;
  Judgement& msg;               // the message being worked on
  const std::string& fileName;  // the listed name, as on the host
  int& linesToCheck;
  std::int64_t& nextMsgNumber;
  platform::Directory& netmail;
  platform::Directory* writeTo;  // in WriteTo mode
  store::CommitBatch& batch;
  // Stamps the note line and tells a message still in writing.
  const platform::Clock& clock = platform::SystemClock();
};

}  // namespace zephanor::message
