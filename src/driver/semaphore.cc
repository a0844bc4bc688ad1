/*
 * Words the semaphore file and the sysop's message about one already there, and removes the run's
 * own. Run::CheckSemaphore claims the file with the text built here; a claim that isn't taken
 * comes back to be explained before the run ends. The Semaphore record carries ownership from that
 * claim to the deletion.
 */
#include "driver/semaphore.h"

#include <string>

#include "core/dos_error.h"
#include "core/error_text.h"
#include "core/program.h"
#include "dosfs/dosfs.h"

namespace zephanor::driver {

// Five CR LF lines, the third and fifth empty. semaphore_test.cc compares the fixed wording
// exactly, so both change together.
std::string SemaphoreText(const std::string& semFile, const platform::Clock& clock) {
  const std::string crlf = "\r\n";
  return "Semaphore File: " + std::string(core::kProgName) + ".EXE " +
         std::string(core::kVersionStr) + " --> " + semFile + crlf +
         "Created File @: " + clock.DateText() + " @ " + clock.TimeText() + crlf + crlf +
         "This file should be deleted!  It's existence will HALT session runs..." + crlf + crlf;
}

std::string FoundText(const dosfs::ClaimResult& found, const std::string& onDisk) {
  using platform::FileKind;
  const std::string remove = "; remove it: " + platform::RemoveCommand(onDisk, found.kind);
  // Only a plain file is ever a run's semaphore.
  switch (found.kind) {
    case FileKind::Directory:
      return onDisk + ": a directory stands where the semaphore goes" + remove;
    case FileKind::Link:
      return onDisk + ": a symbolic link stands where the semaphore goes" + remove;
    case FileKind::Special:
      return onDisk + ": a FIFO, socket or device stands where the semaphore goes" + remove;
    case FileKind::Plain:
    case FileKind::ReadOnly:
      break;
  }
  // Only Plain and ReadOnly get this far, so what differs now is whether a run still holds the
  // file.
  switch (found.claim) {
    case platform::Claim::Live:
      return onDisk + ": held by a run of zephanor that is working now";
    case platform::Claim::Unknown:
      // No advice to remove it: it may be the working run's.
      return onDisk +
             ": may be held by a run of zephanor that is working now (this file system does not "
             "show whether a run holds it)";
    // CheckSemaphore returns before asking for a text on Taken, so the wording below is for Left.
    case platform::Claim::Taken:
    case platform::Claim::Left:
      break;
  }
  return onDisk + ": left by a run that is gone (nobody holds it)" +
         (found.kind == FileKind::ReadOnly ? ", read-only" : "") + remove;
}

void DeleteOwnSemaphore(Semaphore& semaphore, RunLog& log, Diagnostics& diagnostics) {
  if (!semaphore.SemaphoreOwned) return;
  // Cleared before the attempt, so that a second call returns at once, even after a failed
  // deletion.
  semaphore.SemaphoreOwned = false;
  try {
    // Not null here: CheckSemaphore sets SemaphoreOwned only when the claim handed over a held
    // file.
    semaphore.held->Delete();
  } catch (const core::DosError& e) {
    // Left behind, it would stop every later run: the sysop hears of it now.
    const std::string cause = e.Cause().empty() ? std::string(core::ErrText(e.code())) : e.Cause();
    const std::string onDisk = diagnostics.OnDisk(semaphore.SemFile);
    log.Log("Semaphore file NOT deleted (" + cause + "): delete it manually!",
            console::LogKind::SessionError);
    diagnostics.Warn(onDisk + ": the semaphore cannot be deleted (" + cause +
                     "); remove it: " + platform::RemoveCommand(onDisk));
  }
  // Let go only after the deletion was tried, because other runs judge by the lock whether the
  // creator still lives.
  semaphore.held.reset();
}

}  // namespace zephanor::driver
