#pragma once
// The two ways a run ends, the normal end and the halt, and the stop asked
// for from outside that leads to the halt. Both ends write the log queue,
// remove this run's semaphore, give back the colours and end with the exit
// code.

#include <string>

#include "config/settings.h"
#include "core/exit_code.h"
#include "driver/diagnostics.h"
#include "driver/error_model.h"
#include "driver/run_log.h"
#include "driver/semaphore.h"
#include "driver/session_state.h"
#include "platform/clock.h"
#include "screen/output_port.h"

namespace zephanor::driver {

// The lines that tell a dry run from a real one, on the screen at its
// start and end (main says the same on standard error).
inline constexpr const char* kDryRunStart = "DRY RUN: nothing will be written";
inline constexpr const char* kDryRunEnd = "DRY RUN: nothing was written";
void DryRunMark(screen::OutputPort& port, const char* text);

// At a safe point: when a stop was requested from outside, logs it and asks
// for the halt (throws core::HaltRequest).
void CheckStop(Session& session, RunLog& log);

class RunEnd {
 public:
  RunEnd(screen::OutputPort& port, RunLog& log, ErrorModel& errors, Session& session,
         Semaphore& semaphore, Diagnostics& diagnostics, const config::Settings& settings,
         const platform::Clock& clock)
      : port_(port),
        log_(log),
        errors_(errors),
        session_(session),
        semaphore_(semaphore),
        diagnostics_(diagnostics),
        settings_(settings),
        clock_(clock) {}
  RunEnd(const RunEnd&) = delete;
  RunEnd& operator=(const RunEnd&) = delete;

  // Both return the exit code. A failure on the way is thrown for its
  // handler, which asks for the halt.
  core::ExitCode EndRun();
  core::ExitCode Halt();

 private:
  // Elapsed seconds since the start, as shown at the end (" 3.28").
  std::string ElapsedText() const;

  screen::OutputPort& port_;
  RunLog& log_;
  ErrorModel& errors_;
  Session& session_;
  Semaphore& semaphore_;
  Diagnostics& diagnostics_;
  const config::Settings& settings_;
  const platform::Clock& clock_;
};

}  // namespace zephanor::driver
