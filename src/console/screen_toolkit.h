#pragma once
// Direct screen work at absolute rows and columns: saving and restoring a
// rectangle, boxes with frames, titles and shadows, attributes.

#include <cstdint>
#include <string>
#include <string_view>

namespace zephanor::console {

// The image of a rectangle: two header bytes (bottom - top, right - left),
// then character and attribute of every cell, row by row.
std::string SaveScreen(int top, int left, int bottom, int right);
void RestoreScreen(std::string_view image, int row, int col);
// Draws a framed box around the interior (top, left)-(bottom, right).
void DrawBox(int top, int left, int bottom, int right, int style, int attr,
             int delay, int shadow, int titleColour, std::string_view title);
void WriteAt(std::string_view text, int row, int col, int attr);
void FillAttr(int top, int left, int bottom, int right, int attr);
// Foreground 0-31 (16 + n blinks), background 0-15.
int MakeAttr(int fg, int bg);
struct FgBg {
  int fg;
  int bg;
};
FgBg SplitAttr(int attr);
// Waits (n + 1) x 25 horizontal retrace periods (terminal mode only).
void ScanDelay(int n);

}  // namespace zephanor::console
