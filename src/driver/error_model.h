#pragma once
// The run's error model: where the run stands (the routine number and the
// handler in force), what the last failure was, and how many errors the
// session reported. Only the driver keeps one; the parts below it hand their
// failures up with their place (core::Failure).

#include <cstdint>
#include <string>

#include "console/report_log.h"
#include "core/dos_error.h"
#include "core/failure.h"
#include "core/routines.h"

namespace zephanor::driver {

struct ErrorState {
  int ErrNum = 0;
  int ErrRoutine = 0;
  int ErrorCount = 0;
  core::Handler Installed = core::Handler::Generic;
};

class ErrorModel {
 public:
  // The routine number follows the log queue: a line offered to it (with
  // logging on or off) is a call of the report routine, and the run stands
  // there until it enters another.
  explicit ErrorModel(const console::LogQueue& log) : log_(log), offeredAt_(log.Offered()) {}

  const ErrorState& State() const { return state_; }
  // The routine the run entered last ("IN ROUTINE #n").
  int RoutineNumber() const {
    return log_.Offered() != offeredAt_ ? core::RoutineNumber(core::Routine::QueueReportLine)
                                        : routine_;
  }

  void SetRoutine(core::Routine r) {
    routine_ = core::RoutineNumber(r);
    offeredAt_ = log_.Offered();
  }
  void Install(core::Handler h) { state_.Installed = h; }
  void MoveTo(core::ErrorPlace place) {
    SetRoutine(place.routine);
    Install(place.handler);
  }
  core::ErrorPlace Place() const {
    return {static_cast<core::Routine>(RoutineNumber()), state_.Installed};
  }
  // Counts a reported error (the handlers log it).
  void CountError() { ++state_.ErrorCount; }
  // Sets the code the halt lines name, for a failure found by the program
  // itself rather than by a platform operation.
  void SetErrNum(int code) { state_.ErrNum = code; }

  // Puts the failure's place in force and records what failed and why, and
  // where (the routine and, but for the listing and log-file handlers,
  // which keep the code of the error before, the code); a refusal with no
  // code of its own records nothing.
  void Record(const core::Failure& failure);

  // What the last recorded failure named (a host path) and why it failed
  // (the system's error text); empty when it named none.
  const std::string& FailedDetail() const { return failedDetail_; }
  const std::string& FailedCause() const { return failedCause_; }
  // Its DOS error code (0 when none was recorded).
  int FailedCode() const { return failedCode_; }

 private:
  const console::LogQueue& log_;
  int routine_ = 0;
  std::uint64_t offeredAt_;  // the queue's offers when the routine was entered
  ErrorState state_;
  std::string failedDetail_;
  std::string failedCause_;
  int failedCode_ = 0;
};

}  // namespace zephanor::driver
