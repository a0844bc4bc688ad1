/*
 * Draws a framed window over the current screen, confines output to its inside, and later puts the
 * old screen back. The image that OpenSessionWindow returns is the only record of what was
 * covered; the caller keeps it and hands it to CloseSessionWindow. DebugPause works inside the
 * open window, since its positions count from the corner of the text window.
 */
#include "console/session_window.h"

#include <string>

#include "console/print.h"
#include "console/screen_toolkit.h"
#include "core/run_requests.h"
#include "platform/console_io.h"
#include "screen/screen.h"

namespace zephanor::console {

namespace {

constexpr int kBoxTop = 4, kBoxLeft = 7, kBoxBottom = 23, kBoxRight = 78;
constexpr int kTextTop = 5, kTextLeft = 8, kTextBottom = 23, kTextRight = 77;
constexpr int kTitleRow = 3;

}  // namespace

std::string OpenSessionWindow(const std::string& title) {
  auto& screen = screen::TheScreen();
  // Has to come before DrawBox, or the image would hold the frame. Column 80 is left out.
  std::string saved = SaveScreen(1, 1, 25, 79);
  DrawBox(kBoxTop, kBoxLeft, kBoxBottom, kBoxRight, 2, 1, 30, -2, 15, title);

  // The title bar decorates the full-screen view only; a transcript leaves
  // it out.
  screen.SetQuiet(true);
  SetColours(1, 0);
  screen.Locate(kTitleRow, 7);
  Print("\xB5");
  EndLine();
  // The title starts in column 8, so its closing mark falls in column 8 + size: 57 for 49
  // characters. With 70 it is 78, right beside the frame's corner in 79, so a longer title would
  // overwrite the corner.
  screen.Locate(kTitleRow, 7 + static_cast<int>(title.size()) + 1);
  Print("\xC6");
  EndLine();
  screen.Locate(kTitleRow, 8);
  SetColours(15, 1);
  Print(title);
  EndLine();
  screen.SetQuiet(false);

  // Set only after the title bar, which lies in row 3 outside this window. From here on Locate(1,
  // 1) means screen row 5, column 8.
  screen.SetWindow(kTextTop, kTextLeft, kTextBottom, kTextRight);
  screen.SetBg(0);
  screen.Locate(1, 1);
  return saved;
}

bool CloseSessionWindow(const std::string& savedScreen) {
  if (savedScreen.empty()) return false;
  // The window becomes the whole screen, whatever it was before OpenSessionWindow.
  screen::TheScreen().SetWindow(1, 1, screen::kRows, screen::kCols);
  RestoreScreen(savedScreen, 1, 1);
  return true;
}

PauseAnswer DebugPause() {
  auto& screen = screen::TheScreen();
  EndLine();
  SetColours(15, 1);
  // Window row 19, column 18 is screen row 23, column 25. The prompt is 36 wide in a window of 70,
  // which leaves 17 columns on each side.
  screen.Locate(19, 18);
  Print(" ENTER=Continue, S=Stop, N=Non-Stop ");
  SetColours(7, 0);
  // Colours and cursor are set before the wait, so after Enter or Esc, which clear nothing, the
  // next output starts at the top over the old text.
  screen.Locate(1, 1);
  platform::Tone(1600, 0.2);
  platform::Tone(1800, 0.2);
  platform::Tone(2000, 0.2);
  for (;;) {
    // When no key will ever come, the run goes on as after Enter.
    const int key = platform::WaitKey().value_or(13);
    switch (key) {
      case 13:
      case 27:
        return PauseAnswer::Continue;
      case 'S':
      case 's':
        screen.Clear();
        throw core::EndRequest{};
      case 'N':
      case 'n':
        screen.Clear();
        screen.Locate(1, 1);
        return PauseAnswer::NonStop;
      default:
        break;
    }
  }
}

}  // namespace zephanor::console
