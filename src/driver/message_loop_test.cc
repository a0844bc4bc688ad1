// The body of the message loop: a message judged, its block shown, a read
// failure trapped, its formatted form staged and its outcome shown.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

#include "core/run_requests.h"
#include "driver/run.h"
#include "message/disposition.h"
#include "message/test_message.h"
#include "screen/drawn_screen.h"
#include "test_host.h"
#include "test_support.h"

namespace zephanor::driver {
namespace {

using message::testing::Header;
using message::testing::Message;

const std::string kRule(70, '\xC4');

// 5.msg in NETMAIL, worked on by a run in its message loop, in a text window
// as wide as the session window's interior. SetUp starts afresh each time it is called.
class ScanMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.File("netmail"));
    run.reset();
    port.emplace();
    run.emplace(*port, RunClock());
    rec().log.Start();
    settings().NetmailPath = "NETMAIL\\";
    settings().CheckFor.entries = {"REPLY-TO:"};
    rec().session.MsgFiles = {"5.msg"};
    rec().session.MsgIndex = 1;
    rec().session.LinesToCheck = static_cast<int>(settings().LinesToCheck.Value());
    rec().errors.SetRoutine(core::Routine::MessageLoop);
    port->Model().SetWindow(1, 1, 25, 70);
  }
  // Works on the message as the loop does, with the mail directories of the
  // settings opened as they are now, and puts what it staged in place.
  void Work() {
    rec().dirs.netmail = dosfs::OpenDirectory(settings().NetmailPath);
    if (settings().WriteTo.Active())
      rec().dirs.writeTo = dosfs::OpenDirectory(settings().WriteTo.Path());
    judged = rec().messages.ScanMessage();
  }
  void Run(const std::string& bytes) {
    dir.Write("netmail/5.msg", bytes);
    Work();
    Commit();
  }
  const std::vector<store::Outcome>& Commit() { return rec().batch.Commit(); }
  // The records the step works on, through the run's seam for tests.
  RunRecords rec() { return RunRecords(*run); }
  config::Settings& settings() { return rec().settings; }
  const message::Judgement& msg() const { return judged; }
  const ErrorState& Errors() { return rec().errors.State(); }
  // A screen row without its trailing blanks.
  std::string Row(int row) const { return zephanor::testing::TrimmedRow(port->Model(), row); }
  // True when an entry of the log queue is the text.
  bool Logged(const std::string& text) {
    for (const console::LogEntry& entry : zephanor::testing::Queued(rec().log)) {
      if (entry.text == text) return true;
    }
    return false;
  }

  virtual const platform::Clock& RunClock() const { return clock; }

  zephanor::testing::ScratchDir dir;
  // Its wall time is long before the files a test writes: none of them is
  // taken for a message still in writing.
  message::testing::FixedClock clock;
  std::optional<screen::DrawnScreen> port;
  std::optional<driver::Run> run;
  // What the work on the message last returned.
  message::Judgement judged;
};

TEST_F(ScanMessageTest, ScreenBlockOfAFormattedMessage) {
  Run(Message("\x01MSGID: 2:250/9 1234\r\x01REPLYADDR a@b.example\rHello there\r"));
  const std::vector<std::string> want = {
      "\xFE Opening Netmail: {5.msg} (20 Lines to Check)...",
      kRule,
      "From: John Doe" + std::string(35, ' ') + "Date: 01 Jan 24",
      "To  : Sysop" + std::string(38, ' ') + "Time: 12:34:56",
      "Subj: Hello",
      kRule,
      "\x01MSGID: 2:250/9 1234",
      "\x01REPLYADDR a@b.example",
      kRule,
      "\xFE Total Kludgelines in Message: 2",
      "\xFE Result: From {a@b.example}, (Saved)",
  };
  for (std::size_t r = 0; r < want.size(); ++r)
    EXPECT_EQ(Row(static_cast<int>(r) + 1), want[r]) << r + 1;
  EXPECT_EQ(port->Model().GetCell(7, 1).attr, 7) << "kludge lines in light grey";
  EXPECT_EQ(msg().outcome, message::Outcome::kFormatted);
  EXPECT_TRUE(Logged("Formatted: {5.msg} {From:a@b.example}"));
  EXPECT_EQ(dir.Read("netmail/5.msg").substr(190, 24), "@QORMADDR a@b.example\r\r\n");
}

