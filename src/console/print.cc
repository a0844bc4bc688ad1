/*
 * Forwards each printing step to the one shared screen, whose colours and cursor position persist
 * from call to call, so the order of calls decides how text looks and where it lands.
 */
#include "console/print.h"

#include "core/number_text.h"
#include "screen/screen.h"

namespace zephanor::console {

void SetColour(int fg) { screen::TheScreen().SetFg(fg); }

void SetColours(int fg, int bg) {
  auto& screen = screen::TheScreen();
  screen.SetFg(fg);
  screen.SetBg(bg);
}

void Print(std::string_view text) { screen::TheScreen().Print(text); }

// The colour stays in force afterwards, and the background is left as it was.
void Print(int colour, std::string_view text) {
  SetColour(colour);
  Print(text);
}

void PrintMessageText(int colour, std::string_view text, screen::CodePage charset) {
  screen::TheScreen().SetTextPage(charset);
  Print(colour, text);
  screen::TheScreen().SetTextPage(screen::CodePage::Screen);
}

void EndLine() { screen::TheScreen().NewLine(); }

void EmptyLine() { screen::TheScreen().NewLine(); }

// The bullet is a single char without a terminating zero, hence the explicit length of 1.
void Bullet(int colour) { Print(colour, std::string_view(&kBullet, 1)); }

// The blank in front comes from core::Signed, so 5 prints as " 5 ".
void PrintNumber(long long n) { Print(core::Signed(n) + " "); }

void Locate(int row, int col) { screen::TheScreen().Locate(row, col); }

void ToColumn(int col) {
  auto& screen = screen::TheScreen();
  screen.Locate(screen.CursorRow(), col);
}

int CursorScreenRow() { return screen::TheScreen().CursorScreenRow(); }

void ShowCursor(bool visible) { screen::TheScreen().ShowCursor(visible); }

void ClearWindow() { screen::TheScreen().Clear(); }

}  // namespace zephanor::console
