#pragma once
// Where a failure happened and what it was: the vocabulary every part uses
// to hand a failure to the driver, the only part that handles one. Code
// below the driver throws a Failure when it cannot go on, or returns one
// where the run may go on after it (as the judgement of a message does).

#include <new>
#include <utility>

#include "core/dos_error.h"
#include "core/routines.h"

namespace zephanor::core {

// The handler a failure goes to: what the driver shows, logs and decides.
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

// Where a piece of work stands: the routine number that locates a failure
// there ("IN ROUTINE #13") and the handler it goes to.
struct ErrorPlace {
  Routine routine = Routine::StartUp;
  Handler handler = Handler::Generic;
};

struct Failure {
  DosError error;
  ErrorPlace place;
  // False for a refusal the program made itself (a configuration that was
  // read but is not acceptable): it names no code of its own, and the error
  // recorded before stays.
  bool coded = true;
};

// Runs step at the place: a DosError it throws, or running out of memory
// (DOS error 7), comes out as a Failure there.
template <typename Step>
decltype(auto) AtPlace(ErrorPlace place, Step&& step) {
  try {
    return std::forward<Step>(step)();
  } catch (const DosError& e) {
    throw Failure{e, place};
  } catch (const std::bad_alloc&) {
    throw Failure{DosError(dos::kOutOfMemory), place};
  }
}

}  // namespace zephanor::core
