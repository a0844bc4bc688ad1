#include "message/reply_address.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "message/disposition.h"
#include "message/test_message.h"
#include "test_support.h"

namespace zephanor::message {
namespace {

using testing::MessageFixture;

// A message 5.MSG in the current directory, read whole, with these lines as
// its scan window.
void SetUpMessage(MessageFixture& f, const std::vector<std::string>& lines) {
  config::Settings& settings = f.settings;
  settings.CheckFor = {"REPLY-TO:", "FROM:"};
  settings.Origin = "1:234/56";
  settings.AkaNode = {"2:250/1"};
  settings.NoFormatList = {"\x01PID: BADTOSS"};
  MessageRecord& msg = f.msg;
  msg.MsgLines = {testing::Header()};
  msg.MsgLines.insert(msg.MsgLines.end(), lines.begin(), lines.end());
  msg.ScanCount = static_cast<int>(msg.MsgLines.size());
  msg.MsgFullyRead = true;
  // The incoming file the judged lines stand for, in the current directory.
  std::string text;
  for (const std::string& line : lines) text += line + "\r";
  std::ofstream("5.msg", std::ios::binary) << testing::Message(text);
  msg.Identity = platform::OpenDirectory("")->Identity("5.msg").value();
}

// True when 5.msg in the current directory holds a formatted message.
bool FormattedOnDisk() {
  std::ifstream in("5.msg", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes.find("\x01NOTE: ZEPHANOR") != std::string::npos;
}

using Outcome::kFormatted;

TEST(JudgeKludgesTest, FirstTestThatSettlesALineDecides) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    Outcome result;
    const char* address;
  } cases[] = {
      {"REPLYADDR kludge",
       {"\x01MSGID: 3:1/1 1a", "\x01REPLYADDR a@b.example", "Hi"},
       kFormatted,
       "a@b.example"},
      {"address line below REPLYADDR", {"\x01REPLYADDR a@b", "@QORMADDR a@b"}, Outcome::kAlreadyFormatted, ""},
      {"address line above REPLYADDR", {"@QORMADDR a@b", "\x01REPLYADDR a@b"}, Outcome::kAlreadyFormatted, ""},
      {"marker beats an earlier REPLYADDR",
       {"\x01REPLYADDR x@y", "Reply-To: a@b"},
       kFormatted,
       "a@b"},
      {"first configured marker on a line",
       {"\x01PID: X", "From: x Reply-To: a@b"},
       kFormatted,
       "a@b"},
      {"second marker", {"\x01PID: X", "From: John Doe <a@b>"}, kFormatted, "John Doe <a@b>"},
      {"gateway PID", {"\x01PID: QORM 4.0", "Reply-To: a@b"}, Outcome::kGatewayFormatted, ""},
      {"own MSGID", {"\x01MSGID: 1:234/56 1a2b3c4d", "Reply-To: a@b"}, Outcome::kOwnAddress, ""},
      {"AKA in ORIGID", {"\x01ORIGID: 2:250/1 abcd", "Reply-To: a@b"}, Outcome::kOwnAka, ""},
      {"foreign MSGID", {"\x01MSGID: 1:234/567 1a2b3c4d"}, Outcome::kNothingMatched, ""},
      {"mixed-case AREA:", {"\x01PID: X", "Area: FIDO", "Reply-To: a@b"}, Outcome::kEchoMail, ""},
      {"NOFORMAT.CTL entry", {"\x01pid: badtoss 1", "Reply-To: a@b"}, Outcome::kNoFormat, ""},
      {"marker above a NOFORMAT.CTL entry",
       {"Reply-To: a@b", "\x01PID: BADTOSS"},
       kFormatted,
       "a@b"},
      {"marker above an own MSGID", {"Reply-To: a@b", "\x01MSGID: 1:234/56 1a"}, kFormatted, "a@b"},
      {"removed line passed over", {"", "\x01REPLYADDR a@b"}, kFormatted, "a@b"},
      {"REPLYADDR with nothing behind", {"\x01REPLYADDR"}, Outcome::kInvalidAddress, ""},
      {"marker in a sentence",
       {"\x01PID: X", "please reply-to: me at home"},
       kFormatted,
       "me at home"},
      {"nothing matched", {"\x01PID: X", "Hello"}, Outcome::kNothingMatched, ""},
  };
  for (const auto& c : cases) {
    zephanor::testing::ScratchDir dir;
    MessageFixture f;
    SetUpMessage(f, c.lines);
    JudgeKludges(f.Work());
    f.Commit();
    EXPECT_EQ(f.msg.ResultCode, c.result) << c.name;
    EXPECT_EQ(f.msg.ReplyAddress, c.address) << c.name;
    EXPECT_EQ(FormattedOnDisk(), c.result == Outcome::kFormatted) << c.name;
    EXPECT_EQ(f.msg.WrittenFlag, c.result == Outcome::kFormatted) << c.name;
  }
}

TEST(JudgeKludgesTest, LinesOutsideTheScanWindowAreNotJudged) {
  zephanor::testing::ScratchDir dir;
  MessageFixture f;
  SetUpMessage(f, {"\x01PID: X", "Hi", "\x01REPLYADDR a@b"});
  f.msg.ScanCount = 3;
  JudgeKludges(f.Work());
  f.Commit();
  EXPECT_EQ(f.msg.ResultCode, Outcome::kNothingMatched);
}

TEST(CheckOwnAddressTest, AddressFollowedByBlankOrAt) {
  struct Case {
    const char* originId;
    Outcome result;  // kPending: no match
  } cases[] = {
      {"1:234/56 1a2b3c4d", Outcome::kOwnAddress},
      {"1:234/56@fidonet 1a2b3c4d", Outcome::kOwnAddress},
      {"1:234/567 1a2b3c4d", Outcome::kPending},
      {"11:234/56 1a2b3c4d", Outcome::kOwnAddress},
      {"1:234/56", Outcome::kPending},
      {"2:250/1 abcd", Outcome::kOwnAka},
      {"2:250/1@FidoNet abcd", Outcome::kOwnAka},
      {"2:250/10 abcd", Outcome::kPending},
  };
  zephanor::testing::ScratchDir dir;
  for (const auto& c : cases) {
    MessageFixture f;
    SetUpMessage(f, {});
    EXPECT_EQ(CheckOwnAddress(f.Work(), c.originId), c.result != Outcome::kPending) << c.originId;
    EXPECT_EQ(f.msg.ResultCode, c.result) << c.originId;
    EXPECT_EQ(f.io.errors.State().RoutineNumber, 24);
  }
  MessageFixture f;
  SetUpMessage(f, {});
  f.settings.Origin = "Unknown";
  EXPECT_FALSE(CheckOwnAddress(f.Work(), "unknown 1a2b"));
}

TEST(TakeReplyAddressTest, AfterTheMarkerAndOneCharacterTrimmed) {
  struct Case {
    const char* line;
    const char* marker;
    const char* address;
  } cases[] = {
      {"\x01REPLYADDR a@b", "REPLYADDR", "a@b"},
      {"\x01REPLYADDR:a@b", "REPLYADDR", "a@b"},
      {"\x01REPLYADDR: a@b  ", "REPLYADDR", "a@b"},
      {"\x01REPLYADDR", "REPLYADDR", ""},
      {"Reply-To: a@b", "REPLY-TO:", "a@b"},
      {"Reply-To:a@b", "REPLY-TO:", "@b"},
      {"From: John Doe <a@b>", "FROM:", "John Doe <a@b>"},
      // The address ends at its first control byte; what follows is not part
      // of it, and nothing before it may be left.
      {"\x01REPLYADDR a@b.c\nBcc: victim@evil.example", "REPLYADDR", "a@b.c"},
      {"\x01REPLYADDR a@b.c \r\nBcc: x@y", "REPLYADDR", "a@b.c"},
      {"\x01REPLYADDR a@b\x08\x08\x08x@y", "REPLYADDR", "a@b"},
      {"\x01REPLYADDR \x1B[8mx@y", "REPLYADDR", ""},
      {"\x01REPLYADDR a@b\tc", "REPLYADDR", "a@b"},
      {"\x01REPLYADDR a\x7F" "b", "REPLYADDR", "a"},
      {"Reply-To: a@b\x01", "REPLY-TO:", "a@b"},
      // Code page letters are not control bytes.
      {"From: J\x94rg <j@b>", "FROM:", "J\x94rg <j@b>"},
  };
  for (const auto& c : cases) EXPECT_EQ(TakeReplyAddress(c.line, c.marker), c.address) << c.line;
}

TEST(FormatMessageTest, AddressOf80IsTakenAnd81Refused) {
  for (int length : {1, 2, 80, 81}) {
    zephanor::testing::ScratchDir dir;
    const std::string address(length, 'a');
    MessageFixture f;
    SetUpMessage(f, {"\x01PID: X", "Reply-To: " + address});
    JudgeKludges(f.Work());
    f.Commit();
    const bool usable = length >= 2 && length <= 80;
    EXPECT_EQ(f.msg.ResultCode, usable ? Outcome::kFormatted : Outcome::kInvalidAddress) << length;
    EXPECT_EQ(f.msg.ReplyAddress, address);
    EXPECT_EQ(FormattedOnDisk(), usable) << length;
    EXPECT_EQ(f.io.errors.State().RoutineNumber, usable ? 26 : 25);
  }
}

}  // namespace
}  // namespace zephanor::message
