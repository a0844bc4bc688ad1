#pragma once
// A screen, log queue and log file for the unit tests of the libraries below
// the driver, and what a step that fails throws: a failure with its place,
// which the driver would handle.

#include <functional>
#include <optional>
#include <string>

#include "console/log_file.h"
#include "console/report_log.h"
#include "core/failure.h"
#include "screen/drawn_screen.h"
#include "test_support.h"

namespace zephanor::testing {

// A failure as the tests compare it: the handler and routine of its place,
// and its code (a refusal of the program's own has none).
struct Placed {
  core::Handler handler;
  int code;
  core::Routine routine;
  bool coded = true;
  bool operator==(const Placed&) const = default;
};

// The failure the step threw; nothing when it threw none.
inline std::optional<Placed> FailureOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const core::Failure& f) {
    return Placed{f.place.handler, f.error.code(), f.place.routine, f.coded};
  }
  return std::nullopt;
}

struct TestIo {
  TestIo() = default;
  TestIo(const TestIo&) = delete;
  TestIo& operator=(const TestIo&) = delete;

  // A screen row (1-25) without its trailing blanks.
  std::string Row(int row) const { return TrimmedRow(port.Model(), row); }

  screen::DrawnScreen port;
  console::LogQueue log;
  console::LogFile logFile;
  console::Io io{port, log};
};

}  // namespace zephanor::testing
