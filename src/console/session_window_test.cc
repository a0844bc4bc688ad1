/*
 * Feeds keys to DebugPause on a drawn session window and checks the answer, the number of keys
 * read and what is left on the screen. Enter and Esc keep the window's text and the prompt bar, N
 * blanks the window, and S ends in an exception, after which the screen is not checked. A last run
 * with no input covers the pause when no key can come.
 */
#include "console/session_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_requests.h"
#include "screen/drawn_screen.h"
#include "test_host.h"
#include "test_support.h"

namespace zephanor::console {
namespace {

using zephanor::testing::KeysOnInput;

// A screen full of text with the session window open on it.
void PrintedScreen(screen::DrawnScreen& port) {
  // Rows of 'b' to 'y' fill the screen, so a cleared cell stands out from one never touched.
  for (int r = 1; r <= 24; ++r) {
    port.Print(screen::kLightCyan, std::string(80, static_cast<char>('a' + r)));
  }
  port.OpenSessionWindow(" ZEPHANOR SESSION ACTIVITY WINDOW  {Esc} to Quit ");
}

TEST(DebugPauseTest, KeysAndWhatTheyLeaveOnTheScreen) {
  enum Outcome { kContinue, kNonStop, kStop };
  struct Case {
    std::string keys;
    long taken;
    Outcome outcome;
  };
  // Keys that mean nothing are read and dropped: "x?\x01\r" takes four reads up to Enter. A key
  // after the answer stays unread, so "n\r" takes one.
  const std::vector<Case> cases = {
      {"\r", 1, kContinue}, {"\x1B", 1, kContinue}, {"x?\x01\r", 4, kContinue},
      {"n\r", 1, kNonStop}, {"N", 1, kNonStop},     {"s", 1, kStop},
      {"aS\r", 2, kStop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    screen::DrawnScreen port;
    PrintedScreen(port);
    port.Print(screen::kLightCyan, "message block");
    KeysOnInput input(c.keys);
    if (c.outcome == kStop) {
      // S asks for the normal end of the run.
      EXPECT_THROW(DebugPause(port), core::EndRequest);
      EXPECT_EQ(input.Taken(), c.taken);
      continue;
    }
    const PauseAnswer answer = DebugPause(port);
    EXPECT_EQ(input.Taken(), c.taken);
    const screen::Screen& screen = port.Model();
    EXPECT_EQ(screen.CursorScreenRow(), 5);
    EXPECT_EQ(screen.CursorScreenCol(), 8);
    EXPECT_EQ(screen.Fg(), 7);
    EXPECT_EQ(screen.Bg(), 0);
    const std::string prompt = " ENTER=Continue, S=Stop, N=Non-Stop ";
    if (c.outcome == kContinue) {
      EXPECT_EQ(answer, PauseAnswer::Continue);
      EXPECT_EQ(testing::ScreenRow(port.Model(), 23).substr(24, prompt.size()), prompt);
      // 0x1F is bright white (15) on blue (1).
      EXPECT_EQ(screen.GetCell(23, 25).attr, 0x1F);
      EXPECT_EQ(testing::ScreenRow(port.Model(), 5).substr(7, 13), "message block");
    } else {
      EXPECT_EQ(answer, PauseAnswer::NonStop);
      // Offset 7 and 70 characters are columns 8 to 77; row 23, where the prompt bar stood, must
      // be blank too.
      for (int r = 5; r <= 23; ++r) {
        EXPECT_EQ(testing::ScreenRow(port.Model(), r).substr(7, 70), std::string(70, ' ')) << r;
      }
    }
  }

  // Once the input has ended no key will come: the run goes on as after Enter.
  screen::DrawnScreen port;
  PrintedScreen(port);
  KeysOnInput none("");
  EXPECT_EQ(DebugPause(port), PauseAnswer::Continue);
}

}  // namespace
}  // namespace zephanor::console
