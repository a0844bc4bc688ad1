#pragma once
// The exit codes a run ends with, as a batch file's ERRORLEVEL test or a
// service manager reads them.

namespace zephanor::core {

enum class ExitCode {
  Clean = 0,           // ended normally, nothing formatted (also help, version, the create prompt)
  Formatted = 1,       // ended normally, one message or more formatted
  Halted = 2,          // halted on an error, or its command line refused
  SemaphoreFound = 3,  // another copy's semaphore found: nothing done
};

// The number the process ends with, and the screen and the log show.
constexpr int ExitStatus(ExitCode code) { return static_cast<int>(code); }

}  // namespace zephanor::core
