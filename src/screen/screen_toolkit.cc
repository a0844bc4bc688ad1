/*
 * Draws on and copies rectangles of a Screen, going through GetCell and PutCell so that the cursor
 * and window play no part. DrawBox either draws the finished box at once or walks the rectangles
 * from GrowingFrames. For each one DrawFrame builds the border lines, writes them with WriteAt one
 * cell outside the interior, and lets DrawShadow add the shadow beyond that. SaveScreen and
 * RestoreScreen share a byte layout and must change together.
 */
#include "screen/screen_toolkit.h"

#include <algorithm>
#include <cstdint>

namespace zephanor::screen {

namespace {

struct FrameChars {
  char topLeft, topFill, topRight, left, right, bottomLeft, bottomFill, bottomRight;
};

// An unknown style yields blanks, so the border area is still painted in the box's attribute.
FrameChars FrameFor(int style) {
  switch (style) {
    case 1:
      return {'\xDA', '\xC4', '\xBF', '\xB3', '\xB3', '\xC0', '\xC4', '\xD9'};
    case 2:
      return {'\xC9', '\xCD', '\xBB', '\xBA', '\xBA', '\xC8', '\xCD', '\xBC'};
    case 3:
      return {'\xD6', '\xC4', '\xB7', '\xBA', '\xBA', '\xD3', '\xC4', '\xBD'};
    case 4:
      return {'\xD5', '\xCD', '\xB8', '\xB3', '\xB3', '\xD4', '\xCD', '\xBE'};
    case 5:
      return {'\xDC', '\xDC', '\xDC', '\xDD', '\xDE', '\xDF', '\xDF', '\xDF'};
    default:
      return {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  }
}

// The cell's page keeps its default; only character and attribute are set.
Cell MakeCell(char ch, int attr) {
  return Cell{static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(attr)};
}

// Takes the interior, not the frame, which reaches one cell further on each side. For interior
// rows 10-12 and columns 20-29, a left shadow covers columns 17-18 in rows 10-13 and columns 17-28
// in row 14.
void DrawShadow(Screen& screen, int t, int l, int b, int r, int shadow) {
  if (shadow == 0) return;
  if (shadow == -1 || shadow == -2) {
    const int attr = shadow == -1 ? 0 : 8;
    FillAttr(screen, t, l - 3, b + 1, l - 2, attr);
    FillAttr(screen, b + 2, l - 3, b + 2, r - 1, attr);
  } else if (shadow <= -3) {
    FillAttr(screen, t, r + 2, b + 1, r + 3, 8);
    FillAttr(screen, b + 2, l + 1, b + 2, r + 3, 8);
  } else {
    // Unlike the other shadows, which only recolour what is there, this one replaces the
    // characters too.
    const std::string side(2, '\xB0');
    for (int row = t; row <= b + 1; ++row) WriteAt(screen, side, row, l - 3, shadow);
    WriteAt(screen, std::string(static_cast<std::size_t>(r - l + 3), '\xB0'), b + 2, l - 3, shadow);
  }
}

// One frame around the interior (t, l)-(b, r).
void DrawFrame(Screen& screen, int t, int l, int b, int r, int style, int attr, int shadow,
               int titleColour, std::string_view title) {
  const FrameChars f = FrameFor(style);
  const std::size_t w = static_cast<std::size_t>(r - l + 1);
  std::string top = f.topLeft + std::string(w, f.topFill) + f.topRight;
  const std::string middle = f.left + std::string(w, ' ') + f.right;
  const std::string bottom = f.bottomLeft + std::string(w, f.bottomFill) + f.bottomRight;

  // The line includes both corners, so a title needs an interior at least 2 wide to hold its
  // brackets.
  if (!title.empty() && top.size() >= 4) {
    // Two corners and two brackets take 4 cells: an interior of 6 leaves 8 - 4 = 4 letters, and
    // "LONG TITLE" becomes "LONG".
    const std::string_view shown = title.substr(0, top.size() - 4);
    top.replace(1, shown.size() + 2, std::string("[").append(shown) + "]");
    WriteAt(screen, top, t - 1, l - 1, attr);
    // Written over the top line a second time so that only the letters change colour; the brackets
    // keep the box's attribute.
    WriteAt(screen, shown, t - 1, l + 1, MakeAttr(titleColour, SplitAttr(attr).bg));
  } else {
    WriteAt(screen, top, t - 1, l - 1, attr);
  }
  // The middle line holds spaces, so the interior is cleared, and with it the border of a smaller
  // frame drawn before.
  for (int row = t; row <= b; ++row) WriteAt(screen, middle, row, l - 1, attr);
  WriteAt(screen, bottom, b + 1, l - 1, attr);
  DrawShadow(screen, t, l, b, r, shadow);
}

}  // namespace

// The header holds differences, not counts, each in one byte. A cell's page is not stored, so
// restoring gives cells the default page.
std::string SaveScreen(const Screen& screen, int top, int left, int bottom, int right) {
  std::string image;
  image += static_cast<char>(bottom - top);
  image += static_cast<char>(right - left);
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      const Cell cell = screen.GetCell(row, col);
      image += static_cast<char>(cell.ch);
      image += static_cast<char>(cell.attr);
    }
  }
  return image;
}

