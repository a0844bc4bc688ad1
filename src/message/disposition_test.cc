#include "message/disposition.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "console/report_log.h"
#include "driver/session_state.h"
#include "message/message_record.h"
#include "message/test_message.h"
#include "platform/screen.h"
#include "test_support.h"

namespace zephanor::message {
namespace {

using testing::Logged;
using testing::Row;

void SetUpOutcome(int code) {
  zephanor::testing::ResetProgramState();
  console::logState.LoggingOn = true;
  zephanor::testing::SetCurrentMessage("5.MSG");
  msg.MsgTo = std::string("Sysop!!.", 8) + std::string(28, '\0');
  msg.ResultCode = code;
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
    SetUpOutcome(c.code);
    msg.ReplyAddress = c.address;
    ShowOutcome();
    const std::string text = std::string(" {To:Sysop}") + c.reason;
    EXPECT_EQ(Row(1), text) << c.code;
    EXPECT_TRUE(Logged("{5.MSG}:" + text)) << c.code;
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
  SetUpOutcome(-5);
  config::settings.LogLevel = 2;
  ShowOutcome();
  EXPECT_EQ(console::logState.LogQueueCount, 0);
  SetUpOutcome(3);
  config::settings.LogLevel = 2;
  msg.ReplyAddress = "a@b";
  ShowOutcome();
  EXPECT_TRUE(Logged("Formatted: {5.MSG} {From:a@b}"));
  EXPECT_EQ(Row(1), " From {a@b}, (Saved)");
  EXPECT_EQ(driver::session.FormattedCount, 1);
}

TEST(DispositionTest, FormattedInWriteToModeWithRemovedLines) {
  SetUpOutcome(1);
  config::settings.WriteToActive = true;
  msg.ReplyAddress = "a@b";
  msg.TaggedCount = 2;
  msg.TruncNote = " (TRUNCATED)";
  msg.OutName = "43.MSG";
  ShowOutcome();
  EXPECT_EQ(Row(1), " (TRUNCATED) From {a@b}, (Saved) (43.MSG)");
  EXPECT_EQ(platform::TheScreen().CursorRow(), 2) << "the result line is ended";
  EXPECT_TRUE(Logged("Formatted: {5.MSG} (TRUNCATED) {From:a@b} (43.MSG)"));
  EXPECT_EQ(driver::session.FormattedCount, 1);
}

}  // namespace
}  // namespace zephanor::message
