/*
 * Records a failure's details before running the installed handler, so the handler can read them
 * from the model.
 */
#include "core/error_model.h"

#include "core/run_requests.h"

namespace zephanor::core {

void ErrorModel::Trap(const core::DosError& e) {
  failedDetail_ = e.Detail();
  failedCause_ = e.Cause();
  failedCode_ = e.code();
  RunHandler(e.code());
}

void ErrorModel::Trap(int code) {
  // A bare code names no path or cause, so those of an earlier failure must not linger.
  failedDetail_.clear();
  failedCause_.clear();
  failedCode_ = code;
  RunHandler(code);
}

void ErrorModel::RunHandler(int code) {
  state_.ErrRoutine = state_.RoutineNumber;
  const Handler handler = state_.Installed;
  // The listing and log-file handlers keep the code of the error before.
  if (handler != Handler::DirScan && handler != Handler::LogFile && handler != Handler::Off) {
    state_.ErrNum = code;
  }
  if (handler == Handler::Off || table_ == nullptr) throw UntrappedError{code};
  table_->Handle(handler);
}

void ErrorModel::Reject() {
  // With trapping off, the code thrown is whatever ErrNum already holds, since Reject receives
  // none.
  if (state_.Installed == Handler::Off || table_ == nullptr) throw UntrappedError{state_.ErrNum};
  table_->Handle(state_.Installed);
}

}  // namespace zephanor::core
