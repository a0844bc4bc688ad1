/*
 * Pins the error texts and the cutting of seconds to two decimal places.
 */
#include "core/error_text.h"
#include "core/number_text.h"

#include <gtest/gtest.h>

namespace zephanor::core {
namespace {

// 8 is a gap in the table; 255 and 256 sit on either side of the point where unknown codes begin
// to read empty.
TEST(ErrTextTest, TableTextsAndUnknownCodes) {
  EXPECT_EQ(ErrText(0), "Invalid Command Data");
  EXPECT_EQ(ErrText(53), "File Not Found");
  EXPECT_EQ(ErrText(76), "Path Invalid / Can't Access");
  EXPECT_EQ(ErrText(206), "Invalid Program File");
  EXPECT_EQ(ErrText(8), "Unknown Type?!");
  EXPECT_EQ(ErrText(255), "Unknown Type?!");
  EXPECT_EQ(ErrText(256), "");
}

// 3.2899999 must stay 3.28, as rounding would give 3.29; 1e-7 is written in fixed form before the
// cut, giving 0.00.
TEST(SecondsTextTest, CutsTwoPlacesBehindThePoint) {
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {{3.2890625, " 3.28"}, {12, " 12"}, {0.05, " 0.05"}, {0, " 0"},
               {1.999, " 1.99"},     {86399.5, " 86399.5"}, {3.2899999, " 3.28"},
               {3.9999997, " 3.99"}, {1e-7, " 0.00"}};
  for (const auto& c : cases) EXPECT_EQ(SecondsText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace zephanor::core
