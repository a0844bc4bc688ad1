#pragma once
// A screen, log queue and error model for the unit tests of the libraries
// below the driver, whose real error handlers live in the driver. The
// stand-in table records every handler that ran; the handlers that let a run
// go on return, all others ask for the halt, as the driver's do.

#include <string>
#include <vector>

#include "console/log_file.h"
#include "console/report_log.h"
#include "core/error_model.h"
#include "core/run_requests.h"
#include "screen/drawn_screen.h"
#include "test_support.h"

namespace zephanor::testing {

struct HandlerCall {
  core::Handler handler;
  int errNum;
  int errRoutine;
  bool operator==(const HandlerCall&) const = default;
};

class RecordingHandlers : public core::HandlerTable {
 public:
  explicit RecordingHandlers(const core::ErrorModel& errors) : errors_(errors) {}
  void Handle(core::Handler h) override {
    calls.push_back({h, errors_.State().ErrNum, errors_.State().ErrRoutine});
    if (h == core::Handler::ConfigFirst || h == core::Handler::DirScan ||
        h == core::Handler::MessageRead) {
      return;
    }
    throw core::HaltRequest{};
  }
  std::vector<HandlerCall> calls;

 private:
  const core::ErrorModel& errors_;
};

struct TestIo {
  TestIo() { errors.SetHandlers(&handlers); }
  TestIo(const TestIo&) = delete;
  TestIo& operator=(const TestIo&) = delete;

  // A screen row (1-25) without its trailing blanks.
  std::string Row(int row) const { return TrimmedRow(port.Model(), row); }

  screen::DrawnScreen port;
  core::ErrorModel errors;
  RecordingHandlers handlers{errors};
  console::LogQueue log{errors};
  console::LogFile logFile;
  console::Io io{port, log, errors};
};

}  // namespace zephanor::testing
