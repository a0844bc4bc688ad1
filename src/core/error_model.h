#pragma once
// The error model: the routine number that locates a failure, the one
// installed error handler, and the trap that hands a failure to it. The
// handlers themselves (what is shown, logged and decided) belong to the
// driver, which installs its table at start-up.

#include <string>
#include <utility>

#include "core/dos_error.h"
#include "core/routines.h"

namespace zephanor::core {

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
  Handler Installed = Handler::Generic;
};

// Where a piece of work stands for the error model: the routine number and
// the handler a failure there goes to. Work that decides without acting
// returns it; the run puts it in force (ErrorModel::MoveTo).
struct ErrorPlace {
  Routine routine = Routine::StartUp;
  Handler handler = Handler::Generic;
};

// What the handlers do. Handle returns when the handler lets the run go on
// (ConfigFirst, DirScan, MessageRead); the others end the run by throwing
// EndRequest or HaltRequest.
class HandlerTable {
 public:
  virtual ~HandlerTable() = default;
  virtual void Handle(Handler handler) = 0;
};

class ErrorModel {
 public:
  const ErrorState& State() const { return state_; }

  void SetRoutine(Routine r) { state_.RoutineNumber = RoutineNumber(r); }
  void Install(Handler h) { state_.Installed = h; }
  void MoveTo(ErrorPlace place) {
    SetRoutine(place.routine);
    Install(place.handler);
  }
  ErrorPlace Place() const {
    return {static_cast<Routine>(state_.RoutineNumber), state_.Installed};
  }
  void SetHandlers(HandlerTable* table) { table_ = table; }
  // Counts a reported error (the handlers log it).
  void CountError() { ++state_.ErrorCount; }
  // Sets the code the halt lines name, for a failure found by the program
  // itself rather than by a platform operation.
  void SetErrNum(int code) { state_.ErrNum = code; }

  // A platform failure with the given DOS code: records the code and the
  // routine, then runs the installed handler. Returns only when that handler
  // lets the run go on; with trapping off throws UntrappedError.
  void Trap(int code);
  // Runs the installed handler for a failure that has no code of its own (a
  // configuration that was read but is not acceptable): nothing is recorded.
  void Reject();

  // Traps a platform failure, keeping what failed and why for the sysop.
  void Trap(const core::DosError& e);

  // Runs step; a DosError it throws goes to Trap. Returns false when the
  // step failed and the handler let the run go on.
  template <typename Step>
  bool Guard(Step&& step) {
    try {
      std::forward<Step>(step)();
      return true;
    } catch (const core::DosError& e) {
      Trap(e);
      return false;
    }
  }

  // What the last trapped platform failure named (a host path) and why it
  // failed (the system's error text); empty when it named none.
  const std::string& FailedDetail() const { return failedDetail_; }
  const std::string& FailedCause() const { return failedCause_; }
  // Its DOS error code (0 when none was trapped).
  int FailedCode() const { return failedCode_; }

 private:
  void RunHandler(int code);

  ErrorState state_;
  std::string failedDetail_;
  std::string failedCause_;
  int failedCode_ = 0;
  HandlerTable* table_ = nullptr;
};

}  // namespace zephanor::core
