#pragma once
// What a console drawn cell by cell (the Windows console) keeps of the
// screen model from one update to the next: the cells last drawn, so that
// only rows that changed are written again, each cell's character as one
// UTF-16 unit, and the cursor's visibility last set.

#include <array>
#include <optional>
#include <utility>

#include "screen/screen.h"

namespace zephanor::platform {

class DrawnCells {
 public:
  // Takes the model's cells as drawn now; the first and last row (from 1)
  // that differ from those drawn before, nothing when none does. After
  // Forget() every row counts as changed.
  std::optional<std::pair<int, int>> TakeChangedRows(const screen::Screen& screen);
  void Forget() { valid_ = false; }
  // The character a cell taken last shows: its glyph in UTF-16, a space
  // where the glyph takes more than one unit.
  char16_t Character(const screen::Screen& screen, int row, int col) const;
  std::uint8_t Attribute(int row, int col) const { return shown_[row - 1][col - 1].attr; }
  // True when the cursor's visibility is to be set: the first time, and
  // whenever it differs from what was set last.
  bool CursorToSet(bool visible);

 private:
  std::array<std::array<screen::Cell, screen::kCols>, screen::kRows> shown_{};
  bool valid_ = false;
  std::optional<bool> cursorShown_;
};

}  // namespace zephanor::platform
