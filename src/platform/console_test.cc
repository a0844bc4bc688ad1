#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/console_io.h"
#include "test_host.h"

namespace zephanor::platform {
namespace {

// The only test of this binary that reads keys: the end of the input, once
// seen, is kept for the rest of the process.
TEST(ConsoleTest, PipedInputGivesItsBytesThenNoKeyForEver) {
  testing::PipedInput input(std::string("y\x1b[A", 4));
  EXPECT_EQ(WaitKey(), 'y');
  EXPECT_EQ(WaitKey(), 27);  // not a terminal: bytes as they come
  EXPECT_EQ(WaitKey(), '[');
  EXPECT_EQ(WaitKey(), 'A');
  EXPECT_EQ(WaitKey(), std::nullopt);
  EXPECT_EQ(WaitKey(), std::nullopt);
  EXPECT_EQ(WaitKey(), std::nullopt);
}

}  // namespace
}  // namespace zephanor::platform
