#pragma once
// The few printing steps every part of the program uses on the text window.

#include <string>
#include <string_view>

#include "screen/code_page.h"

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
// A message's own bytes (a header field, a line), drawn from its character
// set; what is printed after it is the program's again.
void PrintMessageText(int colour, std::string_view text, screen::CodePage charset);
void EndLine();
void EmptyLine();         // a line end alone
void Bullet(int colour);  // the bullet in a colour
// A number printed on its own: one blank, the digits, one blank.
void PrintNumber(long long n);

// The cursor, in the text window (rows and columns from 1).
void Locate(int row, int col);
// Moves the cursor to a column of the row it stands on.
void ToColumn(int col);
// The screen row the cursor stands on.
int CursorScreenRow();
void ShowCursor(bool visible);
// Blanks the text window in the current colours, cursor top-left.
void ClearWindow();

}  // namespace zephanor::console
