#include "message/presenter.h"

#include <gtest/gtest.h>

#include "message/test_message.h"
#include "screen/screen.h"

namespace zephanor::message {
namespace {

using testing::MessageFixture;
using testing::Row;

void SetUpOutcome(MessageFixture& f, Outcome code) {
  f.msg.msg.MsgTo = std::string("Sysop!!.", 8) + std::string(28, '\0');
  f.msg.outcome = code;
}

void Show(MessageFixture& f) { ShowOutcome(f.settings, f.msg, f.fileName, f.io.log); }

// The codes and texts of the outcomes, as the result line shows and the log
// keeps them.
TEST(PresenterTest, SkipTexts) {
  struct Case {
    Outcome outcome;
    int code;
    const char* address;
    const char* reason;
  } cases[] = {
      {Outcome::kAlreadyFormatted, -1, "", " Already Formatted by ZEPHANOR, (Skipped)"},
      {Outcome::kOwnAddress, -3, "", " Address Match, Outbound, (Skipped)"},
      {Outcome::kOwnAka, -4, "", " AKA Match, Outbound, (Skipped)"},
      {Outcome::kNothingMatched, -5, "", " No Kludges Matched, (Skipped)"},
      {Outcome::kNoFormat, -10, "", " Refused by NOFORMAT.CTL, (Skipped)"},
      {Outcome::kInTransit, -11, "", " InTransit Message, (Skipped)"},
      {Outcome::kEchoMail, -12, "", " Echo Mail Message, (Skipped)"},
      {Outcome::kNoKludges, -13, "", " No KLUDGES, Not FTSC compliant, (Skipped)"},
      {Outcome::kInvalidAddress, -14, "x", " \"x\", Invalid Address, (Skipped)"},
      {Outcome::kInvalidAddress, -14, "", " \"\", Invalid Address, (Skipped)"},
      {Outcome::kGatewayFormatted, -15, "", " Gateway Formatted by QORM, (Skipped)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Code(c.outcome), c.code) << c.reason;
    EXPECT_EQ(ReasonText(c.outcome, c.address), c.reason);
    MessageFixture f;
    SetUpOutcome(f, c.outcome);
    f.msg.replyAddress = c.address;
    Show(f);
    const std::string text = std::string(" {To:Sysop}") + c.reason;
    EXPECT_EQ(Row(1), text) << c.code;
    EXPECT_TRUE(f.Logged("{5.MSG}:" + text)) << c.code;
  }
  EXPECT_EQ(Code(Outcome::kPending), 0);
  EXPECT_EQ(Code(Outcome::kFormatted), 1);
}

TEST(PresenterTest, ReducedLogLevelLogsOnlyFormatted) {
  {
    MessageFixture f;
    SetUpOutcome(f, Outcome::kNothingMatched);
    f.settings.LogLevel = 2;
    Show(f);
    EXPECT_TRUE(f.io.log.Entries().empty());
  }
  MessageFixture f;
  SetUpOutcome(f, Outcome::kFormatted);
  f.settings.LogLevel = 2;
  f.msg.replyAddress = "a@b";
  Show(f);
  EXPECT_TRUE(f.Logged("Formatted: {5.MSG} {From:a@b}"));
  EXPECT_EQ(Row(1), " From {a@b}, (Saved)");
  EXPECT_EQ(f.io.log.Entries().size(), 1u) << "reported once";
}

TEST(PresenterTest, FormattedInWriteToModeWithRemovedLines) {
  MessageFixture f;
  SetUpOutcome(f, Outcome::kFormatted);
  f.settings.WriteToActive = true;
  f.msg.replyAddress = "a@b";
  f.msg.scan.taggedCount = 2;
  f.msg.output.name = "43.MSG";
  Show(f);
  EXPECT_EQ(Row(1), " (TRUNCATED) From {a@b}, (Saved) (43.MSG)");
  EXPECT_EQ(screen::TheScreen().CursorRow(), 2) << "the result line is ended";
  EXPECT_TRUE(f.Logged("Formatted: {5.MSG} (TRUNCATED) {From:a@b} (43.MSG)"));
  EXPECT_EQ(f.io.log.Entries().size(), 1u) << "reported once";
}

}  // namespace
}  // namespace zephanor::message