TEST_F(ScanMessageTest, RemovedLinesAndReplacedToName) {
  settings().RemoveList = {"\x01TID"};
  settings().ReplaceWithSpace.Give("._");
  Run(Message("\x01TID: tosser 1\rReply-To: a@b\rBye\r", Header("Ann", "John.Doe_Jr")));
  EXPECT_EQ(Row(4), "To  : John Doe Jr" + std::string(32, ' ') + "Time: 12:34:56");
  EXPECT_EQ(Row(7), "TAGGED: \"\x01TID: tosser 1\"");
  EXPECT_EQ(Row(9), "\xFE Total Kludgelines in Message: None!");
  EXPECT_EQ(Row(10), "\xFE Total Lines Tagged for Removal: 1");
  // No kludge line is left in the window, so the message is not judged.
  EXPECT_EQ(msg().outcome, message::Outcome::kNoKludges);
  EXPECT_EQ(Row(11), "\xFE Result: {To:John Doe Jr} No KLUDGES, Not FTSC compliant, (Skipped)");
}

// The header fields and the lines shown are drawn from the message's own
// character set; the labels, rules and bullets stay the screen's.
TEST_F(ScanMessageTest, AMessageIsShownInTheCharacterSetItNames) {
  using screen::CodePage;
  const auto pageAt = [this](int row, int col) { return port->Model().GetCell(row, col).page; };
  settings().RemoveList = {"\x01TID"};
  const std::string soh = "\x01";
  Run(Message("\x01TID: \x88\r" + soh + "CHRS: CP866 2\rAREA:\x8F\rReply-To: a@b\r",
              Header("\x88\xA2\xA0\xAD", "Sysop", "\x8F\xE0\xA8\xA2\xA5\xE2")));
  EXPECT_EQ(msg().msg.MsgCharset, CodePage::Cp866);
  EXPECT_EQ(Row(3).substr(0, 10), "From: \x88\xA2\xA0\xAD");
  EXPECT_EQ(pageAt(3, 1), CodePage::Screen) << "the label";
  EXPECT_EQ(pageAt(3, 7), CodePage::Cp866) << "the From name";
  EXPECT_EQ(pageAt(3, 56), CodePage::Cp866) << "the date";
  EXPECT_EQ(pageAt(4, 7), CodePage::Cp866) << "the To name";
  EXPECT_EQ(pageAt(5, 7), CodePage::Cp866) << "the subject";
  EXPECT_EQ(pageAt(6, 1), CodePage::Screen) << "the rule";
  EXPECT_EQ(Row(7), "TAGGED: \"\x01TID: \x88\"");
  EXPECT_EQ(pageAt(7, 1), CodePage::Screen);
  EXPECT_EQ(pageAt(7, 10), CodePage::Cp866);
  EXPECT_EQ(pageAt(7, 17), CodePage::Screen) << "the closing quote";
  EXPECT_EQ(pageAt(8, 1), CodePage::Cp866) << "a kludge line";
  EXPECT_EQ(Row(9), "AREA:\x8F");
  EXPECT_EQ(pageAt(9, 6), CodePage::Cp866) << "an AREA line";
  EXPECT_EQ(pageAt(11, 1), CodePage::Screen) << "the bullet";
  EXPECT_EQ(port->Model().TextPage(), CodePage::Screen);

  // A kludge beyond the scan window names nothing; a window under two lines
  // is looked at as the ten it becomes.
  SetUp();
  rec().session.LinesToCheck = 3;
  Run(Message("\x01PID: X\rHello\r" + soh + "CHRS: CP866 2\r"));
  EXPECT_EQ(msg().msg.MsgCharset, CodePage::Screen);
  EXPECT_EQ(pageAt(3, 7), CodePage::Screen);
  SetUp();
  rec().session.LinesToCheck = 1;
  Run(Message("\x01PID: X\rHello\r" + soh + "CHRS: CP850 2\r"));
  EXPECT_EQ(msg().msg.MsgCharset, CodePage::Cp850);
}

