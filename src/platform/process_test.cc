#include "platform/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zephanor::platform {
namespace {

// Takes stack for a frame of its own before asking.
__attribute__((noinline)) std::int64_t FreeStackDeeper() {
  // Volatile, so that the array is not optimized away.
  volatile char frame[64 * 1024];
  frame[0] = 1;
  const std::int64_t free = FreeStack();
  // Adds 0, but uses the frame after the call, so it is still in place while FreeStack() measures.
  return free + frame[0] - 1;
}

TEST(ProcessTest, FreeStackShrinksAsTheStackGrows) {
  const std::int64_t here = FreeStack();
  const std::int64_t deeper = FreeStackDeeper();
  EXPECT_GT(here, 0);
  // The deeper call must report at least its 64 KiB array less.
  EXPECT_LE(deeper, here - 64 * 1024);
}

TEST(ProcessTest, SomeMemoryIsFree) { EXPECT_GT(FreeMemory(), 0); }

}  // namespace
}  // namespace zephanor::platform
