#include "screen/drawn_screen.h"

#include <string>

namespace zephanor::screen {

namespace {

// The session activity window: its frame, its text window and the row of
// its title bar.
constexpr int kBoxTop = 4, kBoxLeft = 7, kBoxBottom = 23, kBoxRight = 78;
constexpr int kTextTop = 5, kTextLeft = 8, kTextBottom = 23, kTextRight = 77;
constexpr int kTitleRow = 3;
// The column behind " Executing session activity..." and its bullet.
constexpr int kBehindActivity = 32;
// Where the debug pause's prompt bar stands in the window.
constexpr int kPauseRow = 19, kPauseCol = 18;

}  // namespace

DrawnScreen::DrawnScreen(CodePage page, RetraceWait wait) : wait_(std::move(wait)) {
  screen_.SetCodePage(page);
}

void DrawnScreen::SetColours(int fg, int bg) {
  screen_.SetFg(fg);
  screen_.SetBg(bg);
}

void DrawnScreen::Text(std::string_view bytes, CodePage page) {
  if (page == CodePage::Screen) {
    screen_.Print(bytes);
    return;
  }
  screen_.SetTextPage(page);
  screen_.Print(bytes);
  screen_.SetTextPage(CodePage::Screen);
}

void DrawnScreen::StartRun() {
  // The colours to give back at the end are those of the cell left of the
  // cursor (under it in the first and last column).
  int x = screen_.CursorScreenCol();
  if (x == 1) x = 2;
  if (x == kCols) x = kCols + 1;
  const int attr = screen_.GetCell(screen_.CursorScreenRow(), x - 1).attr;
  savedFg_ = attr & 15;
  savedBg_ = attr >> 4;
  screen_.Clear();
}

void DrawnScreen::OpenSessionWindow(std::string_view title) {
  activityRow_ = screen_.CursorScreenRow();
  underWindow_ = SaveScreen(screen_, 1, 1, kRows, kCols - 1);
  DrawBox(screen_, wait_, kBoxTop, kBoxLeft, kBoxBottom, kBoxRight, 2, 1, 30, -2, 15, title);

  // The title bar, printed as the DOS program printed it.
  SetColours(1, 0);
  screen_.Locate(kTitleRow, 7);
  screen_.Print("\xB5");
  screen_.NewLine();
  screen_.Locate(kTitleRow, 7 + static_cast<int>(title.size()) + 1);
  screen_.Print("\xC6");
  screen_.NewLine();
  screen_.Locate(kTitleRow, 8);
  SetColours(15, 1);
  screen_.Print(title);
  screen_.NewLine();

  screen_.SetWindow(kTextTop, kTextLeft, kTextBottom, kTextRight);
  screen_.SetBg(0);
  screen_.Locate(1, 1);
}

bool DrawnScreen::CloseSessionWindow(AfterWindow after) {
  if (underWindow_.empty()) return false;
  screen_.SetWindow(1, 1, kRows, kCols);
  RestoreScreen(screen_, underWindow_, 1, 1);
  underWindow_.clear();
  if (after == AfterWindow::ActivityLine) {
    screen_.Locate(activityRow_, kBehindActivity);
  } else {
    screen_.Locate(activityRow_ + 1, 1);
  }
  return true;
}

void DrawnScreen::PausePrompt(std::string_view text) {
  screen_.NewLine();
  SetColours(15, 1);
  screen_.Locate(kPauseRow, kPauseCol);
  screen_.Print(text);
  SetColours(7, 0);
  screen_.Locate(1, 1);
}

void DrawnScreen::Flush() {
  if (ScreenOutput* out = screen_.output()) out->Flush();
}

}  // namespace zephanor::screen
