/*
 * Opens, closes and pauses the session window on a screen full of text and compares the cells with
 * saved images. The shared screen is filled first so that a cell changed or restored wrongly
 * stands out. Scripted keys take the place of a keyboard for the pause, and the number of keys
 * taken shows when it stopped reading.
 */
#include "console/session_window.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "console/print.h"
#include "console/screen_toolkit.h"
#include "core/run_requests.h"
#include "screen/screen.h"
#include "screen/transcript.h"
#include "test_host.h"
#include "test_support.h"

namespace zephanor::console {
namespace {

using screen::Cell;
using screen::TheScreen;
using zephanor::testing::KeysOnInput;

const std::string kTitle = " ZEPHANOR SESSION ACTIVITY WINDOW  {Esc} to Quit ";

Cell At(int row, int col) { return TheScreen().GetCell(row, col); }

// A screen full of text, as the settings summary leaves it.
void PrintedScreen() {
  testing::ResetScreen();
  // Rows 1-24 get a letter each, from "b" to "y", so a row put back in the wrong place would
  // differ. 80 characters fill a row, so no EndLine is needed.
  for (int r = 1; r <= 24; ++r) {
    Print(kLightCyan, std::string(80, static_cast<char>('a' + r)));
  }
}

TEST(SessionWindowTest, OpensFramedWithTitleShadowAndTextWindow) {
  PrintedScreen();
  // Two images are taken: the one with column 80 serves to show later that the column is
  // untouched, the one without is what opening should return.
  const std::string before = SaveScreen(1, 1, 25, 80);
  const std::string image = SaveScreen(1, 1, 25, 79);
  const std::string saved = OpenSessionWindow(kTitle);
  EXPECT_EQ(saved, image);

  const std::string row3 = testing::ScreenRow(3);
  // Offset 5 is column 6: the frame's corner, then the title's opening mark in column 7 and the
  // title's own leading blank in column 8.
  EXPECT_EQ(row3.substr(5, 3), "\xC9\xB5 ");
  EXPECT_EQ(row3.substr(7, 49), kTitle);
  // Column 57 holds the closing mark, 58-78 the 21 frame characters, 79 the corner.
  EXPECT_EQ(row3.substr(56, 23), "\xC6" + std::string(21, '\xCD') + "\xBB");
  EXPECT_EQ(At(3, 7).attr, 0x01);
  // 0x1F is foreground 15 on background 1; the marks beside the title are 0x01, foreground 1 on
  // background 0.
  EXPECT_EQ(At(3, 8).attr, 0x1F);
  EXPECT_EQ(At(3, 56).attr, 0x1F);
  EXPECT_EQ(At(3, 57).attr, 0x01);
  EXPECT_EQ(testing::ScreenRow(24).substr(5, 74), "\xC8" + std::string(72, '\xCD') + "\xBC");
  for (int r = 4; r <= 23; ++r) {
    EXPECT_EQ(testing::ScreenRow(r).substr(5, 74), "\xBA" + std::string(72, ' ') + "\xBA");
    EXPECT_EQ(At(r, 40).attr, 0x01);
  }

  // The shadow recolours what it falls on; column 80 keeps the old screen.
  auto original = [&](int r, int c) {
    // The image has two bytes ahead of the cells, then a character and an attribute byte per cell,
    // row by row. Row 4, column 4 is cell 3 * 80 + 3 = 243, so its bytes are at 488 and 489.
    const std::size_t at = 2 + 2 * ((r - 1) * 80 + (c - 1));
    return Cell{static_cast<std::uint8_t>(before[at]), static_cast<std::uint8_t>(before[at + 1])};
  };
  // These cells lie in the shadow, left of and below the frame: the character stays and the
  // attribute becomes 8.
  for (auto [r, c] : {std::pair{4, 4}, {24, 5}, {25, 4}, {25, 77}}) {
    EXPECT_EQ(At(r, c), (Cell{original(r, c).ch, 8})) << r << "," << c;
  }
  // Neighbours just beyond the shadow's ends and edge, and column 80, keep character and colour.
  for (auto [r, c] : {std::pair{3, 4}, {25, 78}, {4, 3}, {10, 80}}) {
    EXPECT_EQ(At(r, c), original(r, c)) << r << "," << c;
  }

  auto& screen = TheScreen();
  EXPECT_EQ(screen.WindowTop(), 5);
  EXPECT_EQ(screen.WindowLeft(), 8);
  EXPECT_EQ(screen.WindowBottom(), 23);
  EXPECT_EQ(screen.WindowRight(), 77);
  EXPECT_EQ(screen.CursorScreenRow(), 5);
  EXPECT_EQ(screen.CursorScreenCol(), 8);
  EXPECT_EQ(screen.Fg(), 15);
  EXPECT_EQ(screen.Bg(), 0);

  // Closing puts back rows 1-25, columns 1-79 and the whole-screen window.
  Print("written in the window");
  ASSERT_TRUE(CloseSessionWindow(saved));
  // Compares column 80 too, although the restored image lacks it: neither opening nor closing may
  // touch it.
  EXPECT_EQ(SaveScreen(1, 1, 25, 80), before);
  EXPECT_EQ(screen.WindowRight(), 80);
  EXPECT_EQ(screen.WindowBottom(), 25);
}

TEST(SessionWindowTest, DebugTitleReachesColumn78) {
  PrintedScreen();
  const std::string title = kTitle + " {DEBUGGING MODE ON} ";
  // The 49 characters of kTitle and 21 more fill columns 8-77, the longest title that leaves the
  // corner whole.
  ASSERT_EQ(title.size(), 70u);
  OpenSessionWindow(title);
  EXPECT_EQ(testing::ScreenRow(3).substr(7, 70), title);
  EXPECT_EQ(At(3, 78), (Cell{0xC6, 0x01}));
  EXPECT_EQ(At(3, 79), (Cell{0xBB, 0x01}));
}

TEST(SessionWindowTest, TranscriptShowsNoTitleBar) {
  testing::ResetScreen();
  std::ostringstream out;
  screen::Transcript transcript(out);
  TheScreen().SetOutput(&transcript);
  // Printed without EndLine, yet the expected text has a line break before "inside": opening the
  // window ends the line in the transcript.
  Print("\xFE Executing session activity...");
  OpenSessionWindow(kTitle);
  Print("inside");
  EndLine();
  // The screen outlives this test while the transcript is a local, so it must be detached before
  // it goes out of scope.
  TheScreen().SetOutput(nullptr);
  EXPECT_EQ(out.str(), "\u25A0 Executing session activity...\ninside\n");
}

TEST(SessionWindowTest, ClosingAWindowNeverOpenedChangesNothing) {
  PrintedScreen();
  // A small window makes an unwanted reset visible: the right edge would read 80 instead of 10.
  TheScreen().SetWindow(2, 2, 10, 10);
  const std::string before = SaveScreen(1, 1, 25, 80);
  EXPECT_FALSE(CloseSessionWindow(""));
  EXPECT_EQ(SaveScreen(1, 1, 25, 80), before);
  EXPECT_EQ(TheScreen().WindowRight(), 10);
}

TEST(SessionWindowTest, DebugPauseKeys) {
  enum Outcome { kContinue, kNonStop, kStop };
  struct Case {
    std::string keys;
    // Keys read before the pause ended. "n\r" takes 1 and leaves the Enter unread; "x?\x01\r"
    // takes 4, as the first three are ignored.
    long taken;
    Outcome outcome;
  };
  const std::vector<Case> cases = {
      {"\r", 1, kContinue}, {"\x1B", 1, kContinue}, {"x?\x01\r", 4, kContinue},
      {"n\r", 1, kNonStop}, {"N", 1, kNonStop},     {"s", 1, kStop},
      {"aS\r", 2, kStop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    PrintedScreen();
    OpenSessionWindow(kTitle);
    Print(kLightCyan, "message block");
    KeysOnInput input(c.keys);
    if (c.outcome == kStop) {
      // S asks for the normal end of the run.
      EXPECT_THROW(DebugPause(), core::EndRequest);
      EXPECT_EQ(input.Taken(), c.taken);
      continue;
    }
    const PauseAnswer answer = DebugPause();
    EXPECT_EQ(input.Taken(), c.taken);
    auto& screen = TheScreen();
    EXPECT_EQ(screen.CursorScreenRow(), 5);
    EXPECT_EQ(screen.CursorScreenCol(), 8);
    EXPECT_EQ(screen.Fg(), 7);
    EXPECT_EQ(screen.Bg(), 0);
    const std::string prompt = " ENTER=Continue, S=Stop, N=Non-Stop ";
    if (c.outcome == kContinue) {
      EXPECT_EQ(answer, PauseAnswer::Continue);
      EXPECT_EQ(testing::ScreenRow(23).substr(24, prompt.size()), prompt);
      EXPECT_EQ(At(23, 25).attr, 0x1F);
      // Enter and Esc leave the message on the screen, with the prompt below it.
      EXPECT_EQ(testing::ScreenRow(5).substr(7, 13), "message block");
    } else {
      EXPECT_EQ(answer, PauseAnswer::NonStop);
      // N blanks the text window, prompt included, before the run goes on.
      for (int r = 5; r <= 23; ++r) {
        EXPECT_EQ(testing::ScreenRow(r).substr(7, 70), std::string(70, ' ')) << r;
      }
    }
  }

  // Once the input has ended no key will come: the run goes on as after Enter.
  PrintedScreen();
  OpenSessionWindow(kTitle);
  KeysOnInput none("");
  EXPECT_EQ(DebugPause(), PauseAnswer::Continue);
}

}  // namespace
}  // namespace zephanor::console
