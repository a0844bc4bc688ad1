#pragma once
// The semaphore file that keeps a second copy from working on the same
// netmail: created by this run, removed at its end, left alone when it
// belongs to another copy.

namespace zephanor::driver {

// Creates this run's semaphore file in one create-if-absent step. When the
// file already exists, another copy may be running: the run ends (exit 3).
void CheckSemaphore();

}  // namespace zephanor::driver
