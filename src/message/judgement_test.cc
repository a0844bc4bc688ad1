#include "message/judgement.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "memory_directory.h"
#include "message/stored_message.h"
#include "message/test_message.h"

namespace zephanor::message {
namespace {

using Kind = ShownLine::Kind;
using testing::Header;
using testing::Message;

// The place each judgement starts from. A judgement that stops before entering another routine
// still carries it, which is why the header failure below expects routine 20 and the MessageRead
// handler.
constexpr core::ErrorPlace kLoop{core::Routine::MessageLoop, core::Handler::MessageRead};
constexpr std::int64_t kLater = testing::FixedClock::kWallTime;

// The judgement of the bytes as 5.MSG of a directory in memory: no screen,
// no log, no disk.
struct Judged {
  config::Settings settings;
  dosfs::MemoryDirectory netmail;
  dosfs::MemoryDirectory writeTo{"/out"};
  int linesToCheck = 20;
  std::int64_t lastNumber = 0;
  // Late enough for a message to count as completely written; the last test sets it to 0 to get
  // the still-being-written answer.
  std::int64_t now = kLater;

  Judged() {
    settings.CheckFor.entries = {"REPLY-TO:"};
    settings.Origin.Give("2:250/1");
  }
  Judgement Of(const std::string& bytes) {
    netmail.PutFile("5.MSG", bytes);
    const std::string name = "5.MSG";
    return JudgeMessage({settings, netmail, settings.WriteTo.Active() ? &writeTo : nullptr, name,
                         linesToCheck, lastNumber, now, kLoop});
  }
};

std::vector<Kind> Kinds(const Judgement& j) {
  std::vector<Kind> kinds;
  for (const ShownLine& line : j.scan.shown) kinds.push_back(line.kind);
  return kinds;
}

// The marker case pairs the CheckFor entry REPLY-TO: with the line Reply-To: c@d, so the match
// ignores case. The echomail and InTransit cases hold a usable address too, yet expect an empty
// one: they end before an address is taken. In the own-address case the MSGID address equals
// Origin.
TEST(JudgementTest, MessagesToValues) {
  const std::string soh = "\x01";
  struct Case {
    const char* name;
    std::string text;
    int attribute;
    Outcome outcome;
    const char* address;
    int kludges;
    int tagged;
    std::vector<Kind> shown;
    int routine;
  } cases[] = {
      {"REPLYADDR",
       soh + "MSGID: 3:1/1 1a\r" + soh + "REPLYADDR a@b\rHi\r",
       0,
       Outcome::kFormatted,
       "a@b",
       2,
       0,
       {Kind::Kludge, Kind::Kludge},
       26},
      {"marker line",
       soh + "PID: X\rReply-To: c@d\r",
       0,
       Outcome::kFormatted,
       "c@d",
       1,
       0,
       {Kind::Kludge},
       26},
      {"tagged line",
       soh + "TID: t 1\r" + soh + "REPLYADDR a@b\r",
       0,
       Outcome::kFormatted,
       "a@b",
       1,
       1,
       {Kind::Tagged, Kind::Kludge},
       26},
      {"echomail",
       "AREA:FIDO\r" + soh + "PID: X\rReply-To: a@b\r",
       0,
       Outcome::kEchoMail,
       "",
       1,
       0,
       {Kind::Area, Kind::Kludge},
       20},
      {"no kludges", "Hello\rReply-To: a@b\r", 0, Outcome::kNoKludges, "", 0, 0, {}, 20},
      {"InTransit",
       soh + "REPLYADDR a@b\r",
       0x20,
       Outcome::kInTransit,
       "",
       1,
       0,
       {Kind::Kludge},
       20},
      {"own address",
       soh + "MSGID: 2:250/1 1a\rReply-To: a@b\r",
       0,
       Outcome::kOwnAddress,
       "",
       1,
       0,
       {Kind::Kludge},
       24},
      {"address too short",
       soh + "REPLYADDR a\r",
       0,
       Outcome::kInvalidAddress,
       "a",
       1,
       0,
       {Kind::Kludge},
       25},
      {"nothing matched",
       soh + "PID: X\rHello\r",
       0,
       Outcome::kNothingMatched,
       "",
       1,
       0,
       {Kind::Kludge},
       21},
  };
  for (const auto& c : cases) {
    Judged judged;
    // With the check on, inTransit holds a value in every case: false for attribute 0, true for
    // 0x20.
    judged.settings.CheckInTransit = true;
    judged.settings.RemoveList = {"\x01TID"};
    const Judgement j = judged.Of(
        Message(c.text, Header("Ann", "Sysop", "Hi", "01 Jan 24  12:34:56", c.attribute)));
    EXPECT_EQ(j.outcome, c.outcome) << c.name;
    EXPECT_EQ(j.replyAddress, c.address) << c.name;
    EXPECT_EQ(j.scan.kludgeCount, c.kludges) << c.name;
    EXPECT_EQ(j.scan.taggedCount, c.tagged) << c.name;
    EXPECT_EQ(j.TruncNote(), c.tagged ? " (TRUNCATED)" : "") << c.name;
    EXPECT_EQ(Kinds(j), c.shown) << c.name;
    EXPECT_EQ(core::RoutineNumber(j.place.routine), c.routine) << c.name;
    EXPECT_TRUE(j.headerRead && j.scanned && !j.failure) << c.name;
    EXPECT_EQ(j.inTransit, std::optional<bool>(c.attribute != 0)) << c.name;
    EXPECT_EQ(j.output.name, j.Formatted() ? "5.MSG" : "") << c.name;
    // The judgement wrote nothing.
    EXPECT_EQ(judged.netmail.HostNames(), std::vector<std::string>{"5.MSG"}) << c.name;
  }
}

TEST(JudgementTest, ATaggedLineLeavesTheFormattedMessage) {
  Judged judged;
  judged.settings.RemoveList = {"\x01TID"};
  const Judgement j = judged.Of(Message("\x01TID: t 1\r\x01REPLYADDR a@b\rHi\r"));
  ASSERT_EQ(j.scan.shown.size(), 2u);
  // The text moves into removed and entry 1 stays as an empty string, so the REPLYADDR line keeps
  // index 2.
  EXPECT_EQ(j.scan.shown[0].removed, "\x01TID: t 1");
  EXPECT_EQ(j.msg.MsgLines[1], "") << "removed from the lines written";
  EXPECT_EQ(j.place.handler, core::Handler::MessageRead);
}

// The character set is looked up in the window as read, before a line of it
// is removed, and also when the window cannot be read.
TEST(JudgementTest, TheCharacterSetOfTheWindowAsRead) {
  struct Case {
    const char* name;
    std::string text;
    bool fails;
  } cases[] = {
      {"a tagged CHRS line",
       "\x01TID: t 1\r\x01"
       "CHRS: CP866 2\r\x01REPLYADDR a@b\r",
       false},
      {"nothing after the first line",
       "\x01"
       "CHRS: CP866 2",
       true},
  };
  for (const Case& c : cases) {
    Judged judged;
    judged.settings.RemoveList = {"\x01TID",
                                  "\x01"
                                  "CHRS"};
    const Judgement j = judged.Of(Message(c.text));
    EXPECT_EQ(j.msg.MsgCharset, screen::CodePage::Cp866) << c.name;
    EXPECT_EQ(j.failure.has_value(), c.fails) << c.name;
  }
}

TEST(JudgementTest, TheToNameChangeIsPartOfTheJudgement) {
  Judged judged;
  judged.settings.ReplaceWithSpace.Give("._");
  const Judgement j = judged.Of(Message("\x01REPLYADDR a@b\r", Header("Ann", "John.Doe_Jr")));
  EXPECT_EQ(FieldText(j.msg.MsgTo()), "John Doe Jr");
  EXPECT_EQ(j.msg.MsgLines[0].substr(36, 12), std::string("John Doe Jr\0", 12));
  judged.settings.ReplaceWithSpace = config::GivenText("._");
  EXPECT_EQ(
      FieldText(
          judged.Of(Message("\x01REPLYADDR a@b\r", Header("Ann", "John.Doe_Jr"))).msg.MsgTo()),
      "John.Doe_Jr");
}

TEST(JudgementTest, HowFarAMessageThatFailsGets) {
  {
    Judged judged;  // shorter than a header
    const Judgement j = judged.Of(Header().substr(0, 100));
    ASSERT_TRUE(j.failure);
    EXPECT_EQ(j.failure->code(), core::dos::kInputPastEnd);
    EXPECT_FALSE(j.headerRead);
    EXPECT_EQ(j.outcome, Outcome::kNothingMatched);
    EXPECT_EQ(core::RoutineNumber(j.place.routine), 20);
    EXPECT_EQ(j.place.handler, core::Handler::MessageRead);
  }
  {
    Judged judged;  // nothing after the first line
    const Judgement j = judged.Of(Message("\x01REPLYADDR a@b"));
    ASSERT_TRUE(j.failure);
    EXPECT_EQ(j.failure->code(), core::dos::kInputPastEnd);
    EXPECT_TRUE(j.headerRead);
    EXPECT_FALSE(j.scanned);
  }
  {
    Judged judged;  // no WriteTo number left: the directory's fault
    judged.settings.WriteTo.Give("");
    judged.lastNumber = std::numeric_limits<std::int64_t>::max();
    const Judgement j = judged.Of(Message("\x01REPLYADDR a@b\r"));
    ASSERT_TRUE(j.failure);
    EXPECT_EQ(j.failure->code(), core::dos::kOverflow);
    EXPECT_TRUE(j.scanned);
    EXPECT_EQ(core::RoutineNumber(j.place.routine), 26);
    EXPECT_EQ(j.place.handler, core::Handler::Generic);
  }
}

// A message without its NUL that changed just now may still be growing: it
// waits for a later run where this one would rewrite it or cannot read it
// yet, and is told for what it is where the run leaves it alone anyway (the
// message a run formatted a moment ago, say).
TEST(JudgementTest, AMessageStillInWritingWaitsOnlyWhereTheRunWouldChangeIt) {
  const std::string soh = "\x01";
  const struct {
    const char* name;
    std::string bytes;
    bool inWriting;
    Outcome outcome;
  } cases[] = {
      {"to be formatted", Header() + soh + "REPLYADDR a@b\r", true, Outcome::kPending},
      {"cut in the header", Header().substr(0, 100), true, Outcome::kPending},
      {"nothing after the first line yet", Header() + soh + "REPLYADDR a@b", true,
       Outcome::kPending},
      {"formatted by this program",
       Header() + "@QORMADDR a@b\r\r\n" + soh + "REPLYADDR a@b\r\n" + soh +
           "NOTE: ZEPHANOR [V4.00] via 2:250/1, 03-04-2024 at 05:06:07 LOC\r\n",
       false, Outcome::kAlreadyFormatted},
      {"echomail", Header() + "AREA:FIDO\r" + soh + "PID: X\rReply-To: a@b\r", false,
       Outcome::kEchoMail},
      {"no kludges so far", Header() + "Hello\rReply-To: a@b\r", false, Outcome::kNoKludges},
  };
  for (const auto& c : cases) {
    Judged judged;
    judged.settings.WriteTo.Give("");
    judged.lastNumber = 41;
    judged.now = 0;  // a moment after the directory in memory wrote the file
    const Judgement j = judged.Of(c.bytes);
    EXPECT_EQ(j.inWriting, c.inWriting) << c.name;
    EXPECT_EQ(j.outcome, c.outcome) << c.name;
    EXPECT_FALSE(j.failure) << c.name;
    // Nothing of it shown but its opening line, and no number used.
    EXPECT_EQ(j.headerRead, !c.inWriting) << c.name;
    EXPECT_EQ(j.output.number, 41) << c.name;
  }
}

// A header with no text behind it (a tosser's highwater mark) is left alone
// without a failure; a text that has bytes but nothing after its first line
// is still the read error.
TEST(JudgementTest, AMessageWithNoTextAtAllIsEmptyNotAFailure) {
  struct Case {
    const char* name;
    std::string text;  // behind the header
    Outcome outcome;
    int failure;  // its DOS code, 0 for none
  } cases[] = {
      {"the header alone", "", Outcome::kEmptyMessage, 0},
      {"NUL bytes", std::string(3, '\0'), Outcome::kEmptyMessage, 0},
      {"block padding", std::string("\0\x1A\x1A\0", 4), Outcome::kEmptyMessage, 0},
      {"one empty line", "\r", Outcome::kNothingMatched, core::dos::kInputPastEnd},
      {"a first line without its end", "Hello", Outcome::kNothingMatched, core::dos::kInputPastEnd},
      {"a byte after the padding", std::string("\0\0x", 3), Outcome::kNothingMatched,
       core::dos::kInputPastEnd},
  };
  for (const Case& c : cases) {
    Judged judged;
    const Judgement j = judged.Of(Header("Crashmail", "All") + c.text);
    EXPECT_EQ(j.outcome, c.outcome) << c.name;
    EXPECT_EQ(j.failure ? j.failure->code() : 0, c.failure) << c.name;
    EXPECT_TRUE(j.headerRead) << c.name;
    EXPECT_EQ(ToNameShown(j.msg.MsgTo()), "All") << c.name;
    EXPECT_EQ(j.scan.kludgeCount, 0) << c.name;
  }
}

TEST(JudgementTest, ScanWindowAndOutputOfTheRun) {
  {
    Judged judged;  // a scan window below two lines becomes ten
    judged.linesToCheck = 1;
    const Judgement j = judged.Of(Message("\x01PID: X\rHello\r"));
    EXPECT_TRUE(j.defaultLines);
    EXPECT_EQ(j.linesToCheck, 10);
  }
  Judged judged;  // WriteTo mode: the next number after the last one
  judged.settings.WriteTo.Give("OUT\\");
  judged.lastNumber = 41;
  judged.writeTo.PutFile("42.MSG", "x");
  const Judgement j = judged.Of(Message("\x01REPLYADDR a@b\r"));
  EXPECT_EQ(j.output.dir, "OUT\\");
  EXPECT_EQ(j.output.name, "43.MSG");
  EXPECT_EQ(j.output.number, 43);
  EXPECT_EQ(j.linesToCheck, 20);
  EXPECT_FALSE(j.defaultLines);
}

}  // namespace
}  // namespace zephanor::message
