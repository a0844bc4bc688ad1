/*
 * Keeps the screen's cells, text window, colours and cursor, and tells the attached output about
 * changes. Text goes in through Print, which splits it at the window's right edge and moves on
 * with AdvanceLine, which scrolls at the bottom. The window's edges and the cursor are screen
 * positions counted from 1, so each array access subtracts 1.
 */
#include "screen/screen.h"

#include <algorithm>

namespace zephanor::screen {

namespace {

bool OnScreen(int row, int col) { return row >= 1 && row <= kRows && col >= 1 && col <= kCols; }

}  // namespace

Screen::Screen() { Reset(); }

int Screen::CursorCol() const { return curCol_ - left_ + 1; }

std::uint8_t Screen::CurrentAttr() const {
  // Bit 7 is set by blinking or by a background from 8 up. Colour 28 on 1 gives 0x9C, and so does
  // 12 on 9.
  return static_cast<std::uint8_t>((fg_ & 15) | ((bg_ & 15) << 4) | ((fg_ & 16) ? 0x80 : 0));
}

void Screen::SetFg(int fg) { fg_ = fg & 31; }
void Screen::SetBg(int bg) { bg_ = bg & 15; }

void Screen::Print(std::string_view bytes) {
  if (bytes.empty()) return;
  const std::uint8_t attr = CurrentAttr();
  while (!bytes.empty()) {
    // The wrap is deferred until there is something to print on the next row,
    // so text that exactly fills a row followed by a line end takes one row.
    if (curCol_ > right_) AdvanceLine();
    // At least 1 here, since a pending wrap was just resolved, so every pass makes progress. In a
    // window ending at column 77, five bytes from column 75 go as three, then two on the next row.
    const std::size_t room = static_cast<std::size_t>(right_ - curCol_ + 1);
    const std::string_view piece = bytes.substr(0, std::min(room, bytes.size()));
    auto& row = cells_[curRow_ - 1];
    for (std::size_t i = 0; i < piece.size(); ++i) {
      row[curCol_ - 1 + i] = Cell{static_cast<std::uint8_t>(piece[i]), attr, textPage_};
    }
    curCol_ += static_cast<int>(piece.size());
    bytes.remove_prefix(piece.size());
  }
  if (out_) out_->Changed();
}

void Screen::NewLine() {
  AdvanceLine();
  if (out_) out_->Changed();
}

// Does not notify the output; the callers do that once when they are done.
void Screen::AdvanceLine() {
  curCol_ = left_;
  if (curRow_ >= bottom_) {
    ScrollUp();
  } else {
    ++curRow_;
  }
}

// Row r takes the cells of row r + 1, which is index r in the array. Going downwards, each row is
// read before it is overwritten. A window of one row skips the loop and is only blanked.
void Screen::ScrollUp() {
  for (int r = top_; r < bottom_; ++r) {
    std::copy(cells_[r].begin() + left_ - 1, cells_[r].begin() + right_,
              cells_[r - 1].begin() + left_ - 1);
  }
  std::fill(cells_[bottom_ - 1].begin() + left_ - 1, cells_[bottom_ - 1].begin() + right_,
            Cell{' ', CurrentAttr()});
}

void Screen::Clear() {
  const Cell blank{' ', CurrentAttr()};
  for (int r = top_; r <= bottom_; ++r) {
    std::fill(cells_[r - 1].begin() + left_ - 1, cells_[r - 1].begin() + right_, blank);
  }
  curRow_ = top_;
  curCol_ = left_;
  if (out_) out_->Changed();
}

void Screen::Locate(int row, int col) {
  // The cursor never leaves the window, whatever a caller asks.
  curRow_ = std::clamp(top_ + row - 1, top_, bottom_);
  // The limit is right_, so placing the cursor also drops a pending wrap.
  curCol_ = std::clamp(left_ + col - 1, left_, right_);
  if (out_) out_->Changed();
}

void Screen::SetWindow(int top, int left, int bottom, int right) {
  top_ = std::clamp(top, 1, kRows);
  // The lower limit is the top just set, so the window keeps at least one row: top 20 with bottom
  // 5 gives row 20 alone.
  bottom_ = std::clamp(bottom, top_, kRows);
  left_ = std::clamp(left, 1, kCols);
  right_ = std::clamp(right, left_, kCols);
  curRow_ = top_;
  curCol_ = left_;
  if (out_) out_->Changed();
}

void Screen::ShowCursor(bool visible) {
  cursorVisible_ = visible;
  if (out_) out_->Changed();
}

void Screen::PutCell(int row, int col, Cell cell) {
  if (!OnScreen(row, col)) return;
  cells_[row - 1][col - 1] = cell;
  if (out_) out_->Changed();
}

Cell Screen::GetCell(int row, int col) const {
  if (!OnScreen(row, col)) return Cell{};
  return cells_[row - 1][col - 1];
}

void Screen::Reset() {
  for (auto& row : cells_) row.fill(Cell{' ', 7});
  top_ = 1;
  left_ = 1;
  bottom_ = kRows;
  right_ = kCols;
  curRow_ = 1;
  curCol_ = 1;
  fg_ = 7;
  bg_ = 0;
  cursorVisible_ = true;
  screenPage_ = CodePage::Cp437;
  textPage_ = CodePage::Screen;
  // The output is dropped without the Flush that SetOutput would give it.
  out_ = nullptr;
}

int Screen::LastRowWithText() const {
  int last = 0;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      const std::uint8_t ch = GetCell(r, c).ch;
      // Bytes 0 and 0xFF count as blank like the space, and colours are ignored.
      if (ch != ' ' && ch != 0 && ch != 0xFF) last = r;
    }
  }
  return last;
}

}  // namespace zephanor::screen
