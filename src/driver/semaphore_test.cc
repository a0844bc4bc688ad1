/*
 * Calls Run::CheckSemaphore directly, without the sections that come before it in a run, once with
 * no semaphore present and once with a foreign one. Both tests set MainDir themselves, which a
 * full run does earlier.
 */
#include "driver/semaphore.h"

#include <gtest/gtest.h>

#include "core/run_requests.h"
#include "driver/run.h"
#include "screen/drawn_screen.h"
#include "test_support.h"

namespace zephanor::driver {
namespace {

TEST(SemaphoreTest, CreatesTheFiveLineFileAndOwnsIt) {
  testing::ScratchDir dir;
  screen::DrawnScreen port;
  driver::Run run(port);
  RunRecords(run).session.MainDir = std::string(".");
  run.CheckSemaphore();
  EXPECT_TRUE(RunRecords(run).semaphore.SemaphoreOwned);
  EXPECT_EQ(RunRecords(run).semaphore.SemFile, ".\\ZEPHANOR.SEM");
  const std::string text = dir.Read("zephanor.sem");
  const std::string first = "Semaphore File: ZEPHANOR.EXE V4.00 --> .\\ZEPHANOR.SEM\r\n";
  // Stops here on a mismatch, since substr below throws when the text is shorter than the first
  // line.
  ASSERT_EQ(text.substr(0, first.size()), first);
  // "Created File @: MM-DD-YYYY @ HH:MM:SS"
  const std::string second = text.substr(first.size(), 39);
  // The 39 characters are 16 of label, 10 of date, 3 of separator, 8 of time and 2 of line end,
  // which puts the separator at 26 and the line end at 37.
  EXPECT_EQ(second.substr(0, 16), "Created File @: ");
  EXPECT_EQ(second.substr(26, 3), " @ ");
  EXPECT_EQ(second.substr(37), "\r\n");
  EXPECT_EQ(text.substr(first.size() + 39),
            "\r\nThis file should be deleted!  It's existence will HALT session runs...\r\n\r\n");
}

TEST(SemaphoreTest, AnotherCopysFileEndsTheRunWithThree) {
  testing::ScratchDir dir;
  dir.Write("ZEPHANOR.SEM", "theirs");
  screen::DrawnScreen port;
  driver::Run run(port);
  RunRecords(run).session.MainDir = std::string(".");
  EXPECT_THROW(run.CheckSemaphore(), core::EndRequest);
  EXPECT_TRUE(RunRecords(run).semaphore.SemaphoreFound);
  EXPECT_FALSE(RunRecords(run).semaphore.SemaphoreOwned);
  EXPECT_EQ(run.EndRun(), 3);
  // Unchanged contents show that the claim didn't overwrite the file and EndRun didn't delete it.
  EXPECT_EQ(dir.Read("ZEPHANOR.SEM"), "theirs");
}

}  // namespace
}  // namespace zephanor::driver
