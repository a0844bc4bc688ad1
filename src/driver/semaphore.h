#pragma once
// The semaphore file that keeps a second copy from working on the same
// netmail: created by this run, removed at its end, left alone when it
// belongs to another copy.

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/directory.h"

namespace zephanor::driver {

struct Semaphore {
  std::string SemFile;          // DOS path of the semaphore file
  bool SemaphoreFound = false;  // another copy's file was there
  bool SemaphoreOwned = false;  // this run created the file
  // The directory the file is in (the main one), held for the run, and the
  // file's name there.
  std::unique_ptr<platform::Directory> dir;
  std::string name;
};

// The semaphore file's contents for the DOS path it is created under.
std::string SemaphoreText(const std::string& semFile, const platform::Clock& clock);

}  // namespace zephanor::driver
