#include "console/print.h"

#include "platform/screen.h"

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

void EndLine() { platform::TheScreen().NewLine(); }

void EmptyLine() { platform::TheScreen().NewLine(); }

void Bullet(int colour) { Print(colour, std::string_view(&kBullet, 1)); }

void PrintNumber(long long n) { Print(Signed(n) + " "); }

std::string Signed(long long n) { return n < 0 ? std::to_string(n) : " " + std::to_string(n); }

std::string Bare(long long n) { return std::to_string(n); }

}  // namespace zephanor::console
