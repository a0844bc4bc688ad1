/*
 * Checks which rows count as changed, how a cell's byte becomes a UTF-16 unit and when the cursor
 * is to be set. The calls within a test build on the state left by earlier ones, so their order
 * matters.
 */
#include "platform/drawn_cells.h"

#include <gtest/gtest.h>

#include "screen/screen.h"

namespace zephanor::platform {
namespace {

// Only the rows that changed since the last update are drawn again; a
// forgotten drawing is drawn whole.
TEST(DrawnCellsTest, OnlyChangedRowsAreDrawnAgain) {
  screen::Screen model;
  DrawnCells drawn;
  EXPECT_EQ(drawn.TakeChangedRows(model), std::pair(1, screen::kRows)) << "nothing drawn yet";
  EXPECT_EQ(drawn.TakeChangedRows(model), std::nullopt);
  model.Locate(3, 5);
  model.Print("A\xC4");
  model.Locate(7, 1);
  model.Print("B");
  // Rows 4 to 6 did not change, but the result is one span from first to last.
  EXPECT_EQ(drawn.TakeChangedRows(model), std::pair(3, 7));
  EXPECT_EQ(drawn.Character(model, 3, 5), u'A');
  EXPECT_EQ(drawn.Character(model, 3, 6), u'\u2500') << "code page 437's rule";
  EXPECT_EQ(drawn.Character(model, 3, 7), u' ');
  EXPECT_EQ(drawn.Attribute(3, 5), model.GetCell(3, 5).attr);
  EXPECT_EQ(drawn.TakeChangedRows(model), std::nullopt);
  drawn.Forget();
  // The model is unchanged here; forgetting alone makes all rows count.
  EXPECT_EQ(drawn.TakeChangedRows(model), std::pair(1, screen::kRows));
}

TEST(DrawnCellsTest, TheCursorIsSetFirstAndOnChangeOnly) {
  DrawnCells drawn;
  EXPECT_TRUE(drawn.CursorToSet(true));
  EXPECT_FALSE(drawn.CursorToSet(true));
  EXPECT_TRUE(drawn.CursorToSet(false));
  EXPECT_FALSE(drawn.CursorToSet(false));
}

}  // namespace
}  // namespace zephanor::platform
