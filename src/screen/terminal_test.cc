/*
 * Checks the bytes a Terminal sends for a Screen, and the functions that pick colours, keys,
 * output mode and charset. The fixture's tests make a Terminal the screen's output, change the
 * screen, and read the stream with Take, which also empties it, so the next look shows just what
 * came after. VisibleText and HasSgr then tell the text in those bytes from the escape sequences.
 * The key and choice tests need no screen and run through tables of cases.
 */
#include "screen/terminal.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "core/keys_and_tones.h"
#include "test_support.h"

namespace zephanor::screen {
namespace {

// The text of a terminal stream without its escape sequences; fails the
// test on any control byte a terminal could act on besides CR, LF and BEL.
std::string VisibleText(const std::string& stream) {
  std::string text;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(stream[i]);
    if (c == 0x1B) {
      EXPECT_LT(i + 1, stream.size());
      EXPECT_EQ(stream[i + 1], '[') << "at " << i;
      // Parameter bytes run up to the first byte in 0x40..0x7E, which ends the sequence: in ESC [
      // 0 ; 91 m that is the m. The loop's own ++i then steps past it. A sequence cut short leaves
      // j at the stream's size, which ends the loop.
      std::size_t j = i + 2;
      while (j < stream.size() && !(stream[j] >= 0x40 && stream[j] <= 0x7E)) ++j;
      i = j;
    } else if (c == '\r' || c == '\n' || c == '\a') {
    } else {
      // c is unsigned, so the bytes of a UTF-8 glyph, 0x80 and up, pass and are kept.
      EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "raw byte " << int(c) << " at " << i;
      text += stream[i];
    }
  }
  return text;
}

// True when the stream holds a Select Graphic Rendition sequence (ESC [ ... m).
bool HasSgr(const std::string& stream) {
  for (std::size_t i = stream.find("\x1b["); i != std::string::npos;
       i = stream.find("\x1b[", i + 1)) {
    std::size_t j = i + 2;
    while (j < stream.size() && !(stream[j] >= 0x40 && stream[j] <= 0x7E)) ++j;
    if (j < stream.size() && stream[j] == 'm') return true;
  }
  return false;
}

class TerminalTest : public ::testing::Test {
 protected:
  std::string Take() {
    std::string s = out.str();
    out.str("");
    return s;
  }
  Screen screen;
  std::ostringstream out;
};

TEST_F(TerminalTest, SendsOnlyTheCellsThatChanged) {
  Terminal term(out, screen, 25, 80, true);
  screen.SetOutput(&term);
  term.Start();
  term.Flush();
  // The first Flush sends the whole blank screen, 2000 cells; the second finds no change and must
  // send nothing, not even a cursor move.
  EXPECT_EQ(VisibleText(Take()), std::string(80 * 25, ' '));

  term.Flush();
  EXPECT_EQ(Take(), "");

  screen.PutCell(10, 20, Cell{'Z', 0x1C});
  screen.PutCell(10, 21, Cell{'q', 0x1C});
  term.Flush();
  const std::string update = Take();
  EXPECT_EQ(VisibleText(update), "Zq");
  // Attribute 0x1C is foreground 12 on background 1, sent as 91 and 44. The two cells are
  // neighbours with the same attribute, so one cursor move and one colour sequence serve both.
  EXPECT_NE(update.find("\x1b[10;20H\x1b[0;91;44mZq"), std::string::npos) << update;
}

TEST_F(TerminalTest, MessageControlBytesNeverReachTheTerminalRaw) {
  Terminal term(out, screen, 25, 80, true);
  screen.SetOutput(&term);
  term.Start();
  term.Flush();
  Take();
  std::string bytes;
  for (int b = 0; b < 0x20; ++b) bytes += static_cast<char>(b);
  bytes += '\x7F';
  screen.Print(bytes);
  term.Flush();
  // VisibleText accepts CR, LF and BEL but drops them from its result, so a raw one would still
  // fail this comparison.
  EXPECT_EQ(VisibleText(Take()), testing::ShowBytes(bytes, CodePage::Cp437));
}

TEST_F(TerminalTest, EachCellIsDrawnFromItsTable) {
  screen.SetCodePage(CodePage::Cp850);
  Terminal term(out, screen, 25, 80, false, Charset::Utf8);
  screen.SetOutput(&term);
  term.Start();
  term.Flush();
  Take();
  // 0x9B is read in the screen's table, Cp850, and the next four bytes in Cp866. Together they
  // fill columns 1 to 5, so the cell put at column 6 completes the run.
  screen.Print("\x9B");
  screen.SetTextPage(CodePage::Cp866);
  screen.Print("\x88\xA2\xA0\xAD");
  screen.SetTextPage(CodePage::Screen);
  screen.PutCell(1, 6, Cell{0xC9, 7});
  term.Flush();
  EXPECT_EQ(VisibleText(Take()), "øИван╔");
}

TEST_F(TerminalTest, ColoursFollowThePcToAnsiOrder) {
  struct Case {
    // An int, so that a failure prints the attribute as a number and not as a character.
    int attr;
    const char* sgr;
  };
  // The PC keeps blue in bit 0 and red in bit 2, ANSI the other way round: 0x43 is red (4) behind
  // cyan (3), sent as 41 and 36. Foregrounds from 8 up go to the 90s, and the top bit, as in 0x86,
  // becomes the 5 for blinking.
  for (const Case& c : {Case{0x07, "0;37;40"}, Case{0x1F, "0;97;44"}, Case{0x43, "0;36;41"},
                        Case{0x86, "0;5;33;40"}, Case{0x69, "0;94;43"}}) {
    EXPECT_EQ(SgrFor(static_cast<std::uint8_t>(c.attr)), c.sgr) << c.attr;
  }
}

TEST_F(TerminalTest, NoColourSendsNoColourEscapes) {
  Terminal term(out, screen, 25, 80, false);
  screen.SetOutput(&term);
  term.Start();
  screen.SetFg(12);
  screen.SetBg(1);
  screen.Print("red on blue");
  // No Flush comes before this, so the text must be out by the time Finish returns.
  term.Finish();
  const std::string all = Take();
  EXPECT_FALSE(HasSgr(all)) << all;
  EXPECT_NE(all.find("red on blue"), std::string::npos);
  EXPECT_NE(all.find("\x1b[?25h"), std::string::npos);
}

TEST_F(TerminalTest, FinishPutsTheCursorBelowTheOutput) {
  Terminal term(out, screen, 30, 100, true);
  screen.SetOutput(&term);
  term.Start();
  screen.Locate(7, 1);
  screen.Print("last line");
  screen.ShowCursor(false);
  screen.Locate(3, 1);
  term.Flush();
  EXPECT_NE(Take().find("\x1b[?25l"), std::string::npos);
  term.Finish();
  const std::string end = Take();
  // The cursor was left on row 3, but the lowest text is on row 7, so the end position is row 8.
  // The cursor was also hidden and has to be shown again.
  EXPECT_NE(end.find("\x1b[0m\x1b[?25h\x1b[8;1H"), std::string::npos) << end;
}

// A terminal's bytes: an escape sequence is one extended key and is read to
// its end, no further; a lone Esc is Esc.
TEST(TerminalKeyTest, AnEscapeSequenceIsOneExtendedKey) {
  struct Case {
    std::string_view bytes;  // the first byte, then what follows at once
    int key;
    std::size_t left;  // bytes not taken
  } cases[] = {
      {"y", 'y', 0},
      {"\x1b", 27, 0},
      {"\x1b[A", core::kKeyExtended, 0},
      {"\x1bOPq", core::kKeyExtended, 1},
      {"\x1b[15~x", core::kKeyExtended, 1},
      {"\x1bx", core::kKeyExtended, 0},
  };
  // The callback hands out the bytes that follow at once and nullopt when there is none, which is
  // how a lone Esc is told from a sequence. What stays in rest shows where reading stopped: after
  // ESC O P the q is left.
  for (const Case& c : cases) {
    std::string_view rest = c.bytes.substr(1);
    const int key =
        TerminalKey(static_cast<unsigned char>(c.bytes[0]), [&]() -> std::optional<unsigned char> {
          if (rest.empty()) return std::nullopt;
          const unsigned char b = static_cast<unsigned char>(rest[0]);
          rest.remove_prefix(1);
          return b;
        });
    EXPECT_EQ(key, c.key) << c.bytes.substr(1);
    EXPECT_EQ(rest.size(), c.left) << c.bytes.substr(1);
  }
}

// ZEPHANOR_SCREEN decides first, then a dumb TERM, then the terminal's size.
TEST(TerminalChoiceTest, TheSettingThenTermThenTheSizeDecide) {
  const struct {
    std::string_view setting, term;
    bool isTerminal;
    int rows, cols;
    bool wanted;
  } cases[] = {
      {"", "xterm", true, 25, 80, true},
      {"", "xterm", true, 24, 80, false},
      {"", "xterm", true, 25, 79, false},
      {"", "xterm", false, 50, 132, false},
      {"", "dumb", true, 25, 80, false},
      {"terminal", "dumb", false, 0, 0, true},
      {"transcript", "xterm", true, 25, 80, false},
      {"other", "xterm", true, 25, 80, true},
  };
  for (const auto& c : cases) {
    // 25 rows by 80 columns is the smallest size accepted; one row or column fewer gives false.
    // The "terminal" setting wins even over a dumb TERM and a size of 0x0.
    EXPECT_EQ(TerminalWanted(c.setting, c.term, c.isTerminal, c.rows, c.cols), c.wanted)
        << c.setting << " " << c.term << " " << c.rows << "x" << c.cols;
  }
  EXPECT_EQ(LocaleCharset("de_DE.UTF-8"), Charset::Utf8);
  EXPECT_EQ(LocaleCharset("C.utf8"), Charset::Utf8);
  EXPECT_EQ(LocaleCharset("en_US.ISO-8859-1"), Charset::Ascii);
  EXPECT_EQ(LocaleCharset(""), Charset::Ascii);
}

}  // namespace
}  // namespace zephanor::screen