TEST_F(ScanMessageTest, OutcomesSettledByTheScan) {
  struct Case {
    const char* name;
    std::string text;
    int attribute;
    message::Outcome result;
  } cases[] = {
      {"InTransit beats echomail", "AREA:FIDO\r\x01PID: X\rReply-To: a@b\r", 0x20,
       message::Outcome::kInTransit},
      {"echomail", "AREA:FIDO\r\x01PID: X\rReply-To: a@b\r", 0, message::Outcome::kEchoMail},
      {"kludge below the window", "a\rb\rc\r\x01REPLYADDR a@b\r", 0, message::Outcome::kNoKludges},
      {"kludges, nothing matched", "\x01PID: X\rHello\r", 0, message::Outcome::kNothingMatched},
  };
  for (const auto& c : cases) {
    SetUp();
    settings().CheckInTransit = true;
    rec().session.LinesToCheck = 4;
    Run(Message(c.text, Header("Ann", "Sysop", "Hi", "01 Jan 24  12:34:56", c.attribute)));
    EXPECT_EQ(msg().outcome, c.result) << c.name;
    EXPECT_TRUE(dir.Exists("netmail/5.msg"));
  }
  // The InTransit case in full on the screen.
  SetUp();
  settings().CheckInTransit = true;
  Run(Message("\x01PID: X\r", Header("Ann", "Sysop", "Hi", "01 Jan 24  12:34:56", 0x20)));
  EXPECT_EQ(Row(9), "\xFE InTransit Bit Status: True");
  EXPECT_EQ(Row(10), "");
  EXPECT_EQ(Row(11), "\xFE Processing Result: {To:Sysop} InTransit Message, (Skipped)");
}

TEST_F(ScanMessageTest, LinesToCheckBelowTwoBecomesTen) {
  rec().session.LinesToCheck = 0;
  Run(Message("\x01PID: X\rHi\r"));
  EXPECT_EQ(Row(1), "\xFE Opening Netmail: {5.msg} (0 Lines to Check)...");
  EXPECT_EQ(Row(7), "");
  EXPECT_EQ(Row(8), "** Using default of 10 LinesToCheck **");
  EXPECT_EQ(Row(9), "");
  EXPECT_EQ(Row(10), "\x01PID: X");
  EXPECT_EQ(rec().session.LinesToCheck, 10) << "kept for the messages after it";
}

TEST_F(ScanMessageTest, UnreadableMessageIsSkippedAndLeftAsItWas) {
  port->Model().SetWindow(1, 1, 25, 80);
  const std::string shortFile = Header().substr(0, 100);
  Run(shortFile);
  // The message-read handler went on after input past end at routine 20;
  // no verdict follows its lines on the screen or in the log.
  EXPECT_EQ(Errors().ErrNum, 62);
  EXPECT_EQ(Errors().ErrRoutine, 20);
  EXPECT_EQ(Errors().ErrorCount, 1);
  EXPECT_EQ(Row(1), "\xFE Opening Netmail: {5.msg} (20 Lines to Check)... (ERROR!)");
  EXPECT_EQ(Row(2), "\xFE {Input Past End} at routine #20...");
  EXPECT_EQ(msg().outcome, message::Outcome::kNothingMatched);
  EXPECT_EQ(dir.Read("netmail/5.msg"), shortFile);
  EXPECT_FALSE(Logged("No Kludges Matched, (Skipped)"));
}

