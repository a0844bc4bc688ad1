#include "screen/cell_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/screen.h"

namespace zephanor::screen {
namespace {

// Only the rows that changed since the last update are drawn again; a
// forgotten drawing is drawn whole.
TEST(DrawnCellsTest, OnlyChangedRowsAreDrawnAgain) {
  Screen model;
  DrawnCells drawn;
  EXPECT_EQ(drawn.TakeChangedRows(model), std::pair(1, kRows)) << "nothing drawn yet";
  EXPECT_EQ(drawn.TakeChangedRows(model), std::nullopt);
  model.Locate(3, 5);
  model.Print("A\xC4");
  model.Locate(7, 1);
  model.Print("B");
  EXPECT_EQ(drawn.TakeChangedRows(model), std::pair(3, 7));
  EXPECT_EQ(drawn.Character(model, 3, 5), u'A');
  EXPECT_EQ(drawn.Character(model, 3, 6), u'\u2500') << "code page 437's rule";
  EXPECT_EQ(drawn.Character(model, 3, 7), u' ');
  EXPECT_EQ(drawn.Attribute(3, 5), model.GetCell(3, 5).attr);
  EXPECT_EQ(drawn.TakeChangedRows(model), std::nullopt);
  drawn.Forget();
  EXPECT_EQ(drawn.TakeChangedRows(model), std::pair(1, kRows));
}

TEST(DrawnCellsTest, TheCursorIsSetFirstAndOnChangeOnly) {
  DrawnCells drawn;
  EXPECT_TRUE(drawn.CursorToSet(true));
  EXPECT_FALSE(drawn.CursorToSet(true));
  EXPECT_TRUE(drawn.CursorToSet(false));
  EXPECT_FALSE(drawn.CursorToSet(false));
}

// What a console of cells was told to do, one text a call.
class RecordedCells final : public CellConsole {
 public:
  using CellConsole::CellConsole;
  std::vector<std::string> calls;

 private:
  void ClearWindow() override { calls.push_back("clear"); }
  void DrawRows(int first, int last, std::span<const DrawnCell> cells) override {
    EXPECT_EQ(cells.size(), static_cast<std::size_t>((last - first + 1) * kCols));
    std::string text = "rows " + std::to_string(first) + "-" + std::to_string(last) + " ";
    for (std::size_t i = 0; i < 3; ++i) text += static_cast<char>(cells[i].ch);
    calls.push_back(text);
  }
  void PlaceCursor(int row, int col) override {
    calls.push_back("cursor " + std::to_string(row) + "," + std::to_string(col));
  }
  void ShowCursor(bool visible) override { calls.push_back(visible ? "show" : "hide"); }
  void LeaveAt(int row) override { calls.push_back("leave " + std::to_string(row)); }
};

// An update draws the rows that changed and places the cursor, whose
// visibility is set first and on change only; nothing changed, nothing is
// drawn; the end leaves the console below the last row with text.
TEST(CellConsoleTest, DrawsChangedRowsAndLeavesBelowTheText) {
  Screen model;
  RecordedCells cells(model);
  cells.Start();
  cells.Flush();
  model.Locate(4, 1);
  model.Print("Hi!");
  cells.Changed();
  cells.Flush();
  model.ShowCursor(false);
  cells.Changed();
  cells.Flush();
  cells.Flush();
  cells.Finish();
  const std::vector<std::string> expected = {
      "clear",      "rows 1-25    ", "cursor 1,1", "show",       "rows 4-4 Hi!",
      "cursor 4,4", "cursor 4,4",    "hide",       "cursor 4,4", "leave 5",
  };
  EXPECT_EQ(cells.calls, expected);
}

}  // namespace
}  // namespace zephanor::screen
