/*
 * Opens and closes the session window over a screen full of text and reads the result back from
 * the model, with no output attached. The fixture fills the screen first, so anything the window
 * covers, shades or fails to restore shows up as a changed cell. The tests compare single cells,
 * whole rows and a saved image of the screen. Rows and columns count from 1, while positions in a
 * row's string count from 0, so column 8 is at index 7.
 */
#include "screen/drawn_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/screen.h"
#include "screen/screen_toolkit.h"
#include "test_support.h"

namespace zephanor::screen {
namespace {

// 49 characters long. Printed from column 8 it ends in column 56, which puts the closing 0xC6 in
// column 57.
const std::string kTitle = " ZEPHANOR SESSION ACTIVITY WINDOW  {Esc} to Quit ";

// A screen full of text, as the settings summary leaves it.
class SessionWindowTest : public ::testing::Test {
 protected:
  // Each text fills its row exactly and no line end is printed. The wrap stays pending, so the
  // cursor is still on row 24 afterwards and row 25 stays blank; the cursor checks after closing
  // rest on this.
  SessionWindowTest() {
    for (int r = 1; r <= 24; ++r)
      port.Print(kLightCyan, std::string(80, static_cast<char>('a' + r)));
  }
  Cell At(int row, int col) const { return port.Model().GetCell(row, col); }
  std::string Row(int row) const { return testing::ScreenRow(port.Model(), row); }
  std::string Save() const { return SaveScreen(port.Model(), 1, 1, 25, 80); }

  DrawnScreen port;
};

TEST_F(SessionWindowTest, OpensFramedWithTitleShadowAndTextWindow) {
  const std::string before = Save();
  port.OpenSessionWindow(kTitle);

  const std::string row3 = Row(3);
  EXPECT_EQ(row3.substr(5, 3), "\xC9\xB5 ");
  EXPECT_EQ(row3.substr(7, 49), kTitle);
  EXPECT_EQ(row3.substr(56, 23), "\xC6" + std::string(21, '\xCD') + "\xBB");
  EXPECT_EQ(At(3, 7).attr, 0x01);
  EXPECT_EQ(At(3, 8).attr, 0x1F);
  EXPECT_EQ(At(3, 56).attr, 0x1F);
  EXPECT_EQ(At(3, 57).attr, 0x01);
  EXPECT_EQ(Row(24).substr(5, 74), "\xC8" + std::string(72, '\xCD') + "\xBC");
  for (int r = 4; r <= 23; ++r) {
    EXPECT_EQ(Row(r).substr(5, 74), "\xBA" + std::string(72, ' ') + "\xBA");
    EXPECT_EQ(At(r, 40).attr, 0x01);
  }

  // The shadow recolours what it falls on; column 80 keeps the old screen.
  auto original = [&](int r, int c) {
    // The saved image holds two leading bytes, then a character and an attribute for each cell,
    // row by row. Row 3, column 4 is at 2 + 2 * (2 * 80 + 3) = 328.
    const std::size_t at = 2 + 2 * ((r - 1) * 80 + (c - 1));
    return Cell{static_cast<std::uint8_t>(before[at]), static_cast<std::uint8_t>(before[at + 1])};
  };
  // Shadowed cells keep their character and take attribute 8. The next loop takes cells just
  // outside the shadow, and one in column 80, which must be untouched.
  for (auto [r, c] : {std::pair{4, 4}, {24, 5}, {25, 4}, {25, 77}}) {
    EXPECT_EQ(At(r, c), (Cell{original(r, c).ch, 8})) << r << "," << c;
  }
  for (auto [r, c] : {std::pair{3, 4}, {25, 78}, {4, 3}, {10, 80}}) {
    EXPECT_EQ(At(r, c), original(r, c)) << r << "," << c;
  }

  // A reference to the live model, so the checks after closing see the new state.
  const Screen& screen = port.Model();
  EXPECT_EQ(screen.WindowTop(), 5);
  EXPECT_EQ(screen.WindowLeft(), 8);
  EXPECT_EQ(screen.WindowBottom(), 23);
  EXPECT_EQ(screen.WindowRight(), 77);
  EXPECT_EQ(screen.CursorScreenRow(), 5);
  EXPECT_EQ(screen.CursorScreenCol(), 8);
  EXPECT_EQ(screen.Fg(), 15);
  EXPECT_EQ(screen.Bg(), 0);

  // Closing puts back rows 1-25, columns 1-79 and the whole-screen window;
  // the text goes on behind the line the window opened below, or under it.
  port.Print("written in the window");
  ASSERT_TRUE(port.CloseSessionWindow(AfterWindow::ActivityLine));
  EXPECT_EQ(Save(), before);
  EXPECT_EQ(screen.WindowRight(), 80);
  EXPECT_EQ(screen.WindowBottom(), 25);
  EXPECT_EQ(screen.CursorScreenRow(), 24);
  EXPECT_EQ(screen.CursorScreenCol(), 32);
  // Only once.
  EXPECT_FALSE(port.CloseSessionWindow(AfterWindow::BelowActivityLine));
  // The cursor now stands on row 24 again, so the second window remembers the same row and closing
  // it goes to row 25.
  port.OpenSessionWindow(kTitle);
  ASSERT_TRUE(port.CloseSessionWindow(AfterWindow::BelowActivityLine));
  EXPECT_EQ(screen.CursorScreenRow(), 25);
  EXPECT_EQ(screen.CursorScreenCol(), 1);
}

// With the 21 characters added, the title ends in column 77. The closing 0xC6 lands in column 78,
// right beside the frame's corner in 79.
TEST_F(SessionWindowTest, DebugTitleReachesColumn78) {
  const std::string title = kTitle + " {DEBUGGING MODE ON} ";
  ASSERT_EQ(title.size(), 70u);
  port.OpenSessionWindow(title);
  EXPECT_EQ(Row(3).substr(7, 70), title);
  EXPECT_EQ(At(3, 78), (Cell{0xC6, 0x01}));
  EXPECT_EQ(At(3, 79), (Cell{0xBB, 0x01}));
}

// The small window set here must survive, which shows that the refusal comes before the text
// window is reset to the full screen.
TEST_F(SessionWindowTest, ClosingAWindowNeverOpenedChangesNothing) {
  port.Model().SetWindow(2, 2, 10, 10);
  const std::string before = Save();
  EXPECT_FALSE(port.CloseSessionWindow(AfterWindow::ActivityLine));
  EXPECT_EQ(Save(), before);
  EXPECT_EQ(port.Model().WindowRight(), 10);
}

}  // namespace
}  // namespace zephanor::screen
