/*
 * Pins down when a netmail message is left alone and when a reply address is taken from it. Tables
 * of lines become in-memory records that go through the whole judgement, and the outcome, the
 * address and the place reached are compared with what the table expects. The two address helpers
 * are also called directly on bare strings, where edge cases are easier to see. Settings and
 * records are built afresh for each call, so no case depends on another.
 */
#include "message/reply_address.h"

#include <gtest/gtest.h>

#include <vector>

#include "message/test_message.h"

namespace zephanor::message {
namespace {

// The settings of these tests.
config::Settings Settings() {
  config::Settings settings;
  // The order counts: the markers are tried in this order on a line, wherever they stand in it.
  // "From: x Reply-To: a@b" therefore yields a@b, not the text behind "From:".
  settings.CheckFor.entries = {"REPLY-TO:", "FROM:"};
  settings.Origin.Give("1:234/56");
  settings.AkaNode.entries = {"2:250/1"};
  settings.NoFormatList = {"\x01PID: BADTOSS"};
  return settings;
}

// A message read whole, with these lines as its scan window.
MessageRecord Message(const std::vector<std::string>& lines) {
  MessageRecord msg;
  // The header takes entry 0, which the judgement skips, so the first line given here becomes
  // entry 1.
  msg.MsgLines = MessageLines{testing::Header()};
  for (const std::string& line : lines) msg.MsgLines.Append(line);
  msg.ScanCount = static_cast<int>(msg.MsgLines.size());
  return msg;
}

// The judgement keeps just the handler of this place and puts in its own routine. As the settings
// hold a NOFORMAT.CTL entry, the first non-empty line judged replaces the handler too, with
// Generic.
constexpr core::ErrorPlace kScanned{core::Routine::MessageLoop, core::Handler::MessageRead};

using Outcome::kFormatted;

TEST(JudgeKludgesTest, FirstTestThatSettlesALineDecides) {
  // A line that settles the message ends the scan, so the order of the lines decides between
  // markers, own addresses and NOFORMAT.CTL entries. REPLYADDR is the exception: its line is
  // merely noted and used once the whole window has settled nothing, which is why a marker or an
  // address line below it still wins.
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
      {"address line below REPLYADDR",
       {"\x01REPLYADDR a@b", "@QORMADDR a@b"},
       Outcome::kAlreadyFormatted,
       ""},
      {"address line above REPLYADDR",
       {"@QORMADDR a@b", "\x01REPLYADDR a@b"},
       Outcome::kAlreadyFormatted,
       ""},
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
    const Verdict v = JudgeKludges(Settings(), Message(c.lines), kScanned);
    EXPECT_EQ(v.outcome, c.result) << c.name;
    // Other outcomes never reach the taking of an address.
    if (c.result == kFormatted || c.result == Outcome::kInvalidAddress) {
      EXPECT_EQ(v.replyAddress, c.address) << c.name;
    }
    // A usable address means the rest of the message is read next.
    EXPECT_EQ(v.place.routine == core::Routine::WriteMessage, c.result == kFormatted) << c.name;
  }
}

TEST(JudgeKludgesTest, LinesOutsideTheScanWindowAreNotJudged) {
  MessageRecord msg = Message({"\x01PID: X", "Hi", "\x01REPLYADDR a@b"});
  // The header counts as an entry, so 3 covers the header, the PID line and "Hi"; REPLYADDR is
  // entry 3, just past the window.
  msg.ScanCount = 3;
  EXPECT_EQ(JudgeKludges(Settings(), msg, kScanned).outcome, Outcome::kNothingMatched);
}

TEST(CheckOwnAddressTest, AddressFollowedByBlankOrAt) {
  // The address may start anywhere in the text, so "11:234/56 " matches from its second character.
  // A blank or "@" must follow it: "1:234/567" fails on the 7, and a bare "1:234/56" fails because
  // nothing follows.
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
  for (const auto& c : cases)
    EXPECT_EQ(CheckOwnAddress(Settings(), c.originId), c.result) << c.originId;
  config::Settings unknown = Settings();
  // The text is upper-cased for the comparison but the configured address is not, so an address
  // with small letters matches nothing, not even its own spelling.
  unknown.Origin.Give("Unknown");
  EXPECT_EQ(CheckOwnAddress(unknown, "unknown 1a2b"), Outcome::kPending);
  // The own-address test is routine 24, the first pass routine 21.
  EXPECT_EQ(JudgeKludges(Settings(), Message({"\x01MSGID: 1:234/567 1a"}), kScanned).place.routine,
            core::Routine::OwnAddress);
  // Without a MSGID or ORIGID line the own-address test is not entered, and the routine stays the
  // one the pass began with.
  EXPECT_EQ(JudgeKludges(Settings(), Message({"\x01PID: X"}), kScanned).place.routine,
            core::Routine::JudgeKludges);
}

TEST(TakeReplyAddressTest, AfterTheMarkerAndOneCharacterTrimmed) {
  // One character behind the marker is dropped whatever it is: the colon after REPLYADDR, but the
  // "a" of "Reply-To:a@b", whose marker already includes the colon. The 0x7F literal is split in
  // two because "b" is a hex digit and would be read as part of the escape.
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
      {"\x01REPLYADDR a\x7F"
       "b",
       "REPLYADDR", "a"},
      {"Reply-To: a@b\x01", "REPLY-TO:", "a@b"},
      // Code page letters are not control bytes.
      {"From: J\x94rg <j@b>", "FROM:", "J\x94rg <j@b>"},
  };
  for (const auto& c : cases) EXPECT_EQ(TakeReplyAddress(c.line, c.marker), c.address) << c.line;
}

TEST(JudgeKludgesTest, AddressOf80IsTakenAnd81Refused) {
  // Both limits are tested from each side.
  for (int length : {1, 2, 80, 81}) {
    const std::string address(length, 'a');
    const Verdict v =
        JudgeKludges(Settings(), Message({"\x01PID: X", "Reply-To: " + address}), kScanned);
    const bool usable = length >= 2 && length <= 80;
    EXPECT_EQ(v.outcome, usable ? Outcome::kFormatted : Outcome::kInvalidAddress) << length;
    // A refused address is kept in full, not cut to the limit.
    EXPECT_EQ(v.replyAddress, address);
    // Taking the address is routine 25 under the kludge handler.
    EXPECT_EQ(core::RoutineNumber(v.place.routine), usable ? 26 : 25);
    EXPECT_EQ(v.place.handler, usable ? core::Handler::MessageRead : core::Handler::KludgeCalc);
  }
}

}  // namespace
}  // namespace zephanor::message
