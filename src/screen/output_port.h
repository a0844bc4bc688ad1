#pragma once
// The one port through which a run tells the sysop what it does: the status
// lines, a message's block, the summary, the errors and the questions. The
// driver owns the port it is given; what shows it is an implementation: the
// DOS screen drawn on a terminal or in the Windows console (DrawnScreen), the
// plain transcript for a file, a pipe or cron (Transcript), a recorder in the
// tests. Parts compose the texts; only an implementation prints.

#include <charconv>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/number_text.h"
#include "screen/code_page.h"

namespace zephanor::screen {

inline constexpr char kBullet = '\xFE';

// Colour numbers of the PC text screen the program uses.
enum Colour : int {
  kCyan = 3,
  kLightGrey = 7,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kYellow = 14,
  kWhite = 15,
  kBlinkingLightRed = 28,
};

// Where the text goes on once the session window is closed.
enum class AfterWindow {
  ActivityLine,       // behind the "Executing session activity..." line
  BelowActivityLine,  // at the start of the line below it
};

// A number's text form, made on the stack for a text of the port.
class NumberText {
 public:
  // "12", "-3".
  static NumberText Bare(long long n) { return NumberText(n, false); }
  // " 12", "-3".
  static NumberText Signed(long long n) { return NumberText(n, true); }
  operator std::string_view() const { return {text_, size_}; }

 private:
  NumberText(long long n, bool blankForSign) {
    char* at = text_;
    if (blankForSign && n >= 0) *at++ = ' ';
    size_ = static_cast<std::size_t>(std::to_chars(at, text_ + sizeof text_, n).ptr - text_);
  }

  char text_[24];  // a sign or blank and the digits of any long long
  std::size_t size_;
};

class OutputPort {
 public:
  virtual ~OutputPort() = default;

  // --- Text, in lines, in the current colours ---------------------------
  // Foreground 0-31 (16 + n is colour n blinking), background 0-15.
  virtual void SetColour(int fg) = 0;
  virtual void SetColours(int fg, int bg) = 0;
  // Text on the open line, every byte a character (none is a control code):
  // the program's own texts in the screen's code page (CodePage::Screen), a
  // message's bytes in the character set it names.
  virtual void Text(std::string_view bytes, CodePage page = CodePage::Screen) = 0;
  // The pieces in turn, as one text of the program's own.
  virtual void TextPieces(std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces) Text(piece);
  }
  // Ends the line; alone, an empty line.
  virtual void EndLine() = 0;
  // The next text of the open line starts at this column of the text window
  // (from 1); a column behind the text printed ends the line instead.
  virtual void ToColumn(int col) = 0;
  virtual void ShowCursor(bool visible) = 0;
  // Blanks the text window in the current colours; the next text starts at
  // its top left.
  virtual void ClearWindow() = 0;

  // --- The run's screens --------------------------------------------------
  // The start of a run: the colours found at the cursor are kept for
  // RestoreColours, and the screen is cleared.
  virtual void StartRun() = 0;
  // The colours StartRun found (light grey on black before it).
  virtual void RestoreColours() = 0;
  // The framed session activity window with its title; the text goes on in
  // it, from its top left.
  virtual void OpenSessionWindow(std::string_view title) = 0;
  // The full screen again as it was before the window, the text going on
  // where `after` says; false (nothing changes) when no window is open.
  virtual bool CloseSessionWindow(AfterWindow after) = 0;
  // The debug pause's prompt bar near the window's foot; the text goes on at
  // the window's top left.
  virtual void PausePrompt(std::string_view text) = 0;
  // Brings what shows the port up to date now: before every wait (a key, a
  // tone, a delay), at the end of each message and at exit.
  virtual void Flush() = 0;
  // Brings it up to date where it is due: between messages. A port that
  // writes in batches (the transcript) may hold its text a bounded time.
  virtual void FlushWhenDue() { Flush(); }

  // --- Shorthands -----------------------------------------------------------
  void Print(std::string_view text) { Text(text); }
  void Print(int colour, std::string_view text) {
    SetColour(colour);
    Text(text);
  }
  // A message's own bytes (a header field, a line) in its character set.
  void PrintMessageText(int colour, std::string_view text, CodePage charset) {
    SetColour(colour);
    Text(text, charset);
  }
  void EmptyLine() { EndLine(); }
  void Bullet(int colour) { Print(colour, std::string_view(&kBullet, 1)); }
  // A number on its own: one blank (or the sign), the digits, one blank.
  void PrintNumber(long long n) { Text(core::Signed(n) + " "); }
  // The pieces in turn in one colour: a line of the program's own put
  // together without a string for it.
  void PrintPieces(int colour, std::initializer_list<std::string_view> pieces) {
    SetColour(colour);
    TextPieces(pieces);
  }
  void PrintPieces(std::initializer_list<std::string_view> pieces) { TextPieces(pieces); }
};

}  // namespace zephanor::screen
