/*
 * Checks the cleaning of To names and that outcomes which are not skips give an empty reason.
 */
#include "message/disposition.h"

#include <gtest/gtest.h>

namespace zephanor::message {
namespace {

// The explicit lengths keep the embedded NULs in the strings. "A. B. \r\n" shows that only
// trailing characters go, while the inner dot and blank stay.
TEST(DispositionTest, ToNameCleaned) {
  struct Case {
    std::string to;
    const char* shown;
  } cases[] = {
      {std::string("Sysop!!.\0\0\0", 11), "Sysop"},
      {std::string("John Doe\0garbage", 16), "John Doe"},
      {"A. B. \r\n", "A. B"},
      {" .!", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ToNameShown(c.to), c.shown);
}

TEST(DispositionTest, UnsettledAndFormattedShowNoReason) {
  EXPECT_EQ(ReasonText(Outcome::kPending, "a@b"), "");
  EXPECT_EQ(ReasonText(Outcome::kFormatted, "a@b"), "");
}

}  // namespace
}  // namespace zephanor::message
