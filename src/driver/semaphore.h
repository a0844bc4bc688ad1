#pragma once
// The semaphore file that keeps a second copy from working on the same
// netmail: created by this run, removed at its end, left alone when it
// belongs to another copy.

#include <memory>
#include <string>

#include "driver/diagnostics.h"
#include "driver/run_log.h"
#include "platform/clock.h"

namespace zephanor::driver {

struct Semaphore {
  std::string SemFile;          // DOS path of the semaphore file
  bool SemaphoreFound = false;  // another copy's file was there
  bool SemaphoreOwned = false;  // this run created the file
  // The file, locked from before it appeared until it is deleted: another
  // run tells by that lock whether its creator still lives.
  std::unique_ptr<platform::HeldFile> held;
};

// The semaphore file's contents for the DOS path it is created under.
std::string SemaphoreText(const std::string& semFile, const platform::Clock& clock);
// The sysop's line about a semaphore found at the host path: who holds it,
// or what stands there instead, and the command that removes it where
// nobody can be working with it.
std::string FoundText(const dosfs::ClaimResult& found, const std::string& onDisk);

// Deletes the semaphore this run created, if it did; one that cannot be
// deleted would stop every later run, so the log and the sysop hear of it
// at once.
void DeleteOwnSemaphore(Semaphore& semaphore, RunLog& log, Diagnostics& diagnostics);

}  // namespace zephanor::driver
