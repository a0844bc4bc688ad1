#include "console/print.h"

#include "core/number_text.h"
#include "screen/screen.h"

namespace zephanor::console {

void SetColour(int fg) { platform::TheScreen().SetFg(fg); }

void SetColours(int fg, int bg) {
  auto& screen = platform::TheScreen();
  screen.SetFg(fg);
  screen.SetBg(bg);
}

void Print(std::string_view text) { platform::TheScreen().Print(text); }

void Print(int colour, std::string_view text) {
  SetColour(colour);
  Print(text);
}

void PrintMessageText(int colour, std::string_view text, platform::CodePage charset) {
  auto& screen = platform::TheScreen();
  screen.SetTextPage(charset);
  Print(colour, text);
  screen.SetTextPage(platform::CodePage::Screen);
}

void EndLine() { platform::TheScreen().NewLine(); }

void EmptyLine() { platform::TheScreen().NewLine(); }

void Bullet(int colour) { Print(colour, std::string_view(&kBullet, 1)); }

void PrintNumber(long long n) { Print(core::Signed(n) + " "); }

void Locate(int row, int col) { platform::TheScreen().Locate(row, col); }

void ToColumn(int col) {
  auto& screen = platform::TheScreen();
  screen.Locate(screen.CursorRow(), col);
}

int CursorScreenRow() { return platform::TheScreen().CursorScreenRow(); }

void ShowCursor(bool visible) { platform::TheScreen().ShowCursor(visible); }

void ClearWindow() { platform::TheScreen().Clear(); }

}  // namespace zephanor::console
