#pragma once
// The 80 x 25 PC text screen as a model in memory: cells of a character byte,
// an attribute and the table that draws the byte, a text window with wrap,
// scroll and clear, the current colours and the cursor. The port that draws
// the DOS screen (DrawnScreen) owns one; an output shows it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/code_page.h"

namespace zephanor::screen {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
  // The table the byte is drawn from: the screen's code page, or a message's
  // own character set.
  CodePage page = CodePage::Screen;
  bool operator==(const Cell&) const = default;
};

// What shows the model (a terminal renderer, the Windows console): told of
// every change, and asked to catch up before a wait.
class ScreenOutput {
 public:
  virtual ~ScreenOutput() = default;
  // Any cell, the cursor or its visibility changed.
  virtual void Changed() = 0;
  // Called before every wait (keyboard, delay, tone) and at exit: bring the
  // real output up to date now.
  virtual void Flush() = 0;
};

class Screen {
 public:
  Screen();

  // Attaches the output that shows the model (nullptr: none). Not owned.
  // The output it replaces is brought up to date first.
  void SetOutput(ScreenOutput* out) {
    if (out_ != nullptr && out_ != out) out_->Flush();
    out_ = out;
  }
  ScreenOutput* output() const { return out_; }

  // --- Text window output, in the current colours --------------------
  // Prints every byte as a character (no byte is a control code here);
  // wraps at the window's right edge, scrolls at its bottom.
  void Print(std::string_view bytes);
  // Ends the line: the cursor goes to column 1 of the next window row,
  // scrolling the window when it stands on the last row.
  void NewLine();
  // Fills the window with blanks in the current colours, cursor top-left.
  void Clear();
  // Places the cursor at a row and column of the text window (from 1);
  // positions outside the window are brought to its nearest edge.
  void Locate(int row, int col);
  // The cursor position relative to the text window (from 1). After a
  // character landed in the window's last column the wrap is pending: the
  // column reads one past the window's width until the next character
  // (which starts the next row) or line end (which advances just one row).
  int CursorRow() const { return curRow_ - top_ + 1; }
  int CursorCol() const;
  // The cursor position on the screen (from 1).
  int CursorScreenRow() const { return curRow_; }
  // The row below which the shell may go on when the program ends: the
  // lowest row holding text, or 0 when none does.
  int LastRowWithText() const;
  int CursorScreenCol() const { return CursorCol() + left_ - 1; }
  // Confines the text window to screen rows top-bottom, columns left-right,
  // and puts the cursor at its top-left cell.
  void SetWindow(int top, int left, int bottom, int right);
  int WindowTop() const { return top_; }
  int WindowLeft() const { return left_; }
  int WindowBottom() const { return bottom_; }
  int WindowRight() const { return right_; }

  // Foreground 0-31 (16 + n is colour n blinking), background 0-15.
  void SetFg(int fg);
  void SetBg(int bg);
  int Fg() const { return fg_; }
  int Bg() const { return bg_; }
  // The attribute byte the current colours give.
  std::uint8_t CurrentAttr() const;

  // The screen's code page (437 unless the user chose another), which draws
  // every cell whose page is CodePage::Screen. Set before an output is
  // attached.
  void SetCodePage(CodePage page) { screenPage_ = page == CodePage::Screen ? screenPage_ : page; }
  CodePage ScreenCodePage() const { return screenPage_; }
  // The table text printed from now on is drawn from: CodePage::Screen for
  // the program's own texts, a message's character set for its bytes.
  void SetTextPage(CodePage page) { textPage_ = page; }
  CodePage TextPage() const { return textPage_; }
  // The table that draws a cell or text of the page.
  CodePage DrawnWith(CodePage page) const { return page == CodePage::Screen ? screenPage_ : page; }

  void ShowCursor(bool visible);
  bool CursorVisible() const { return cursorVisible_; }

  // --- Direct cell access: no cursor move, no scroll --------------------
  // Absolute positions; a write off the screen is ignored and a read off the
  // screen gives a blank in attribute 7.
  void PutCell(int row, int col, Cell cell);
  Cell GetCell(int row, int col) const;

  // Clears everything to the start state: blanks in attribute 7, full
  // window, cursor at 1,1, colours 7 on 0, cursor visible, text and screen
  // in code page 437, and no output attached.
  void Reset();

 private:
  void ScrollUp();
  void AdvanceLine();

  std::array<std::array<Cell, kCols>, kRows> cells_{};
  int top_ = 1, left_ = 1, bottom_ = kRows, right_ = kCols;
  int curRow_ = 1;
  int curCol_ = 1;  // may be right_ + 1: a wrap is pending
  int fg_ = 7, bg_ = 0;
  bool cursorVisible_ = true;
  CodePage screenPage_ = CodePage::Cp437;
  CodePage textPage_ = CodePage::Screen;
  ScreenOutput* out_ = nullptr;
};

}  // namespace zephanor::screen
