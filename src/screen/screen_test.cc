/*
 * Exercises the Screen model by printing, scrolling, recolouring and writing cells, then reading
 * cells and cursor back. Each test builds its own Screen, so no state passes between them. Two
 * coordinate systems meet here: SetWindow, GetCell, PutCell and the CursorScreen calls count from
 * the screen's top left, while Locate, CursorRow and CursorCol count from the window's. Both start
 * at 1.
 */
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zephanor::screen {
namespace {

// Counts the changes the model reports.
class Recorder : public ScreenOutput {
 public:
  void Changed() override { ++changes; }
  void Flush() override {}
  int changes = 0;
};

// Both ends are included, and only characters are compared; attributes need their own checks.
std::string RowText(const Screen& s, int row, int from, int to) {
  std::string text;
  for (int c = from; c <= to; ++c) text += static_cast<char>(s.GetCell(row, c).ch);
  return text;
}

TEST(ScreenTest, StartsBlankInLightGreyWithCursorHome) {
  Screen s;
  // A changed colour and a printed character give Reset something to undo.
  s.SetFg(14);
  s.Print("x");
  s.Reset();
  EXPECT_EQ(s.GetCell(1, 1), (Cell{' ', 7}));
  EXPECT_EQ(s.GetCell(25, 80), (Cell{' ', 7}));
  EXPECT_EQ(s.CursorScreenRow(), 1);
  EXPECT_EQ(s.CursorScreenCol(), 1);
  EXPECT_EQ(s.CurrentAttr(), 7);
  EXPECT_TRUE(s.CursorVisible());
}

TEST(ScreenTest, WrapIsPendingUntilTheNextCharacter) {
  Screen s;
  s.SetWindow(5, 8, 23, 77);  // 70 columns
  s.Print(std::string(70, '='));
  EXPECT_EQ(s.CursorRow(), 1);
  // The cursor rests one past the last column, at 71 in the window and 8 + 71 - 1 = 78 on the
  // screen, until something more is printed.
  EXPECT_EQ(s.CursorCol(), 71);
  EXPECT_EQ(s.CursorScreenCol(), 78);
  // With a wrap pending, a new line moves down one row, not two.
  s.NewLine();
  EXPECT_EQ(s.CursorRow(), 2);
  EXPECT_EQ(s.CursorCol(), 1);
  EXPECT_EQ(RowText(s, 5, 8, 77), std::string(70, '='));

  // The 70 letters fill window row 2; 'b' triggers the wrap, so "bc" starts row 3 and leaves the
  // cursor in column 3.
  s.Print(std::string(70, 'a') + "bc");
  EXPECT_EQ(s.CursorRow(), 3);
  EXPECT_EQ(s.CursorCol(), 3);
  EXPECT_EQ(RowText(s, 6, 8, 77), std::string(70, 'a'));
  EXPECT_EQ(RowText(s, 7, 8, 9), "bc");
}

TEST(ScreenTest, ScrollStaysInsideTheWindow) {
  Screen s;
  // These two cells touch the window from outside, one at its corner and one at its right edge, so
  // a scroll that reached too far would move them.
  s.PutCell(1, 1, Cell{'#', 7});
  s.PutCell(2, 6, Cell{'|', 7});
  s.SetWindow(2, 2, 3, 5);
  s.Print("abcd");
  s.Print("efgh");  // fills the last row; wrap pending
  // Changed just before the scroll to show that the new row takes the current colours: 7 + 16 * 1
  // = 0x17.
  s.SetBg(1);
  s.NewLine();  // scrolls
  EXPECT_EQ(RowText(s, 2, 2, 5), "efgh");
  EXPECT_EQ(RowText(s, 3, 2, 5), "    ");
  EXPECT_EQ(s.GetCell(3, 2).attr, 0x17);
  EXPECT_EQ(s.GetCell(1, 1).ch, '#');
  EXPECT_EQ(s.GetCell(2, 6).ch, '|');
  EXPECT_EQ(s.CursorRow(), 2);
  EXPECT_EQ(s.CursorCol(), 1);
}

TEST(ScreenTest, ClearFillsOnlyTheWindowInTheCurrentColours) {
  Screen s;
  s.Print(std::string(80 * 3, 'x'));
  s.SetWindow(2, 3, 2, 6);
  s.SetFg(14);
  s.SetBg(1);
  // Moves the cursor off the window's first cell, so the checks below see Clear bring it home.
  s.Locate(1, 3);
  s.Clear();
  EXPECT_EQ(RowText(s, 2, 1, 8), "xx    xx");
  EXPECT_EQ(s.GetCell(2, 3).attr, 0x1E);
  EXPECT_EQ(s.GetCell(2, 2).attr, 7);
  EXPECT_EQ(s.CursorScreenRow(), 2);
  EXPECT_EQ(s.CursorScreenCol(), 3);
}

TEST(ScreenTest, AttributeFromColours) {
  struct Case {
    int fg, bg;
    int attr;
  };
  // Foreground bit 16 becomes attribute bit 0x80: 28 is 16 + 12, giving 0x80 + 0x0C = 0x8C.
  for (const Case& c : {Case{7, 0, 0x07}, Case{15, 1, 0x1F}, Case{28, 0, 0x8C}, Case{17, 4, 0xC1},
                        Case{16, 0, 0x80}}) {
    Screen s;
    s.SetFg(c.fg);
    s.SetBg(c.bg);
    EXPECT_EQ(s.CurrentAttr(), c.attr) << c.fg << "/" << c.bg;
    s.Print("A");
    EXPECT_EQ(s.GetCell(1, 1).attr, c.attr);
  }
}

TEST(ScreenTest, DirectCellWritesLeaveTheCursorAlone) {
  Screen s;
  Recorder rec;
  s.SetOutput(&rec);
  s.Locate(3, 4);
  s.PutCell(25, 80, Cell{'Z', 0x4F});
  s.PutCell(0, 1, Cell{'!', 7});   // off the screen: ignored
  s.PutCell(1, 81, Cell{'!', 7});  // likewise
  EXPECT_EQ(s.GetCell(25, 80), (Cell{'Z', 0x4F}));
  // Reading off the screen yields a default cell.
  EXPECT_EQ(s.GetCell(26, 1), Cell{});
  EXPECT_EQ(s.CursorScreenRow(), 3);
  EXPECT_EQ(s.CursorScreenCol(), 4);
  EXPECT_GT(rec.changes, 0);
}

TEST(ScreenTest, LocateKeepsTheCursorInsideTheWindow) {
  Screen s;
  s.SetWindow(5, 8, 23, 77);
  // Too large a row stops at the window's last, 23, and column 0 at its first, 8.
  s.Locate(30, 0);
  EXPECT_EQ(s.CursorScreenRow(), 23);
  EXPECT_EQ(s.CursorScreenCol(), 8);
}

TEST(ScreenTest, PrintedTextKeepsTheTableItWasPrintedIn) {
  Screen s;
  s.SetCodePage(CodePage::Cp850);
  s.Print("A");
  s.SetTextPage(CodePage::Cp866);
  s.Print("\x80");
  s.SetTextPage(CodePage::Screen);
  s.Print("B");
  // The cell stores the marker Screen, not Cp850; DrawnWith resolves it when the cell is shown.
  EXPECT_EQ(s.GetCell(1, 1), (Cell{'A', 7, CodePage::Screen}));
  EXPECT_EQ(s.GetCell(1, 2), (Cell{0x80, 7, CodePage::Cp866}));
  EXPECT_EQ(s.GetCell(1, 3).page, CodePage::Screen);
  // What shows a cell draws it from the table itself, the screen's page
  // resolved.
  EXPECT_EQ(s.DrawnWith(CodePage::Screen), CodePage::Cp850);
  EXPECT_EQ(s.DrawnWith(CodePage::Latin1), CodePage::Latin1);
  s.Reset();
  EXPECT_EQ(s.ScreenCodePage(), CodePage::Cp437);
  EXPECT_EQ(s.TextPage(), CodePage::Screen);
}

}  // namespace
}  // namespace zephanor::screen
