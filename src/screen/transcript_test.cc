/*
 * Checks the text a Transcript produces by comparing whole outputs, line ends and blanks included.
 * Most tests print through the fixture's transcript and read the result with Written, which
 * finishes it first. Tests for other code pages, the charset or the clock build a Transcript of
 * their own. The batch test moves a clock by hand to find the exact moment at which held text is
 * written.
 */
#include "screen/transcript.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace zephanor::screen {
namespace {

class TranscriptTest : public ::testing::Test {
 protected:
  // Finish ends a line that is still open, so an expected text ends in "\n" even where the test
  // made no last EndLine.
  std::string Written() {
    transcript.Finish();
    return out.str();
  }
  // Declared before transcript, which keeps a reference to it and so must not outlive it.
  std::ostringstream out;
  Transcript transcript{out};
};

TEST_F(TranscriptTest, AColumnForwardOnTheLinePadsAndOneBehindEndsIt) {
  transcript.Print("From: Ann");
  transcript.ToColumn(15);
  transcript.Print("Date: 1");
  // "Date: 1" starts at column 15 and ends before column 22. Column 3 lies behind that, so the
  // line ends, and "next" starts without padding.
  transcript.ToColumn(3);
  transcript.Print("next");
  transcript.EndLine();
  EXPECT_EQ(Written(), "From: Ann     Date: 1\nnext\n");
}

TEST_F(TranscriptTest, TheWindowAndThePromptEndTheOpenLine) {
  transcript.Print("\xFE Executing session activity...");
  transcript.OpenSessionWindow(" TITLE ");
  transcript.Print("in the window");
  transcript.PausePrompt("prompt");
  transcript.Print("after the pause");
  ASSERT_TRUE(transcript.CloseSessionWindow(AfterWindow::ActivityLine));
  // Behind the restored activity line on the screen, on a line of its own here.
  transcript.Print("Completed!");
  EXPECT_FALSE(transcript.CloseSessionWindow(AfterWindow::ActivityLine));
  // The first EndLine ends the "Completed!" line; the second finds no open line and writes an
  // empty one.
  transcript.EndLine();
  transcript.EndLine();
  EXPECT_EQ(Written(),
            "■ Executing session activity...\nin the window\nprompt\nafter the pause\n"
            "Completed!\n\n");
}

// The screen wraps at the window's edge; a transcript line is the whole line.
TEST_F(TranscriptTest, LinesAreWrittenWholeHoweverLong) {
  transcript.OpenSessionWindow(" TITLE ");
  transcript.Print(std::string(70, '='));
  transcript.EndLine();
  transcript.Print("\xFE Opening Netmail Directory: {" + std::string(60, 'N') + "}...");
  transcript.Print("12 Messages Located!");
  transcript.EndLine();
  EXPECT_EQ(Written(), std::string(70, '=') + "\n■ Opening Netmail Directory: {" +
                           std::string(60, 'N') + "}...12 Messages Located!\n");
}

TEST_F(TranscriptTest, ColoursClearingAndTheCursorLeaveNoTrace) {
  transcript.StartRun();
  transcript.Print(kWhite, "one");
  transcript.ClearWindow();
  transcript.ShowCursor(false);
  transcript.SetColours(15, 1);
  transcript.Print("two");
  transcript.RestoreColours();
  EXPECT_EQ(Written(), "one\ntwo\n");
}

TEST_F(TranscriptTest, BytesShowAsCodePage437Glyphs) {
  // The length is given because the first byte is a NUL, which would otherwise end the string at
  // once.
  transcript.Print(std::string("\x00\x01\x1B\xC4\xFE", 5));
  EXPECT_EQ(Written(), " ☺←─■\n");
}

TEST_F(TranscriptTest, TextShowsInTheTableItWasPrintedIn) {
  Transcript nordic(out, CodePage::Cp865);
  nordic.Print("From: ");
  // 0x9B appears in both tables: here it is Ы, and in the Cp865 text printed next it is ø.
  nordic.Text("\x88\xA2\xA0\xAD \x9B", CodePage::Cp866);
  nordic.Print(" \x9B\xFE");
  nordic.Finish();
  EXPECT_EQ(out.str(), "From: Иван Ы ø■\n");
}

TEST_F(TranscriptTest, AsciiStandInsFollowTheTableToo) {
  Transcript ascii(out, CodePage::Cp437, Charset::Ascii);
  // 0x88 is И in Cp866 and ê in Cp437, so the same byte gives "I" here and "e" below.
  ascii.Text("\x88\xA2\xA0\xAD", CodePage::Cp866);
  ascii.Print("\x88");
  ascii.Finish();
  EXPECT_EQ(out.str(), "Ivane\n");
}

TEST_F(TranscriptTest, TextIsHeldUntilFlushAndThenWrittenWhole) {
  transcript.Print("one");
  transcript.EndLine();
  transcript.Print("two");
  EXPECT_EQ(out.str(), "");
  transcript.Flush();
  EXPECT_EQ(out.str(), "one\ntwo");
  // Flush wrote "two" but left its line open, so this adds just the line end.
  transcript.EndLine();
  EXPECT_EQ(Written(), "one\ntwo\n");
}

TEST(TranscriptBatchTest, BetweenMessagesTextWaitsForTheIntervalOrTheSize) {
  std::ostringstream out;
  std::int64_t now = 5;
  Transcript transcript(out, CodePage::Cp437, Charset::Utf8, [&] { return now; });
  transcript.Print("first");
  transcript.EndLine();
  // The first message is written at once, the next ones within the interval
  // are held.
  transcript.FlushWhenDue();
  EXPECT_EQ(out.str(), "first\n");
  now += Transcript::kBatchInterval - 1;
  transcript.Print("second");
  transcript.EndLine();
  transcript.FlushWhenDue();
  EXPECT_EQ(out.str(), "first\n");
  // The last write was at 5, so the interval is now exactly full, and that already counts as due.
  now += 1;
  transcript.FlushWhenDue();
  EXPECT_EQ(out.str(), "first\nsecond\n");
  // A wait writes everything now, whatever the clock says.
  transcript.Print("third");
  transcript.FlushWhenDue();
  EXPECT_EQ(out.str(), "first\nsecond\n");
  transcript.Flush();
  EXPECT_EQ(out.str(), "first\nsecond\nthird");
  // More than the hold limit is written at the line's end, in time or not.
  transcript.EndLine();
  const std::string big(Transcript::kHoldLimit, 'x');
  // The clock stands still here. The "\n" still held, 65536 bytes and the next line end make
  // 65538, which is over the limit.
  transcript.Print(big);
  transcript.EndLine();
  EXPECT_EQ(out.str(), "first\nsecond\nthird\n" + big + "\n");
}

}  // namespace
}  // namespace zephanor::screen
