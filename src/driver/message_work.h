#pragma once
// The work on one message of the loop: judged, its formatted form staged
// and counted, then shown and logged, a failure of either handled behind its
// block.

#include <cstdint>
#include <optional>

#include "config/overrides.h"
#include "config/settings.h"
#include "console/report_log.h"
#include "core/failure.h"
#include "driver/error_handlers.h"
#include "driver/error_model.h"
#include "driver/run_log.h"
#include "driver/session_state.h"
#include "driver/staging.h"
#include "message/judgement.h"
#include "platform/clock.h"

namespace zephanor::driver {

class MessageWork {
 public:
  MessageWork(const config::Settings& settings, Session& session, const config::WorkDirs& dirs,
              std::int64_t& nextNumber, ErrorModel& errors, Staging& staging, console::Io& io,
              RunLog& log, Handlers& handlers, const platform::Clock& clock)
      : settings_(settings),
        session_(session),
        dirs_(dirs),
        nextNumber_(nextNumber),
        errors_(errors),
        staging_(staging),
        io_(io),
        log_(log),
        handlers_(handlers),
        clock_(clock) {}
  MessageWork(const MessageWork&) = delete;
  MessageWork& operator=(const MessageWork&) = delete;

  // The session's current message: judged with the session's scan window
  // (which it may change for the messages after it), staged and presented.
  // Returns its judgement, as staging left it, kept until the next message.
  const message::Judgement& ScanMessage();
  // Shows and logs the judged message (opened with that scan window), the
  // log written where it fills: its block; then a failure of its judgement,
  // or its staging's (notStaged), handled where the judgement left the error
  // model, or else its outcome.
  void PresentMessage(const message::Judgement& judged, int linesToCheck,
                      const std::optional<core::Failure>& notStaged);

 private:
  const config::Settings& settings_;
  Session& session_;
  const config::WorkDirs& dirs_;
  std::int64_t& nextNumber_;
  ErrorModel& errors_;
  Staging& staging_;
  console::Io& io_;
  RunLog& log_;
  Handlers& handlers_;
  const platform::Clock& clock_;
  // The last message's judgement; its memory serves the next.
  message::Judgement judged_;
};

}  // namespace zephanor::driver
