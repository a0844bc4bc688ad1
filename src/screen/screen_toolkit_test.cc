/*
 * Checks the toolkit's images, attributes, frames, shadows and growth steps on a real Screen. The
 * drawing tests compare the cells an operation should change and also the ones just beside them,
 * often against a pattern laid down beforehand. Box passes a delay of 0 and no wait, so only the
 * finished frame is drawn; growth is tested through GrowingFrames alone. Tests that loop over
 * cases and draw assign a new Screen each time, so one case leaves nothing for the next.
 */
#include "screen/screen_toolkit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/screen.h"
#include "test_support.h"

namespace zephanor::screen {
namespace {

// A fresh screen for each test, and the box drawn on it without waiting.
class ScreenToolkitTest : public ::testing::Test {
 protected:
  std::uint8_t Ch(int row, int col) const { return screen.GetCell(row, col).ch; }
  std::uint8_t Attr(int row, int col) const { return screen.GetCell(row, col).attr; }
  // The string counts from 0 and the screen from 1, so column c is at index c - 1.
  std::string Row(int row) const { return testing::ScreenRow(screen, row); }
  std::string Save(int top, int left, int bottom, int right) const {
    return SaveScreen(screen, top, left, bottom, right);
  }
  void Box(int top, int left, int bottom, int right, int style, int attr, int shadow,
           int titleColour, std::string_view title) {
    DrawBox(screen, {}, top, left, bottom, right, style, attr, 0, shadow, titleColour, title);
  }
  // Every cell gets its own character and attribute.
  void FillPattern() {
    // Character and attribute together identify a cell. Cells (1, 8) and (2, 1) share the
    // character 15 but have attributes 25 and 5. The character peaks at 25 * 7 + 80 = 255 and just
    // fits a byte, while the attribute wraps near the bottom right.
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kCols; ++c) {
        screen.PutCell(
            r, c, Cell{static_cast<std::uint8_t>(r * 7 + c), static_cast<std::uint8_t>(r + c * 3)});
      }
    }
  }

  Screen screen;
};

TEST_F(ScreenToolkitTest, ImageHoldsHeaderThenCharAndAttrPerCell) {
  FillPattern();
  const std::string image = Save(2, 3, 4, 6);
  // Two header bytes, then two bytes for each cell of 3 rows by 4 columns: 26 in all.
  ASSERT_EQ(image.size(), 2u + 2 * 3 * 4);
  // The header holds the differences 4 - 2 and 6 - 3, one less than the rows and columns.
  EXPECT_EQ(image[0], 2);
  EXPECT_EQ(image[1], 3);
  EXPECT_EQ(static_cast<std::uint8_t>(image[2]), Ch(2, 3));
  EXPECT_EQ(static_cast<std::uint8_t>(image[3]), Attr(2, 3));
  // Row by row: the fifth cell is the first of the second row.
  EXPECT_EQ(static_cast<std::uint8_t>(image[2 + 2 * 4]), Ch(3, 3));
  EXPECT_EQ(static_cast<std::uint8_t>(image.back()), Attr(4, 6));

  // Put back elsewhere, the rectangle lands whole and nothing beside it.
  const Cell first = screen.GetCell(2, 3);
  const Cell last = screen.GetCell(4, 6);
  // On a blank screen, any cell written outside the restored rectangle would stand out.
  screen = Screen();
  RestoreScreen(screen, image, 10, 20);
  // The header records size and not position, so an image saved from the new place is byte for
  // byte the same.
  EXPECT_EQ(Save(10, 20, 12, 23), image);
  EXPECT_EQ(screen.GetCell(10, 20), first);
  EXPECT_EQ(screen.GetCell(12, 23), last);
  // One neighbour on each side: left, right, above and below.
  for (auto [r, c] : {std::pair{10, 19}, {10, 24}, {9, 20}, {13, 23}}) {
    EXPECT_EQ(screen.GetCell(r, c), Cell{}) << r << "," << c;
  }
}

TEST_F(ScreenToolkitTest, WholeScreenImageLeavesTheLastColumnAlone) {
  FillPattern();
  // Stops at column 79: 2 + 2 * 25 * 79 = 3952 bytes, with header 24 and 78.
  const std::string image = Save(1, 1, 25, 79);
  EXPECT_EQ(image.size(), 3952u);
  EXPECT_EQ(image.substr(0, 2), std::string("\x18\x4E"));
  const std::string before = Save(1, 1, 25, 80);
  for (int r = 1; r <= 25; ++r) {
    // Overwrites everything, so a cell that matches its old content again must have come from the
    // image.
    for (int c = 1; c <= 80; ++c) screen.PutCell(r, c, Cell{'#', 0x4F});
  }
  RestoreScreen(screen, image, 1, 1);
  const std::string after = Save(1, 1, 25, 80);
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      if (c == 80) {
        EXPECT_EQ(screen.GetCell(r, c), (Cell{'#', 0x4F}));
      } else {
        // Both comparison images are 80 columns wide, unlike the 79-column one restored, so a row
        // takes 160 bytes here and (2, 1) is at 162.
        const std::size_t at = 2 + 2 * ((r - 1) * 80 + (c - 1));
        ASSERT_EQ(after.substr(at, 2), before.substr(at, 2)) << r << "," << c;
      }
    }
  }
}

