#include "message/disposition.h"

#include <gtest/gtest.h>

#include "message/test_message.h"
#include "screen/screen.h"

namespace zephanor::message {
namespace {

using testing::MessageFixture;
using testing::Row;

void SetUpOutcome(MessageFixture& f, int code) {
  f.msg.MsgTo = std::string("Sysop!!.", 8) + std::string(28, '\0');
  f.msg.ResultCode = code;
}

TEST(DispositionTest, SkipTexts) {
  struct Case {
    int code;
    const char* address;
    const char* reason;
  } cases[] = {
      {-1, "", " Already Formatted by ZEPHANOR, (Skipped)"},
      {-3, "", " Address Match, Outbound, (Skipped)"},
      {-4, "", " AKA Match, Outbound, (Skipped)"},
      {-5, "", " No Kludges Matched, (Skipped)"},
      {-10, "", " Refused by NOFORMAT.CTL, (Skipped)"},
      {-11, "", " InTransit Message, (Skipped)"},
      {-12, "", " Echo Mail Message, (Skipped)"},
      {-13, "", " No KLUDGES, Not FTSC compliant, (Skipped)"},
      {-14, "x", " \"x\", Invalid Address, (Skipped)"},
      {-14, "", " \"\", Invalid Address, (Skipped)"},
      {-15, "", " Gateway Formatted by QORM, (Skipped)"},
  };
  for (const auto& c : cases) {
    MessageFixture f;
    SetUpOutcome(f, c.code);
    f.msg.ReplyAddress = c.address;
    ShowOutcome(f.Work());
    const std::string text = std::string(" {To:Sysop}") + c.reason;
    EXPECT_EQ(Row(1), text) << c.code;
    EXPECT_TRUE(f.Logged("{5.MSG}:" + text)) << c.code;
  }
}

TEST(DispositionTest, ToNameCleaned) {
  struct Case {
    std::string to;
    const char* shown;
  } cases[] = {
      {std::string("Sysop!!.\0\0\0", 11), "Sysop"},
      {std::string("John Doe\0garbage", 16), "John Doe"},
      {"A. B. \r\n", "A. B"},
      {" .!", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ToNameShown(c.to), c.shown);
}

TEST(DispositionTest, ReducedLogLevelLogsOnlyFormatted) {
  {
    MessageFixture f;
    SetUpOutcome(f, outcome::kNothingMatched);
    f.settings.LogLevel = 2;
    ShowOutcome(f.Work());
    EXPECT_TRUE(f.io.log.Entries().empty());
  }
  MessageFixture f;
  SetUpOutcome(f, outcome::kFormatted);
  f.settings.LogLevel = 2;
  f.msg.ReplyAddress = "a@b";
  ShowOutcome(f.Work());
  EXPECT_TRUE(f.Logged("Formatted: {5.MSG} {From:a@b}"));
  EXPECT_EQ(Row(1), " From {a@b}, (Saved)");
  EXPECT_EQ(f.io.log.Entries().size(), 1u) << "reported once";
}

TEST(DispositionTest, FormattedInWriteToModeWithRemovedLines) {
  MessageFixture f;
  SetUpOutcome(f, outcome::kFormatted);
  f.settings.WriteToActive = true;
  f.msg.ReplyAddress = "a@b";
  f.msg.TaggedCount = 2;
  f.msg.TruncNote = " (TRUNCATED)";
  f.msg.OutName = "43.MSG";
  ShowOutcome(f.Work());
  EXPECT_EQ(Row(1), " (TRUNCATED) From {a@b}, (Saved) (43.MSG)");
  EXPECT_EQ(screen::TheScreen().CursorRow(), 2) << "the result line is ended";
  EXPECT_TRUE(f.Logged("Formatted: {5.MSG} (TRUNCATED) {From:a@b} (43.MSG)"));
  EXPECT_EQ(f.io.log.Entries().size(), 1u) << "reported once";
}

}  // namespace
}  // namespace zephanor::message
