#include "driver/semaphore.h"

#include <gtest/gtest.h>

#include "driver/error_model.h"
#include "driver/session_state.h"
#include "test_support.h"

namespace zephanor::driver {
namespace {

TEST(SemaphoreTest, CreatesTheFiveLineFileAndOwnsIt) {
  testing::ResetProgramState();
  testing::ScratchDir dir;
  session.MainDir = ".";
  CheckSemaphore();
  EXPECT_TRUE(errorState.SemaphoreOwned);
  EXPECT_EQ(errorState.SemFile, ".\\ZEPHANOR.SEM");
  const std::string text = dir.Read("zephanor.sem");
  const std::string first = "Semaphore File: ZEPHANOR.EXE V4.00 --> .\\ZEPHANOR.SEM\r\n";
  ASSERT_EQ(text.substr(0, first.size()), first);
  // "Created File @: MM-DD-YYYY @ HH:MM:SS"
  const std::string second = text.substr(first.size(), 39);
  EXPECT_EQ(second.substr(0, 16), "Created File @: ");
  EXPECT_EQ(second.substr(26, 3), " @ ");
  EXPECT_EQ(second.substr(37), "\r\n");
  EXPECT_EQ(text.substr(first.size() + 39),
            "\r\nThis file should be deleted!  It's existence will HALT session runs...\r\n\r\n");
}

TEST(SemaphoreTest, AnotherCopysFileEndsTheRunWithThree) {
  testing::ResetProgramState();
  testing::ScratchDir dir;
  dir.Write("ZEPHANOR.SEM", "theirs");
  session.MainDir = ".";
  try {
    CheckSemaphore();
    FAIL() << "the run should have ended";
  } catch (const RunEnded& end) {
    EXPECT_EQ(end.exitCode, 3);
  }
  EXPECT_TRUE(errorState.SemaphoreFound);
  EXPECT_FALSE(errorState.SemaphoreOwned);
  EXPECT_EQ(dir.Read("ZEPHANOR.SEM"), "theirs");
}

}  // namespace
}  // namespace zephanor::driver
