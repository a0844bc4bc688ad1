#include "message/numbering.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "core/error_model.h"
#include "core/run_requests.h"
#include "message/disposition.h"
#include "message/presenter.h"
#include "message/scan_message.h"
#include "message/test_message.h"
#include "test_host.h"
#include "test_support.h"

namespace zephanor::message {
namespace {

using testing::MessageFixture;
using testing::Row;
using zephanor::testing::HandlerCall;

TEST(NumberingTest, HighestNumberOfNames) {
  struct Case {
    std::vector<std::string> names;
    std::int64_t highest;
  } cases[] = {
      {{"12.MSG", "7.msg", "NOTES.MSG"}, 12},
      {{"NOTES.MSG", "7.msg", "12.MSG"}, 12},
      {{"0041.MSG"}, 41},
      {{"NOTES.MSG"}, 0},
      {{}, 0},
      // Numbers past 32 bits are read as they are; past 64 bits as the
      // biggest one.
      {{"2147483646.MSG", "2147483647.MSG"}, 2147483647},
      {{"4294967296.MSG"}, 4294967296},
      {{"99999999999999999999999.MSG"}, 9223372036854775807},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HighestNumber(c.names), c.highest) << ::testing::PrintToString(c.names);
}

TEST(NumberingTest, StudyOfTheWriteToDirectory) {
  struct Case {
    std::vector<std::string> files;
    const char* shown;
    const char* logged;
    const char* next;
  } cases[] = {
      {{"12.MSG", "7.msg", "notes.msg"},
       "Found #12!",
       "WriteTo path contains HIGH MSG #12: Increment Mode On!",
       "13.MSG"},
      {{"0041.MSG"},
       "Found #41!",
       "WriteTo path contains HIGH MSG #41: Increment Mode On!",
       "42.MSG"},
      {{"NOTES.MSG"},
       "Found #0!",
       "WriteTo path contains NO netmail: Using NORMAL naming conventions",
       "1.MSG"},
      {{},
       "Using #1!",
       "WriteTo path contains NO netmail: Using NORMAL naming conventions",
       "1.MSG"},
  };
  for (const auto& c : cases) {
    zephanor::testing::ScratchDir dir;
    std::filesystem::create_directory(dir.File("out"));
    for (const auto& name : c.files) dir.Write("out/" + name, "x");
    MessageFixture f;
    f.settings.WriteToPath = "OUT\\";
    f.settings.WriteToActive = true;
    f.nextMsgNumber = FindHighestWriteTo(*platform::OpenDirectory("OUT\\"), f.io.io);
    EXPECT_EQ(Row(1),
              std::string("\xFE Studying WriteTo Directory for HIGHEST Netmail...") + c.shown);
    EXPECT_TRUE(f.Logged("WriteTo path being examined for HIGHEST NETMAIL..."));
    EXPECT_TRUE(f.Logged(c.logged)) << c.logged;
    const Output out =
        ChooseOutput(f.settings, platform::OpenDirectory("OUT\\").get(), "5.MSG", f.nextMsgNumber);
    EXPECT_EQ(out.name, c.next);
    EXPECT_EQ(out.dir, "OUT\\");
  }
}

TEST(NumberingTest, MoreThan2002NamesHalt) {
  zephanor::testing::ScratchDir dir;
  for (int i = 1; i <= 2003; ++i) dir.Write("out/" + std::to_string(i) + ".msg", "");
  MessageFixture f;
  f.settings.WriteToPath = "OUT\\";
  f.settings.WriteToActive = true;
  EXPECT_THROW(FindHighestWriteTo(*platform::OpenDirectory("OUT\\"), f.io.io), core::HaltRequest);
  // Subscript out of range under the generic handler, in the report routine
  // that logged the study.
  EXPECT_EQ(f.Calls(), (std::vector<HandlerCall>{{core::Handler::Generic, 9, 30}}));
}

TEST(NumberingTest, InPlaceKeepsTheName) {
  zephanor::testing::ScratchDir dir;
  MessageFixture f;
  f.settings.NetmailPath = "";
  const Output out = ChooseOutput(f.settings, nullptr, "5.MSG", 0);
  EXPECT_EQ(out.dir, "");
  EXPECT_EQ(out.name, "5.MSG");
  EXPECT_EQ(out.number, 0);
}

// WriteTo mode end to end through the message body: the message 5.MSG in
// NETMAIL, formatted into OUT.
class WriteToTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.File("netmail"));
    std::filesystem::create_directory(dir.File("out"));
    dir.Write("netmail/5.msg", incoming);
    f.settings.NetmailPath = "NETMAIL\\";
    f.settings.WriteToPath = "OUT\\";
    f.settings.WriteToActive = true;
    f.fileName = "5.msg";
    f.io.errors.SetRoutine(20);
  }
  zephanor::testing::ScratchDir dir;
  MessageFixture f;
  const std::string incoming = testing::Message("\x01REPLYADDR a@b\rHi\r");
};

