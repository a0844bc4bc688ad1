#pragma once
// Terminal mode: the screen model shown on a VT / ECMA-48 terminal.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "screen/screen.h"

namespace zephanor::screen {

// Keeps a copy of what the terminal shows and sends only the cells that
// changed: on Flush(), and otherwise at most every 30 ms. Every byte is sent
// as its glyph in the cell's table, never raw.
class Terminal : public ScreenOutput {
 public:
  // Shows `screen` on `out`, a terminal of the given size; colour false
  // leaves out every colour escape (NO_COLOR).
  Terminal(std::ostream& out, const Screen& screen, int rows, int cols, bool colour,
           Charset charset = Charset::Utf8);

  void Changed() override;
  void Flush() override;

  // Clears the terminal; the next update sends every cell.
  void Start();
  // Sends what is left, then default colours, a visible cursor and the
  // cursor on the line below the last row with text (or at the model's
  // cursor when that is further down).
  void Finish();
  // What a fatal signal sends to put the terminal back; fixed in advance.
  std::string RestoreSequence() const;

 private:
  void Update();
  void MoveTo(int row, int col);

  std::ostream& out_;
  const Screen& screen_;
  int rows_, cols_;
  bool colour_;
  Charset charset_;
  std::string pending_;  // escapes and glyphs of one update
  std::array<std::array<Cell, kCols>, kRows> shown_{};
  bool shownValid_ = false;  // false: the terminal's cells are unknown
  bool dirty_ = true;
  int sentAttr_ = -1;  // the SGR state last sent; -1 unknown
  bool cursorShown_ = true;
  bool cursorStateKnown_ = false;
  std::chrono::steady_clock::time_point lastUpdate_{};
};

// The SGR parameters for a PC attribute byte: "0;5;91;44" and the like.
std::string SgrFor(std::uint8_t attr);

// Whether the run is shown on the terminal rather than as a transcript: as
// ZEPHANOR_SCREEN says ("terminal", "transcript"), never where TERM is
// "dumb", else on a terminal of at least 80 x 25.
bool TerminalWanted(std::string_view screenSetting, std::string_view term, bool isTerminal,
                    int rows, int cols);
// UTF-8 only when the locale's name says so ("de_DE.UTF-8", "C.utf8").
Charset LocaleCharset(std::string_view locale);

// The key a byte read from a terminal starts: the byte itself, or
// core::kKeyExtended for an escape sequence, whose other bytes `following`
// gives (nothing when no more follow at once).
int TerminalKey(unsigned char first,
                const std::function<std::optional<unsigned char>()>& following);

}  // namespace zephanor::screen
