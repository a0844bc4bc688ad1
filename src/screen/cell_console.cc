/*
 * Compares the screen model with a kept copy of its cells and hands the span of rows that differ
 * to a subclass's drawing calls. A change sets a dirty flag, which Update() clears when it draws,
 * at once or on a later change or flush. The copy is refreshed before characters and attributes
 * are read from it.
 */
#include "screen/cell_console.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "screen/code_page.h"

namespace zephanor::screen {

namespace {

constexpr auto kUpdateInterval = std::chrono::milliseconds(30);

// A glyph of one character of the Basic Multilingual Plane as its UTF-16
// unit; a space for any other (none, more than one, beyond the plane).
char16_t Utf16Unit(std::string_view glyph) {
  if (glyph.empty()) return u' ';
  const auto lead = static_cast<unsigned char>(glyph[0]);
  const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 0;
  if (length == 0 || glyph.size() != length) return u' ';
  // Strips the lead byte's length bits; each later byte adds six: E2 94 80 gives 0x2, 0x94, then
  // 0x2500.
  char32_t unit = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
  for (std::size_t i = 1; i < length; ++i) {
    unit = (unit << 6) | (static_cast<unsigned char>(glyph[i]) & 0x3F);
  }
  return static_cast<char16_t>(unit);
}

}  // namespace

std::optional<std::pair<int, int>> DrawnCells::TakeChangedRows(const Screen& screen) {
  int first = 0, last = 0;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      const Cell cell = screen.GetCell(r, c);
      Cell& shown = shown_[r - 1][c - 1];
      // The scan never stops early, so the whole copy is current afterwards. Changes in rows 3 and
      // 7 give 3 to 7, unchanged rows between included.
      if (valid_ && cell == shown) continue;
      shown = cell;
      if (first == 0) first = r;
      last = r;
    }
  }
  valid_ = true;
  if (first == 0) return std::nullopt;
  return std::pair{first, last};
}

char16_t DrawnCells::Character(const Screen& screen, int row, int col) const {
  const Cell& cell = shown_[row - 1][col - 1];
  return Utf16Unit(Glyph(cell.ch, screen.DrawnWith(cell.page)));
}

bool DrawnCells::CursorToSet(bool visible) {
  // An empty optional equals neither bool, so the first call always reports a change.
  if (cursorShown_ == visible) return false;
  cursorShown_ = visible;
  return true;
}

void CellConsole::Changed() {
  dirty_ = true;
  // A change inside the interval stays dirty until another call; no timer draws it.
  if (!lastUpdate_ || std::chrono::steady_clock::now() - *lastUpdate_ >= kUpdateInterval) Update();
}

void CellConsole::Start() {
  ClearWindow();
  drawn_.Forget();
  dirty_ = true;
}

void CellConsole::Finish() {
  dirty_ = true;
  Update();
  LeaveAt(std::max(screen_.LastRowWithText() + 1, screen_.CursorScreenRow()));
}

void CellConsole::Update() {
  lastUpdate_ = std::chrono::steady_clock::now();
  if (!dirty_) return;
  dirty_ = false;
  if (const auto rows = drawn_.TakeChangedRows(screen_)) {
    const auto [first, last] = *rows;
    cells_.clear();
    for (int r = first; r <= last; ++r) {
      for (int c = 1; c <= kCols; ++c) {
        cells_.push_back({drawn_.Character(screen_, r, c), drawn_.Attribute(r, c)});
      }
    }
    DrawRows(first, last, cells_);
  }
  // The model's column can exceed kCols, so it is held at the last cell.
  PlaceCursor(screen_.CursorScreenRow(), std::min(screen_.CursorScreenCol(), kCols));
  if (drawn_.CursorToSet(screen_.CursorVisible())) ShowCursor(screen_.CursorVisible());
}

}  // namespace zephanor::screen
