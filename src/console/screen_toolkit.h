#pragma once
// Direct screen work at absolute rows and columns: saving and restoring a
// rectangle, boxes with frames, titles and shadows, attributes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zephanor::console {

// The image of a rectangle: two header bytes (bottom - top, right - left),
// then character and attribute of every cell, row by row.
std::string SaveScreen(int top, int left, int bottom, int right);
void RestoreScreen(std::string_view image, int row, int col);
// Draws a framed box around the interior (top, left)-(bottom, right),
// growing from its centre unless delay is 0; a delay above 0 pauses with
// ScanDelay after each frame. Shadow 0 none, -1/-2 lower left (black/dark
// grey), -3 and below lower right, above 0 a shaded band in that attribute.
void DrawBox(int top, int left, int bottom, int right, int style, int attr, int delay, int shadow,
             int titleColour, std::string_view title);
// The interiors of the frames DrawBox draws while the box grows, the full
// box last.
struct BoxRect {
  int top, left, bottom, right;
  bool operator==(const BoxRect&) const = default;
};
std::vector<BoxRect> GrowingFrames(int top, int left, int bottom, int right);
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
