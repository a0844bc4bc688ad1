/*
 * Checks the result line and the log entries by filling in a judgement by hand, passing it through
 * the three presenter calls and reading back the screen model and the log queue. No message is
 * read or judged, so each test must set the fields the presenter branches on. The helpers share
 * one fixture, which holds the settings, the judgement, the screen and the log.
 */
#include "message/presenter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "message/test_message.h"
#include "screen/screen.h"

namespace zephanor::message {
namespace {

using testing::MessageFixture;

// A message judged to the end of its scan window, with this outcome.
void SetUpOutcome(MessageFixture& f, Outcome code) {
  // The trailing "!!." is there on purpose: the skip texts expect the name to be shown as "Sysop".
  f.msg.msg.MsgLines = MessageLines{testing::Header("John Doe", "Sysop!!.")};
  // Both this flag and scanned are needed; without them ShowBlock returns before it prints the "
  // Result:" label the helpers look for.
  f.msg.headerRead = true;
  f.msg.scanned = true;
  f.msg.outcome = code;
}

// Shows the message in its three steps, as the run does.
void Show(MessageFixture& f) {
  // Holds references into the fixture, so the fixture must outlive it. The 20 is the count shown
  // on the opening line.
  const MessageShown shown{f.settings, f.msg, f.fileName, 20};
  ShowBlock(shown, f.io.io);
  ShowOutcome(shown, f.io.io);
  ShowOutputName(shown, f.io.port);
}

// The texts of the log's entries.
std::vector<std::string> LoggedTexts(const MessageFixture& f) {
  std::vector<std::string> texts;
  for (const console::LogEntry& entry : zephanor::testing::Queued(f.io.log))
    texts.push_back(entry.text);
  return texts;
}

// The row of the result line, and the text behind " Result:" on it.
int ResultRow(const MessageFixture& f) {
  // Searches all the rows because the result line moves with the length of the block. If none
  // matches, the function returns 0, which is no row of the screen.
  for (int row = 1; row <= 25; ++row) {
    if (f.Row(row).starts_with("\xFE Result:")) return row;
  }
  return 0;
}
std::string Result(const MessageFixture& f) {
  // Needs a result line on the screen: the label is 9 bytes long, and substr throws if the row is
  // shorter.
  return f.Row(ResultRow(f)).substr(std::string("\xFE Result:").size());
}

// The texts of the outcomes, as the result line shows and the log keeps
// them.
TEST(PresenterTest, SkipTexts) {
  struct Case {
    Outcome outcome;
    // Matters for the invalid address, whose reason quotes it; the empty one must still show its
    // pair of quotes.
    const char* address;
    const char* reason;
  } cases[] = {
      {Outcome::kAlreadyFormatted, "", " Already Formatted by ZEPHANOR, (Skipped)"},
      {Outcome::kOwnAddress, "", " Address Match, Outbound, (Skipped)"},
      {Outcome::kOwnAka, "", " AKA Match, Outbound, (Skipped)"},
      {Outcome::kNothingMatched, "", " No Kludges Matched, (Skipped)"},
      {Outcome::kNoFormat, "", " Refused by NOFORMAT.CTL, (Skipped)"},
      {Outcome::kInTransit, "", " InTransit Message, (Skipped)"},
      {Outcome::kEchoMail, "", " Echo Mail Message, (Skipped)"},
      {Outcome::kNoKludges, "", " No KLUDGES, Not FTSC compliant, (Skipped)"},
      {Outcome::kInvalidAddress, "x", " \"x\", Invalid Address, (Skipped)"},
      {Outcome::kInvalidAddress, "", " \"\", Invalid Address, (Skipped)"},
      {Outcome::kGatewayFormatted, "", " Gateway Formatted by QORM, (Skipped)"},
      {Outcome::kEmptyMessage, "", " Empty Message, (Skipped)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReasonText(c.outcome, c.address), c.reason);
    MessageFixture f;
    SetUpOutcome(f, c.outcome);
    f.msg.replyAddress = c.address;
    Show(f);
    // The screen and the log must carry the same text, and comparing the whole list also proves
    // that it was logged once.
    const std::string text = std::string(" {To:Sysop}") + c.reason;
    EXPECT_EQ(Result(f), text);
    EXPECT_EQ(LoggedTexts(f), std::vector<std::string>{"{5.MSG}:" + text});
  }
}

TEST(PresenterTest, ReducedLogLevelLogsOnlyFormatted) {
  {
    MessageFixture f;
    SetUpOutcome(f, Outcome::kNothingMatched);
    f.settings.LogLevel.Read("2");
    Show(f);
    EXPECT_TRUE(zephanor::testing::Queued(f.io.log).empty());
  }
  MessageFixture f;
  SetUpOutcome(f, Outcome::kFormatted);
  // The same level that kept the skipped message out of the log above must let a formatted one
  // through.
  f.settings.LogLevel.Read("2");
  f.msg.replyAddress = "a@b";
  Show(f);
  EXPECT_EQ(Result(f), " From {a@b}, (Saved)");
  EXPECT_EQ(LoggedTexts(f), std::vector<std::string>{"Formatted: {5.MSG} {From:a@b}"})
      << "reported once";
}

TEST(PresenterTest, FormattedInWriteToModeWithRemovedLines) {
  MessageFixture f;
  SetUpOutcome(f, Outcome::kFormatted);
  f.settings.WriteTo.Give("");
  f.msg.replyAddress = "a@b";
  // Setting the count is enough for the note on the result line. The list of shown lines stays
  // empty, so no TAGGED rows appear.
  f.msg.scan.taggedCount = 2;
  f.msg.output.name = "43.MSG";
  Show(f);
  EXPECT_EQ(Result(f), " (TRUNCATED) From {a@b}, (Saved) (43.MSG)");
  // In this mode ShowOutputName ends the line, so the cursor stands one row below it.
  EXPECT_EQ(f.io.port.Model().CursorRow(), ResultRow(f) + 1) << "the result line is ended";
  EXPECT_TRUE(f.Logged("Formatted: {5.MSG} (TRUNCATED) {From:a@b} (43.MSG)"));
  EXPECT_EQ(zephanor::testing::Queued(f.io.log).size(), 1u) << "reported once";
}

// A message still in writing: the note on its opening line, logged at every
// log level, and nothing more.
TEST(PresenterTest, AMessageStillInWritingIsNotedOnItsOpeningLine) {
  MessageFixture f;
  f.msg.inWriting = true;
  f.settings.LogLevel.Read("2");
  Show(f);
  // The text is 88 characters long, so on 80 columns the first row ends with the space after "for"
  // and "next run" falls on the second; the two are joined before comparing.
  EXPECT_EQ(zephanor::testing::ScreenRow(f.io.port.Model(), 1) + f.Row(2),
            "\xFE Opening Netmail: {5.MSG} (20 Lines to Check)... Still being written, left for "
            "next run");
  // An empty third row shows that neither the header nor a result followed the note.
  EXPECT_EQ(f.Row(3), "");
  EXPECT_EQ(LoggedTexts(f),
            std::vector<std::string>{"{5.MSG} still being written, left for next run"});
}

}  // namespace
}  // namespace zephanor::message
