#pragma once
// The few printing steps every part of the program uses on the text window.

#include <string>
#include <string_view>

namespace zephanor::console {

inline constexpr char kBullet = '\xFE';

// Colour numbers of the PC text screen the program uses.
enum Colour : int {
  kCyan = 3,
  kLightGrey = 7,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kYellow = 14,
  kWhite = 15,
  kBlinkingLightRed = 28,
};

void SetColour(int fg);  // foreground only
void SetColours(int fg, int bg);
void Print(std::string_view text);  // in the current colours
void Print(int colour, std::string_view text);
void EndLine();
void EmptyLine();         // a line end alone
void Bullet(int colour);  // the bullet in a colour
// A number printed on its own: one blank, the digits, one blank.
void PrintNumber(long long n);

// The signed text form of a whole number: " 12", "-3".
std::string Signed(long long n);
// The bare text form: "12".
std::string Bare(long long n);

}  // namespace zephanor::console
