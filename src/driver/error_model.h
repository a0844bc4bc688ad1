#pragma once
// The error model: DOS error codes and their texts, the section numbers that
// locate an error, the one installed error handler, the error report, the
// halt and the normal end of the run.

#include <string>

namespace zephanor::driver {

// The handler in force when a platform operation fails.
enum class Handler {
  Off,            // error trapping off: the program stops (exit code 2)
  Generic,        // "Generic ERROR Reported!", report, halt
  ConfigFirst,    // "File Not Found!", continue (second attempt)
  ConfigSecond,   // not found in either place: halt
  ConfigReading,  // unreadable or rejected configuration: halt
  NetmailDir,     // netmail directory not writable: halt
  WriteToDir,     // WriteTo directory not writable: the create prompt
  DirScan,        // listing failed: count what was gathered
  MessageRead,    // message read or write failure: skip the message
  KludgeCalc,     // failure while the reply address is taken: halt
  LogFile,        // log file cannot be written: halt
};

struct ErrorState {
  int RoutineNumber = 0;
  int ErrNum = 0;
  int ErrRoutine = 0;
  int ErrorCount = 0;
  bool RunAborted = false;
  bool SemaphoreFound = false;
  bool SemaphoreOwned = false;  // this run created the semaphore file
  std::string SemFile;          // DOS path of the semaphore file
  Handler Installed = Handler::Generic;
};

extern ErrorState errorState;

// Thrown to leave the run with an exit code once the normal end or the halt
// has done its work; caught by the program's entry point only.
struct RunEnded {
  int exitCode;
};

// Thrown when a failure happens with error trapping off; the entry point puts
// the terminal back, names the code on standard error and exits with 2.
struct UntrappedError {
  int code;
};

inline void SetRoutine(int n) { errorState.RoutineNumber = n; }
inline void InstallHandler(Handler h) { errorState.Installed = h; }

// Fills the error-text table; every code without a text reads "Unknown Type?!".
void FillErrText();
const std::string& ErrText(int code);

// Adds to ErrorCount and logs "ERROR #n {text} IN ROUTINE #r".
void ReportError();

// A platform failure with the given DOS code, handled by the installed
// handler. Returns only for the handlers that continue the run
// (ConfigFirst, DirScan, MessageRead); the others end it (throw RunEnded).
void Trap(int code);

// The configuration was read but is not acceptable: the configuration-reading
// handler runs without recording an error code, and the run halts.
[[noreturn]] void RejectConfiguration();

// The abnormal end: restore, log, tones, halt lines, exit code 2 (3).
[[noreturn]] void Halt();
// The normal end of the run.
[[noreturn]] void EndRun();

// Elapsed seconds since the start, as shown at the end (" 3.28").
std::string ElapsedText();
// The text form of a number of seconds: signed form, cut (not rounded) two
// places behind the point (3.2890625 gives " 3.28", 12 gives " 12").
std::string SecondsText(double seconds);

}  // namespace zephanor::driver
