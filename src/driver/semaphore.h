#pragma once
// The semaphore file that keeps a second copy from working on the same
// netmail: created by this run, removed at its end, left alone when it
// belongs to another copy.

#include <string>

#include "platform/clock.h"

namespace zephanor::driver {

struct Semaphore {
  std::string SemFile;          // DOS path of the semaphore file
  bool SemaphoreFound = false;  // another copy's file was there
  bool SemaphoreOwned = false;  // this run created the file
};

// The semaphore file's contents for the DOS path it is created under.
std::string SemaphoreText(const std::string& semFile, const platform::Clock& clock);

}  // namespace zephanor::driver
