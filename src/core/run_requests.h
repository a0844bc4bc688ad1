#pragma once
// How a part of the program asks for the run to end. Only the driver ends a
// run: every other part throws one of these and the driver's way out (the
// normal end or the halt) does the rest.

#include <string>

namespace zephanor::core {

// Asks for the normal end of the run (log written; exit code Clean,
// Formatted or SemaphoreFound).
struct EndRequest {};
// Asks for the halt: the abnormal end, exit code Halted (SemaphoreFound after
// a semaphore).
// why says, for the sysop's line on standard error, what made the run stop
// ("no file name after /C="); empty when the error model's failure says it.
struct HaltRequest {
  std::string why;
};

// A failure while error trapping is off: the entry point puts the terminal
// back, names the code on standard error and exits as halted.
struct UntrappedError {
  int code;
};

}  // namespace zephanor::core