TEST_F(ScreenToolkitTest, AttributesSplitBackIntoTheirColours) {
  for (int fg = 0; fg <= 31; ++fg) {
    // Stops at 7 because the attribute's top bit comes back as the blinking foreground, not as
    // part of the background.
    for (int bg = 0; bg <= 7; ++bg) {
      const FgBg split = SplitAttr(MakeAttr(fg, bg));
      EXPECT_EQ(split.fg, fg);
      EXPECT_EQ(split.bg, bg);
    }
  }
  EXPECT_EQ(MakeAttr(15, 1), 0x1F);
  EXPECT_EQ(MakeAttr(28, 0), 0x8C);  // blinking light red
  EXPECT_EQ(SplitAttr(0x9E).fg, 30);
}

TEST_F(ScreenToolkitTest, FrameStyles) {
  struct Case {
    int style;
    std::string chars;  // corners, fills and sides as in a top, middle and bottom line
  };
  // Styles 0 and 6 lie just outside the known range and must give a blank border.
  const std::vector<Case> cases = {
      {1, "\xDA\xC4\xBF\xB3\xB3\xC0\xC4\xD9"},
      {2, "\xC9\xCD\xBB\xBA\xBA\xC8\xCD\xBC"},
      {3, "\xD6\xC4\xB7\xBA\xBA\xD3\xC4\xBD"},
      {4, "\xD5\xCD\xB8\xB3\xB3\xD4\xCD\xBE"},
      {5, "\xDC\xDC\xDC\xDD\xDE\xDF\xDF\xDF"},
      {0, "        "},
      {6, "        "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    screen = Screen();
    // The blank interior expected below then shows that the box cleared it, not that it was empty
    // before.
    FillPattern();
    Box(5, 10, 7, 13, c.style, 0x1E, 0, 15, "");
    const std::string top = std::string(1, c.chars[0]) + std::string(4, c.chars[1]) + c.chars[2];
    const std::string middle = std::string(1, c.chars[3]) + "    " + c.chars[4];
    const std::string bottom = std::string(1, c.chars[5]) + std::string(4, c.chars[6]) + c.chars[7];
    // The interior starts at column 10, so the frame covers columns 9-14, which are six characters
    // from index 8.
    EXPECT_EQ(Row(4).substr(8, 6), top);
    for (int row = 5; row <= 7; ++row) EXPECT_EQ(Row(row).substr(8, 6), middle);
    EXPECT_EQ(Row(8).substr(8, 6), bottom);
    for (int row = 4; row <= 8; ++row) {
      for (int col = 9; col <= 14; ++col) EXPECT_EQ(Attr(row, col), 0x1E);
    }
    // Nothing outside the frame.
    EXPECT_EQ(Ch(3, 9), 3 * 7 + 9);
    // The pattern's formula written out: the cell still holds what FillPattern put there.
    EXPECT_EQ(Ch(9, 14), 9 * 7 + 14);
    EXPECT_EQ(Ch(6, 15), 6 * 7 + 15);
  }
}

TEST_F(ScreenToolkitTest, TitleIsBracketedAndCutToTheTopLine) {
  struct Case {
    int width;
    std::string title;
    std::string topLine;
  };
  // The widths cover a title that fits, one cut short, one with room only for the brackets, and
  // one too narrow even for those. An empty title leaves a plain line, without brackets.
  const std::vector<Case> cases = {
      {10, "TITLE", "\xC9[TITLE]\xCD\xCD\xCD\xBB"},
      {6, "LONG TITLE", "\xC9[LONG]\xBB"},
      {2, "LONG TITLE", "\xC9[]\xBB"},
      {1, "LONG TITLE", "\xC9\xCD\xBB"},
      {4, "", "\xC9\xCD\xCD\xCD\xCD\xBB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topLine);
    screen = Screen();
    Box(10, 20, 12, 20 + c.width - 1, 2, 0x21, 0, 14, c.title);
    EXPECT_EQ(Row(9).substr(18, c.width + 2), c.topLine);
    // The title's own characters are in the title colour on the box's background.
    const std::size_t shown =
        c.topLine.find(']') == std::string::npos ? 0 : c.topLine.find(']') - 2;
    // The corner is in column 19 and the bracket in 20, so letters start at 21. Colour 14 on the
    // background of 0x21 gives 0x2E.
    for (int col = 21; col < 21 + static_cast<int>(shown); ++col) EXPECT_EQ(Attr(9, col), 0x2E);
    EXPECT_EQ(Attr(9, 19), 0x21);
    EXPECT_EQ(Attr(9, 20), 0x21);
    // The cell after the letters is the closing bracket or, without a title, part of the border;
    // either way it keeps the box's attribute.
    EXPECT_EQ(Attr(9, 21 + static_cast<int>(shown)), 0x21);
  }
}

TEST_F(ScreenToolkitTest, Shadows) {
  // Interior rows 10-12, columns 20-29: frame rows 9-13, columns 19-30.
  struct Case {
    int shadow;
    std::vector<std::pair<int, int>> shaded;     // cells that get the shadow
    std::vector<std::pair<int, int>> untouched;  // cells just beside them
    int attr;
    // True where the shadow writes 0xB0 over the character, false where it only recolours.
    bool shadeChars;
  };
  // The shaded cells are the ends of the side band and of the bottom strip, and the untouched ones
  // lie just past them, so a band one cell too long or too short fails.
  const std::vector<Case> cases = {
      {0, {}, {{10, 17}, {14, 17}, {10, 31}, {14, 31}}, 0, false},
      {-1,
       {{10, 17}, {13, 18}, {14, 17}, {14, 28}},
       {{9, 17}, {14, 29}, {10, 16}, {15, 17}},
       0,
       false},
      {-2,
       {{10, 17}, {13, 18}, {14, 17}, {14, 28}},
       {{9, 17}, {14, 29}, {10, 16}, {15, 17}},
       8,
       false},
      {-3,
       {{10, 31}, {13, 32}, {14, 21}, {14, 32}},
       {{9, 31}, {14, 20}, {14, 33}, {15, 32}},
       8,
       false},
      {0x70, {{10, 17}, {13, 18}, {14, 17}, {14, 28}}, {{9, 17}, {14, 29}, {10, 16}}, 0x70, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shadow);
    screen = Screen();
    FillPattern();
    const std::string before = Save(1, 1, 25, 80);
    Box(10, 20, 12, 29, 1, 0x17, c.shadow, 15, "");
    // Reads a cell from the image taken before the box was drawn, 160 bytes to a row after the
    // header.
    auto original = [&](int r, int col) {
      const std::size_t at = 2 + 2 * ((r - 1) * 80 + (col - 1));
      return Cell{static_cast<std::uint8_t>(before[at]), static_cast<std::uint8_t>(before[at + 1])};
    };
    for (auto [r, col] : c.shaded) {
      const Cell want{c.shadeChars ? std::uint8_t{0xB0} : original(r, col).ch,
                      static_cast<std::uint8_t>(c.attr)};
      EXPECT_EQ(screen.GetCell(r, col), want) << r << "," << col;
    }
    for (auto [r, col] : c.untouched) {
      EXPECT_EQ(screen.GetCell(r, col), original(r, col)) << r << "," << col;
    }
  }
}

TEST_F(ScreenToolkitTest, TheSessionWindowGrowsFromItsCentreInTenFrames) {
  const std::vector<BoxRect> frames = GrowingFrames(4, 7, 23, 78);
  // The box is 20 rows by 72 columns, so a step adds 1 row and (72 + 10) / 20 = 4 columns on each
  // side. Half the height is 10 rows, hence ten frames; half the width is 36 columns, done in
  // nine.
  ASSERT_EQ(frames.size(), 10u);
  EXPECT_EQ(frames.front(), (BoxRect{13, 39, 14, 46}));
  EXPECT_EQ(frames[1], (BoxRect{12, 35, 15, 50}));
  // The columns are full one frame before the rows.
  EXPECT_EQ(frames[8], (BoxRect{5, 7, 22, 78}));
  EXPECT_EQ(frames.back(), (BoxRect{4, 7, 23, 78}));
  // A tall box grows faster in its rows.
  EXPECT_EQ(GrowingFrames(2, 10, 21, 13).front(), (BoxRect{7, 11, 16, 12}));
}

TEST_F(ScreenToolkitTest, WriteAtAndFillAttrLeaveTheCursorAndTheRest) {
  // The writes below fall outside this window, which shows that they use absolute positions and
  // are not clipped to it.
  screen.SetWindow(5, 5, 10, 20);
  screen.Locate(2, 3);
  WriteAt(screen, "edge", 25, 78, 0x4E);  // the last character falls off the screen
  EXPECT_EQ(Row(25).substr(77), "edg");
  EXPECT_EQ(Attr(25, 80), 0x4E);
  // Starts one cell into the text, so column 78 must keep its old attribute.
  FillAttr(screen, 25, 79, 25, 80, 0x07);
  EXPECT_EQ(screen.GetCell(25, 79), (Cell{'d', 0x07}));
  EXPECT_EQ(Attr(25, 78), 0x4E);
  // Still where Locate(2, 3) put it: 5 + 2 - 1 = 6 and 5 + 3 - 1 = 7.
  EXPECT_EQ(screen.CursorScreenRow(), 6);
  EXPECT_EQ(screen.CursorScreenCol(), 7);
}

}  // namespace
}  // namespace zephanor::screen