void RestoreScreen(Screen& screen, std::string_view image, int row, int col) {
  if (image.size() < 2) return;
  // Read as unsigned, or a difference above 127 could turn negative where char is signed.
  const int bottom = static_cast<std::uint8_t>(image[0]) + row;
  const int right = static_cast<std::uint8_t>(image[1]) + col;
  std::size_t at = 2;
  for (int r = row; r <= bottom; ++r) {
    for (int c = col; c <= right; ++c) {
      // A short image restores what it holds and no more.
      if (at + 1 >= image.size()) return;
      screen.PutCell(
          r, c,
          Cell{static_cast<std::uint8_t>(image[at]), static_cast<std::uint8_t>(image[at + 1])});
      at += 2;
    }
  }
}

void DrawBox(Screen& screen, const RetraceWait& wait, int top, int left, int bottom, int right,
             int style, int attr, int delay, int shadow, int titleColour, std::string_view title) {
  if (delay == 0) {
    DrawFrame(screen, top, left, bottom, right, style, attr, shadow, titleColour, title);
    return;
  }
  for (const BoxRect& f : GrowingFrames(top, left, bottom, right)) {
    DrawFrame(screen, f.top, f.left, f.bottom, f.right, style, attr, shadow, titleColour, title);
    // A delay of 1 waits 50 periods. A negative delay, or an empty wait, still draws every frame
    // but without pausing.
    if (delay > 0 && wait) wait(static_cast<long>(delay + 1) * 25);
  }
}

std::vector<BoxRect> GrowingFrames(int top, int left, int bottom, int right) {
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  // The box grows from its centre, faster along its longer side.
  int rowStep = 1;
  int colStep = 1;
  if (width < height) {
    // The step is the ratio of the sides rounded to nearest: 20 rows by 4 columns gives (20 + 2) /
    // 4 = 5. The shorter side is the divisor, so a box needs at least one row and one column.
    rowStep = std::max(1, (height + width / 2) / width);
  } else {
    colStep = std::max(1, (width + height / 2) / height);
  }
  // With an even side the seed is inside out: rows 4-23 start as top 14, bottom 13. It is never
  // stored, and the first step makes it 13-14.
  BoxRect f{top + height / 2, left + width / 2, bottom - height / 2, right - width / 2};
  const BoxRect full{top, left, bottom, right};
  std::vector<BoxRect> frames;
  do {
    // Each edge stops at its final place, so the loop ends once the slowest one arrives.
    f = BoxRect{std::max(f.top - rowStep, top), std::max(f.left - colStep, left),
                std::min(f.bottom + rowStep, bottom), std::min(f.right + colStep, right)};
    frames.push_back(f);
  } while (f != full);
  return frames;
}

// Text does not wrap; what runs past the right edge is dropped by PutCell.
void WriteAt(Screen& screen, std::string_view text, int row, int col, int attr) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    screen.PutCell(row, col + static_cast<int>(i), MakeCell(text[i], attr));
  }
}

// Reads each cell back first, so its character and page survive.
void FillAttr(Screen& screen, int top, int left, int bottom, int right, int attr) {
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      Cell cell = screen.GetCell(row, col);
      cell.attr = static_cast<std::uint8_t>(attr);
      screen.PutCell(row, col, cell);
    }
  }
}

int MakeAttr(int fg, int bg) { return (fg & 15) + 16 * (bg & 15) + ((fg & 16) ? 128 : 0); }

// Bit 128 returns to the foreground as 16, which leaves the background 0-7: 0x9E splits into 30
// and 1.
FgBg SplitAttr(int attr) { return FgBg{(attr & 15) + ((attr & 128) ? 16 : 0), (attr >> 4) & 7}; }

}  // namespace zephanor::screen
