/*
 * Compares the screen model with a copy of the cells last drawn. TakeChangedRows() updates that
 * copy as it compares, so a change is reported once. Character() takes the cell from the copy, not
 * the model, and so must follow it.
 */
#include "platform/drawn_cells.h"

#include <cstddef>
#include <string_view>

#include "screen/code_page.h"

namespace zephanor::platform {

using screen::CodePage;
using screen::kCodePages;

namespace {

// A glyph of one character of the Basic Multilingual Plane as its UTF-16
// unit; a space for any other (none, more than one, beyond the plane).
char16_t Utf16Unit(std::string_view glyph) {
  if (glyph.empty()) return u' ';
  const auto lead = static_cast<unsigned char>(glyph[0]);
  const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 0;
  if (length == 0 || glyph.size() != length) return u' ';
  // The bytes E2 96 88 give 2, then 0x96, then 0x2588; three bytes carry at most 16 bits, so the
  // final cast loses nothing.
  char32_t unit = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
  for (std::size_t i = 1; i < length; ++i) {
    unit = (unit << 6) | (static_cast<unsigned char>(glyph[i]) & 0x3F);
  }
  return static_cast<char16_t>(unit);
}

}  // namespace

std::optional<std::pair<int, int>> DrawnCells::TakeChangedRows(const screen::Screen& screen) {
  int first = 0, last = 0;
  for (int r = 1; r <= screen::kRows; ++r) {
    for (int c = 1; c <= screen::kCols; ++c) {
      const screen::Cell cell = screen.GetCell(r, c);
      screen::Cell& shown = shown_[r - 1][c - 1];
      if (valid_ && cell == shown) continue;
      shown = cell;
      if (first == 0) first = r;
      // Rows rise, so changes in rows 3 and 7 alone give {3, 7}, the unchanged rows between
      // included.
      last = r;
    }
  }
  valid_ = true;
  if (first == 0) return std::nullopt;
  return std::pair{first, last};
}

char16_t DrawnCells::Character(const screen::Screen& screen, int row, int col) const {
  const screen::Cell& cell = shown_[row - 1][col - 1];
  return Utf16Unit(screen::Glyph(cell.ch, screen.DrawnWith(cell.page)));
}

bool DrawnCells::CursorToSet(bool visible) {
  // An empty optional equals neither true nor false, so the first call gets past this.
  if (cursorShown_ == visible) return false;
  cursorShown_ = visible;
  return true;
}

}  // namespace zephanor::platform