// A clock that, asked for the time (every log line, every message), looks
// whether the log file grew and then whether each message a new line names
// as formatted is formatted on disk.
class LogWatchingClock : public message::testing::FixedClock {
 public:
  explicit LogWatchingClock(const zephanor::testing::ScratchDir& dir) : dir_(dir) {}
  std::string TimeText() const override {
    Look();
    return FixedClock::TimeText();
  }
  std::int64_t WallTime() const override {
    Look();
    return FixedClock::WallTime();
  }
  mutable int writes = 0;
  mutable std::vector<std::string> namedBeforeOnDisk;

 private:
  void Look() const {
    std::error_code none;
    const auto size = std::filesystem::file_size(dir_.File("zephanor.log"), none);
    if (none || size == seen_) return;
    ++writes;
    const std::string log = dir_.Read("zephanor.log");
    const std::string key = "Formatted: {";
    for (std::size_t at = log.find(key, seen_); at != std::string::npos;
         at = log.find(key, at + 1)) {
      const std::size_t from = at + key.size();
      const std::string name = log.substr(from, log.find('}', from) - from);
      if (dir_.Read("netmail/" + name).compare(190, 10, message::kQormAddrKludge) != 0) {
        namedBeforeOnDisk.push_back(name);
      }
    }
    seen_ = log.size();
  }
  const zephanor::testing::ScratchDir& dir_;
  mutable std::size_t seen_ = 0;
};

class LogWriteTest : public ScanMessageTest {
 protected:
  const platform::Clock& RunClock() const override { return watching; }
  LogWatchingClock watching{dir};
};

// A log queue that fills up in the middle of the loop is written with a
// message's lines, its own formatted line among them or last: the messages
// it names as formatted are on disk before it, whether a line takes one
// entry of the queue or two.
TEST_F(LogWriteTest, TheLogNamesNoFormattedMessageBeforeItIsOnDisk) {
  struct Case {
    const char* name;
    std::string address;
  } cases[] = {
      {"one entry a line", "a@b.example"},
      {"two entries a line", std::string(60, 'x') + "@b.example"},
  };
  for (const Case& c : cases) {
    SetUp();
    watching.writes = 0;
    watching.namedBeforeOnDisk.clear();
    rec().logFile.SetFileName("ZEPHANOR.LOG");
    // The session's lines before the loop: the queue fills between two
    // commits of every 500 messages.
    for (int i = 0; i < 7; ++i) rec().log.QueueReportLine("before the loop");
    rec().session.MsgFiles.clear();
    for (int i = 1; i <= 600; ++i) {
      const std::string name = std::to_string(i) + ".msg";
      dir.Write("netmail/" + name, Message("\x01REPLYADDR " + c.address + "\rHi\r"));
      rec().session.MsgFiles.push_back(name);
    }
    rec().dirs.netmail = dosfs::OpenDirectory(settings().NetmailPath);
    run->MessageLoop();
    EXPECT_GE(watching.writes, 1) << c.name;
    EXPECT_EQ(watching.namedBeforeOnDisk, std::vector<std::string>()) << c.name;
    EXPECT_EQ(rec().session.FormattedCount, 600) << c.name;
  }
}

