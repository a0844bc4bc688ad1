#include "driver/error_model.h"

namespace zephanor::driver {

void ErrorModel::Record(const core::Failure& failure) {
  MoveTo(failure.place);
  if (!failure.coded) return;
  const core::DosError& e = failure.error;
  failedDetail_ = e.Detail();
  failedCause_ = e.Cause();
  failedCode_ = e.code();
  state_.ErrRoutine = routine_;
  const core::Handler handler = failure.place.handler;
  // The listing and log-file handlers keep the code of the error before.
  if (handler != core::Handler::DirScan && handler != core::Handler::LogFile &&
      handler != core::Handler::Off) {
    state_.ErrNum = e.code();
  }
}

}  // namespace zephanor::driver
