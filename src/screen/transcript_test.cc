/*
 * Prints through a screen with a transcript attached and compares the text that reaches the
 * stream. Text finishes the transcript first, so an open line gets its line end and held text is
 * written before the comparison. The cases cover where lines begin and end, what leaves no trace,
 * which table a byte is shown in and when the text is written.
 */
#include "screen/transcript.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace zephanor::screen {
namespace {

class TranscriptTest : public ::testing::Test {
 protected:
  TranscriptTest() : transcript(out) { screen.SetOutput(&transcript); }
  std::string Text() {
    transcript.Finish();
    return out.str();
  }
  Screen screen;
  // Declared ahead of the transcript, which keeps a reference to it.
  std::ostringstream out;
  Transcript transcript;
};

TEST_F(TranscriptTest, ForwardMoveOnTheRowPads) {
  screen.Print("abc");
  screen.Locate(1, 10);
  // "abc" ended before column 4, so 10 - 4 = 6 blanks go in between.
  screen.Print("x");
  screen.NewLine();
  EXPECT_EQ(Text(), "abc      x\n");
}

TEST_F(TranscriptTest, AnyOtherMoveStartsANewLine) {
  screen.Locate(10, 1);
  screen.Print("\xFE Executing session activity...");
  screen.Locate(20, 5);
  screen.Print("in the window");
  // The first text did end just before column 32, but the open line is now the one on row 20, so
  // this starts a new one.
  screen.Locate(10, 32);  // back behind the first line
  screen.Print("Completed!");
  screen.NewLine();
  screen.NewLine();
  EXPECT_EQ(Text(), "■ Executing session activity...\nin the window\nCompleted!\n\n");
}

TEST_F(TranscriptTest, AMoveEndsTheLineSoALineEndAfterItLeavesAnEmptyLine) {
  screen.Locate(23, 25);
  screen.Print("prompt");
  // This move ends the "prompt" line by itself; the NewLine after it then adds the empty one.
  screen.Locate(1, 1);
  screen.NewLine();
  screen.Print("next");
  EXPECT_EQ(Text(), "prompt\n\nnext\n");
}

TEST_F(TranscriptTest, WrapEndsTheLineOnceAndExactFillTakesOneLine) {
  screen.SetWindow(5, 8, 23, 77);
  screen.Print(std::string(70, '='));
  screen.NewLine();
  // The 71st character wraps and ends the line, which leaves "aa" for the next.
  screen.Print(std::string(72, 'a'));
  screen.NewLine();
  EXPECT_EQ(Text(), std::string(70, '=') + "\n" + std::string(70, 'a') + "\naa\n");
}

TEST_F(TranscriptTest, DirectWritesClearAndQuietTextLeaveNoTrace) {
  screen.Print("one");
  screen.PutCell(1, 10, Cell{'#', 7});
  screen.Clear();
  screen.SetQuiet(true);
  screen.Locate(3, 8);
  screen.Print(" TITLE ");
  screen.NewLine();
  screen.SetQuiet(false);
  // No line is open here, so column 4 puts no blanks before "two".
  screen.Locate(1, 4);
  screen.Print("two");
  // Clearing put the cursor home, which ended the first line.
  EXPECT_EQ(Text(), "one\ntwo\n");
}

TEST_F(TranscriptTest, BytesShowAsCodePage437Glyphs) {
  // The length is given because the text begins with a zero byte.
  screen.Print(std::string("\x00\x01\x1B\xC4\xFE", 5));
  EXPECT_EQ(Text(), " ☺←─■\n");
}

TEST_F(TranscriptTest, TextShowsInTheTableItWasPrintedIn) {
  screen.SetCodePage(CodePage::Cp865);
  screen.Print("From: ");
  screen.SetTextPage(CodePage::Cp866);
  // 0x9B is printed here and again in the screen's table below, and shows as a different letter
  // each time.
  screen.Print("\x88\xA2\xA0\xAD \x9B");
  screen.SetTextPage(CodePage::Screen);
  screen.Print(" \x9B\xFE");
  EXPECT_EQ(Text(), "From: Иван Ы ø■\n");
}

TEST_F(TranscriptTest, AsciiStandInsFollowTheTableToo) {
  Transcript ascii(out, Charset::Ascii);
  // From here the fixture's own transcript hears nothing, though both write to the same stream.
  screen.SetOutput(&ascii);
  screen.SetTextPage(CodePage::Cp866);
  screen.Print("\x88\xA2\xA0\xAD");
  screen.SetTextPage(CodePage::Screen);
  screen.Print("\x88");
  ascii.Finish();
  EXPECT_EQ(out.str(), "Ivane\n");
}

TEST_F(TranscriptTest, TextIsHeldUntilFlushAndThenWrittenWhole) {
  screen.Print("one");
  screen.NewLine();
  screen.Locate(5, 3);
  screen.Print("two");
  EXPECT_EQ(out.str(), "");
  transcript.Flush();
  // Flush writes the open line without ending it; the line end follows with the NewLine below.
  EXPECT_EQ(out.str(), "one\ntwo");
  screen.NewLine();
  EXPECT_EQ(Text(), "one\ntwo\n");
}

}  // namespace
}  // namespace zephanor::screen