// The committed sample messages, processed with the demo's settings.
class FixtureTest : public ScanMessageTest {
 protected:
  void SetUp() override {
    ScanMessageTest::SetUp();
    config::Settings& s = settings();
    s.Origin.Give("2:250/1");
    s.AkaNode.entries = {"2:250/10"};
    s.CheckInTransit = true;
    s.ReplaceWithSpace.Give("._");
    s.NoFormatList = {
        "\x01"
        "FLAGS NOREPLY"};
    s.RemoveList = {"\x01VIA", "\x01TID:"};
  }
  static std::string Fixture(const std::string& name) {
    const auto path =
        std::filesystem::path(__FILE__).parent_path() / "../../tests/fixtures/messages" / name;
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(FixtureTest, EachSampleShowsItsOutcome) {
  const std::string replyaddr = "\x01REPLYADDR jane@example.org\r\n";
  struct Case {
    const char* file;
    message::Outcome result;
    std::string body;  // what is written between the address line and the note; "" not checked
  } cases[] = {
      {"replyaddr_kludge.msg", message::Outcome::kFormatted,
       "\x01INTL 2:250/1 2:250/9\r\n\x01MSGID: 2:250/9 5f3a2b10\r\n" + replyaddr +
           "\x01PID: Tosser 1.2\r\nHello Sysop,\r\nwhere do I find the current node "
           "list?\r\nJane\r\n"},
      {"reply_to_marker.msg", message::Outcome::kFormatted, ""},
      {"crashmail_reply_to.msg", message::Outcome::kFormatted, ""},
      {"removed_lines.msg", message::Outcome::kFormatted, replyaddr + "Hello.\r\n"},
      {"crlf_text.msg", message::Outcome::kFormatted, replyaddr + "first\r\nsecond\r\n"},
      {"last_line_without_cr.msg", message::Outcome::kFormatted, replyaddr + "Hello\r\nWorld\r\n"},
      {"last_line_cr_at_end.msg", message::Outcome::kFormatted, replyaddr + "Hello\r\nWorld\r\n"},
      // A 0x1A with text behind it is a byte of its line.
      {"eof_inside_text.msg", message::Outcome::kFormatted, replyaddr + "kept\r\n\x1Anot read\r\n"},
      {"header_binary_bytes.msg", message::Outcome::kFormatted, replyaddr + "Hi.\r\n"},
      {"to_name_replace.msg", message::Outcome::kFormatted, ""},
      {"already_formatted.msg", message::Outcome::kAlreadyFormatted, ""},
      {"gateway_pid.msg", message::Outcome::kGatewayFormatted, ""},
      {"own_msgid.msg", message::Outcome::kOwnAddress, ""},
      {"aka_origid.msg", message::Outcome::kOwnAka, ""},
      {"echomail_area.msg", message::Outcome::kEchoMail, ""},
      {"no_kludges.msg", message::Outcome::kNoKludges, ""},
      {"intransit.msg", message::Outcome::kInTransit, ""},
      {"noformat_flags.msg", message::Outcome::kNoFormat, ""},
      {"first_line_only.msg", message::Outcome::kNothingMatched, ""},
      {"short_file.msg", message::Outcome::kNothingMatched, ""},
  };
  for (const auto& c : cases) {
    SetUp();
    const std::string incoming = Fixture(c.file);
    ASSERT_FALSE(incoming.empty()) << c.file;
    Run(incoming);
    EXPECT_EQ(msg().outcome, c.result) << c.file;
    const std::string written = dir.Read("netmail/5.msg");
    if (c.result != message::Outcome::kFormatted) {
      EXPECT_EQ(written, incoming) << c.file;
      continue;
    }
    const std::string addressLine = "@QORMADDR jane@example.org\r\r\n";
    EXPECT_EQ(written.substr(190, addressLine.size()), addressLine) << c.file;
    if (!c.body.empty()) {
      const std::size_t from = 190 + addressLine.size();
      EXPECT_EQ(written.substr(from, written.find("\x01NOTE: ") - from), c.body) << c.file;
    }
    if (std::string(c.file) == "header_binary_bytes.msg") {
      EXPECT_EQ(written.substr(0, 190), incoming.substr(0, 190));
    }
    if (std::string(c.file) == "to_name_replace.msg") {
      EXPECT_EQ(written.substr(36, 12), std::string("John Doe Jr\0", 12));
    }
  }
}

TEST_F(FixtureTest, CrashmailHeaderShownUpToTheNuls) {
  Run(Fixture("crashmail_reply_to.msg"));
  EXPECT_EQ(Row(3).substr(0, 49), "From: Jane Roe" + std::string(35, ' '));
  EXPECT_EQ(Row(4).substr(0, 49), "To  : Sysop" + std::string(38, ' '));
  EXPECT_EQ(Row(5), "Subj: Node list question");
}

// WriteTo mode end to end through the message body: the message 5.MSG in
// NETMAIL, formatted into OUT.
class WriteToTest : public ScanMessageTest {
 protected:
  void SetUp() override {
    ScanMessageTest::SetUp();
    std::filesystem::create_directory(dir.File("out"));
    dir.Write("netmail/5.msg", incoming);
    settings().WriteTo.Give("OUT\\");
  }
  const std::string incoming = Message("\x01REPLYADDR a@b\rHi\r");
};

TEST_F(WriteToTest, CopyWrittenThenIncomingRemoved) {
  rec().NextMsgNumber = 41;
  Work();
  Commit();
  EXPECT_EQ(msg().outcome, message::Outcome::kFormatted);
  EXPECT_FALSE(dir.Exists("netmail/5.msg"));
  ASSERT_TRUE(dir.Exists("out/42.msg"));
  EXPECT_EQ(dir.Read("out/42.msg").substr(190, 16), "@QORMADDR a@b\r\r\n");
  EXPECT_TRUE(Logged("Formatted: {5.msg} {From:a@b} (42.MSG)"));
  EXPECT_EQ(Errors().ErrorCount, 0);
}

TEST_F(WriteToTest, ANumberTakenByADirectoryOrLinkIsPassedOver) {
  // Names the study does not count, where the next copies would go.
  std::filesystem::create_directory(dir.File("out/1.msg"));
  std::error_code noLinks;  // wine makes none: a directory there too
  std::filesystem::create_symlink("elsewhere", dir.File("out/2.msg"), noLinks);
  if (noLinks) std::filesystem::create_directory(dir.File("out/2.msg"));
  Work();
  Commit();
  EXPECT_EQ(msg().outcome, message::Outcome::kFormatted);
  EXPECT_FALSE(dir.Exists("netmail/5.msg"));
  EXPECT_EQ(dir.Read("out/3.msg").substr(190, 16), "@QORMADDR a@b\r\r\n");
  EXPECT_EQ(rec().NextMsgNumber, 3);
  EXPECT_TRUE(Logged("Formatted: {5.msg} {From:a@b} (3.MSG)"));
  EXPECT_EQ(Errors().ErrorCount, 0);
}

TEST_F(WriteToTest, NoNumberLeftHaltsAndLeavesTheIncomingMessage) {
  rec().NextMsgNumber = std::numeric_limits<std::int64_t>::max();
  EXPECT_THROW(Work(), core::HaltRequest);
  EXPECT_EQ(dir.Read("netmail/5.msg"), incoming);
  // Overflow, under the generic handler, where the message is written.
  EXPECT_EQ(Errors().ErrNum, 6);
  EXPECT_EQ(Errors().ErrRoutine, 26);
}

using zephanor::testing::UndeletableDir;

// A directory that refuses writes is no fault of the message, and every
// later message would meet it too: the run halts, the message as it was.
TEST_F(WriteToTest, ADirectoryThatRefusesTheCopyHaltsTheRun) {
  {
    UndeletableDir out(dir.File("out"));
    if (!out.locked()) GTEST_SKIP() << "no way here to stop a file being created";
    EXPECT_THROW(Work(), core::HaltRequest);
  }
  EXPECT_EQ(dir.Read("netmail/5.msg"), incoming);
  EXPECT_FALSE(dir.Exists("out/1.msg"));
  EXPECT_EQ(Errors().ErrRoutine, 26);
  EXPECT_EQ(Errors().ErrorCount, 1);
  EXPECT_FALSE(Logged("Formatted: {5.msg} {From:a@b} (1.MSG)"));
}

// A netmail directory that refuses changes: the commit fails as the
// directory's fault (the run halts on it) and the message stays as it was,
// with no copy.
TEST_F(WriteToTest, ANetmailDirectoryThatRefusesChangesKeepsTheMessageOnce) {
  {
    zephanor::testing::UndeletableDir netmail(dir.File("netmail"));
    if (!netmail.locked()) GTEST_SKIP() << "no way here to stop a file being deleted";
    Work();
    EXPECT_THROW(Commit(), core::DosError);
  }
  EXPECT_EQ(dir.Read("netmail/5.msg"), incoming);
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("out")));
}

}  // namespace
}  // namespace zephanor::driver
