#include "screen/terminal.h"

#include <algorithm>
#include <string>

#include "core/keys_and_tones.h"

namespace zephanor::screen {

namespace {

constexpr auto kUpdateInterval = std::chrono::milliseconds(30);
constexpr std::string_view kCsi = "\x1b[";

// PC colours count blue as 1 and red as 4; ANSI the other way round.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

// The leading 0 clears an earlier blink, so each sequence stands alone. 0xDC gives "0;5;91;45":
// bit 7 blinks, foreground 12 is 90 + 1, background 5 is 40 + 5.
std::string SgrFor(std::uint8_t attr) {
  const int fg = attr & 15;
  const int bg = (attr >> 4) & 7;
  std::string sgr = "0;";
  if (attr & 0x80) sgr += "5;";
  sgr += std::to_string((fg & 8 ? 90 : 30) + kAnsiOfPc[fg & 7]);
  sgr += ';';
  sgr += std::to_string(40 + kAnsiOfPc[bg]);
  return sgr;
}

Terminal::Terminal(std::ostream& out, const Screen& screen, int rows, int cols, bool colour,
                   Charset charset)
    : out_(out), screen_(screen), rows_(rows), cols_(cols), colour_(colour), charset_(charset) {}

void Terminal::Start() {
  out_ << (colour_ ? "\x1b[0m" : "") << kCsi << "2J" << kCsi << "H";
  out_.flush();
  shownValid_ = false;
  // No attribute byte equals -1, so the first cell sent sets its colours.
  sentAttr_ = -1;
  dirty_ = true;
}

void Terminal::Changed() {
  dirty_ = true;
  const auto now = std::chrono::steady_clock::now();
  // A change that comes sooner only stays marked in dirty_ until a later Changed or a Flush.
  if (now - lastUpdate_ >= kUpdateInterval) {
    Update();
    out_.flush();
  }
}

void Terminal::Flush() {
  Update();
  out_.flush();
}

void Terminal::MoveTo(int row, int col) {
  pending_ += kCsi;
  pending_ += std::to_string(row);
  pending_ += ';';
  pending_ += std::to_string(col);
  pending_ += 'H';
}

void Terminal::Update() {
  lastUpdate_ = std::chrono::steady_clock::now();
  if (!dirty_) return;
  dirty_ = false;
  pending_.clear();
  const int rows = std::min(rows_, kRows);
  const int cols = std::min(cols_, kCols);
  for (int r = 1; r <= rows; ++r) {
    int nextCol = -1;  // where the terminal's cursor stands after our last glyph
    for (int c = 1; c <= cols; ++c) {
      const Cell cell = screen_.GetCell(r, c);
      Cell& shown = shown_[r - 1][c - 1];
      if (shownValid_ && cell == shown) continue;
      shown = cell;
      // A glyph in column 20 leaves the cursor in 21, so a changed neighbour needs no move; a
      // skipped cell does.
      if (c != nextCol) MoveTo(r, c);
      if (colour_ && cell.attr != sentAttr_) {
        pending_ += kCsi;
        pending_ += SgrFor(cell.attr);
        pending_ += 'm';
        sentAttr_ = cell.attr;
      }
      pending_ += Glyph(cell.ch, screen_.DrawnWith(cell.page), charset_);
      nextCol = c + 1;
    }
  }
  shownValid_ = true;

  // A pending wrap can put the model's cursor in column 81.
  MoveTo(std::min(screen_.CursorScreenRow(), rows),
         std::min({screen_.CursorScreenCol(), kCols, cols}));
  if (!cursorStateKnown_ || cursorShown_ != screen_.CursorVisible()) {
    cursorShown_ = screen_.CursorVisible();
    cursorStateKnown_ = true;
    pending_ += kCsi;
    pending_ += cursorShown_ ? "?25h" : "?25l";
  }
  out_ << pending_;
  pending_.clear();
}

void Terminal::Finish() {
  dirty_ = true;
  Update();
  // The shell goes on below the last row with text, or at the cursor when the
  // program left it further down.
  const int target = std::max(screen_.LastRowWithText() + 1, screen_.CursorScreenRow());
  if (colour_) out_ << kCsi << "0m";
  out_ << kCsi << "?25h";
  // Text in row 25 of a 25-row terminal gives target 26; the line end on the last row scrolls a
  // fresh line in.
  if (target > rows_) {
    out_ << kCsi << rows_ << ";1H\r\n";
  } else {
    out_ << kCsi << target << ";1H";
  }
  out_.flush();
}

std::string Terminal::RestoreSequence() const {
  std::string seq;
  if (colour_) seq += "\x1b[0m";
  seq += "\x1b[?25h";
  // Below the whole model: the last row in use is not known in advance.
  seq += "\x1b[" + std::to_string(std::min(rows_, kRows)) + ";1H\r\n";
  return seq;
}

bool TerminalWanted(std::string_view screenSetting, std::string_view term, bool isTerminal,
                    int rows, int cols) {
  if (screenSetting == "terminal") return true;
  if (screenSetting == "transcript") return false;
  if (term == "dumb") return false;
  return isTerminal && rows >= kRows && cols >= kCols;
}

Charset LocaleCharset(std::string_view locale) {
  std::string lower;
  for (char c : locale) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  const bool utf8 =
      lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
  return utf8 ? Charset::Utf8 : Charset::Ascii;
}

int TerminalKey(unsigned char first,
                const std::function<std::optional<unsigned char>()>& following) {
  if (first != 27) return first;
  // An arrow or function key arrives as ESC and more bytes at once: the rest
  // of the sequence (CSI, SS3 or an Alt key) is swallowed.
  const std::optional<unsigned char> next = following();
  if (!next) return first;
  if (*next == 'O') {
    following();
  } else if (*next == '[') {
    while (const std::optional<unsigned char> b = following()) {
      if (*b >= 0x40 && *b <= 0x7E) break;
    }
  }
  return core::kKeyExtended;
}

}  // namespace zephanor::screen
