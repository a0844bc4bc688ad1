#pragma once
// A console drawn cell by cell (the Windows console): what it keeps of the
// screen model from one update to the next, so that only rows that changed
// are written again, each cell's character as one UTF-16 unit, and when it
// draws. The system's calls that write the cells are a subclass's.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "screen/screen.h"

namespace zephanor::screen {

class DrawnCells {
 public:
  // Takes the model's cells as drawn now; the first and last row (from 1)
  // that differ from those drawn before, nothing when none does. After
  // Forget() every row counts as changed.
  std::optional<std::pair<int, int>> TakeChangedRows(const Screen& screen);
  void Forget() { valid_ = false; }
  // The character a cell taken last shows: its glyph in UTF-16, a space
  // where the glyph takes more than one unit.
  char16_t Character(const Screen& screen, int row, int col) const;
  std::uint8_t Attribute(int row, int col) const { return shown_[row - 1][col - 1].attr; }
  // True when the cursor's visibility is to be set: the first time, and
  // whenever it differs from what was set last.
  bool CursorToSet(bool visible);

 private:
  std::array<std::array<Cell, kCols>, kRows> shown_{};
  bool valid_ = false;
  std::optional<bool> cursorShown_;
};

// Shows the model on a console of cells at least 80 x 25, rows and columns
// from 1 at its window's top left. Only rows that changed are written: on
// Flush(), and otherwise at most every 30 ms.
class CellConsole : public ScreenOutput {
 public:
  explicit CellConsole(const Screen& screen) : screen_(screen) {}

  void Changed() override;
  void Flush() override { Update(); }
  // Clears the console's window; the next update draws every cell.
  void Start();
  // Draws what is left, then leaves the console on the line below the last
  // row with text (or at the model's cursor when that is further down).
  void Finish();

 protected:
  struct DrawnCell {
    char16_t ch;
    std::uint8_t attr;  // the PC attribute
  };
  virtual void ClearWindow() = 0;
  // Writes rows first to last, kCols cells each.
  virtual void DrawRows(int first, int last, std::span<const DrawnCell> cells) = 0;
  virtual void PlaceCursor(int row, int col) = 0;
  virtual void ShowCursor(bool visible) = 0;
  // Puts the console's own colours and cursor back, the cursor at the start
  // of the row; beyond the last row, on a new line below it.
  virtual void LeaveAt(int row) = 0;

 private:
  void Update();

  const Screen& screen_;
  DrawnCells drawn_;
  std::vector<DrawnCell> cells_;  // one update's, kept for the next
  bool dirty_ = true;
  std::optional<std::chrono::steady_clock::time_point> lastUpdate_;
};

}  // namespace zephanor::screen
