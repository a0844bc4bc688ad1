#pragma once
// Direct work on a screen's cells at absolute rows and columns: saving and
// restoring a rectangle, boxes with frames, titles and shadows, attributes.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"

namespace zephanor::screen {

// The image of a rectangle: two header bytes (bottom - top, right - left),
// then character and attribute of every cell, row by row.
std::string SaveScreen(const Screen& screen, int top, int left, int bottom, int right);
void RestoreScreen(Screen& screen, std::string_view image, int row, int col);
// How long to wait between the frames of a growing box: the number of
// horizontal retrace periods (of a 31.5 kHz display). Nothing: no wait.
using RetraceWait = std::function<void(long periods)>;
// Draws a framed box around the interior (top, left)-(bottom, right),
// growing from its centre unless delay is 0; a delay above 0 waits
// (delay + 1) x 25 retrace periods after each frame. Shadow 0 none, -1/-2
// lower left (black/dark grey), -3 and below lower right, above 0 a shaded
// band in that attribute.
void DrawBox(Screen& screen, const RetraceWait& wait, int top, int left, int bottom, int right,
             int style, int attr, int delay, int shadow, int titleColour, std::string_view title);
// The interiors of the frames DrawBox draws while the box grows, the full
// box last.
struct BoxRect {
  int top, left, bottom, right;
  bool operator==(const BoxRect&) const = default;
};
std::vector<BoxRect> GrowingFrames(int top, int left, int bottom, int right);
void WriteAt(Screen& screen, std::string_view text, int row, int col, int attr);
void FillAttr(Screen& screen, int top, int left, int bottom, int right, int attr);
// Foreground 0-31 (16 + n blinks), background 0-15.
int MakeAttr(int fg, int bg);
struct FgBg {
  int fg;
  int bg;
};
FgBg SplitAttr(int attr);

}  // namespace zephanor::screen