TEST_F(WriteToTest, CopyWrittenThenIncomingRemoved) {
  f.nextMsgNumber = 41;
  ScanMessage(f.Work());
  f.Commit();
  EXPECT_EQ(f.msg.outcome, Outcome::kFormatted);
  EXPECT_FALSE(dir.Exists("netmail/5.msg"));
  ASSERT_TRUE(dir.Exists("out/42.msg"));
  EXPECT_EQ(dir.Read("out/42.msg").substr(190, 16), "@QORMADDR a@b\r\r\n");
  EXPECT_TRUE(f.Logged("Formatted: {5.msg} {From:a@b} (42.MSG)"));
  EXPECT_TRUE(f.Calls().empty());
}

TEST_F(WriteToTest, ANumberTakenByADirectoryOrLinkIsPassedOver) {
  // Names the study does not count, where the next copies would go.
  std::filesystem::create_directory(dir.File("out/1.msg"));
  std::error_code noLinks;  // wine makes none: a directory there too
  std::filesystem::create_symlink("elsewhere", dir.File("out/2.msg"), noLinks);
  if (noLinks) std::filesystem::create_directory(dir.File("out/2.msg"));
  ScanMessage(f.Work());
  f.Commit();
  EXPECT_EQ(f.msg.outcome, Outcome::kFormatted);
  EXPECT_FALSE(dir.Exists("netmail/5.msg"));
  EXPECT_EQ(dir.Read("out/3.msg").substr(190, 16), "@QORMADDR a@b\r\r\n");
  EXPECT_EQ(f.nextMsgNumber, 3);
  EXPECT_TRUE(f.Logged("Formatted: {5.msg} {From:a@b} (3.MSG)"));
  EXPECT_TRUE(f.Calls().empty());
}

TEST_F(WriteToTest, NoNumberLeftHaltsAndLeavesTheIncomingMessage) {
  f.nextMsgNumber = std::numeric_limits<std::int64_t>::max();
  EXPECT_THROW(ScanMessage(f.Work()), core::HaltRequest);
  EXPECT_EQ(dir.Read("netmail/5.msg"), incoming);
  EXPECT_EQ(f.Calls(), (std::vector<HandlerCall>{{core::Handler::Generic, 6, 26}}));
}

using zephanor::testing::UndeletableDir;

// A directory that refuses writes is no fault of the message, and every
// later message would meet it too: the run halts, the message as it was.
TEST_F(WriteToTest, ADirectoryThatRefusesTheCopyHaltsTheRun) {
  {
    UndeletableDir out(dir.File("out"));
    if (!out.locked()) GTEST_SKIP() << "no way here to stop a file being created";
    EXPECT_THROW(ScanMessage(f.Work()), core::HaltRequest);
  }
  EXPECT_EQ(dir.Read("netmail/5.msg"), incoming);
  EXPECT_FALSE(dir.Exists("out/1.msg"));
  ASSERT_EQ(f.Calls().size(), 1u);
  EXPECT_EQ(f.Calls()[0].handler, core::Handler::Generic);
  EXPECT_EQ(f.Calls()[0].errRoutine, 26);
  EXPECT_FALSE(f.Logged("Formatted: {5.msg} {From:a@b} (1.MSG)"));
}

// A netmail directory that refuses changes: the commit fails as the
// directory's fault (the run halts on it) and the message stays as it was,
// with no copy.
TEST_F(WriteToTest, ANetmailDirectoryThatRefusesChangesKeepsTheMessageOnce) {
  {
    zephanor::testing::UndeletableDir netmail(dir.File("netmail"));
    if (!netmail.locked()) GTEST_SKIP() << "no way here to stop a file being deleted";
    ScanMessage(f.Work());
    EXPECT_THROW(f.Commit(), core::DosError);
  }
  EXPECT_EQ(dir.Read("netmail/5.msg"), incoming);
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("out")));
}

}  // namespace
}  // namespace zephanor::message
