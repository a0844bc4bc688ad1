#include "message/numbering.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/error_model.h"
#include "core/run_requests.h"
#include "message/disposition.h"
#include "message/kludge_scan.h"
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
    int highest;
  } cases[] = {
      {{"12.MSG", "7.msg", "NOTES.MSG"}, 12},
      {{"NOTES.MSG", "7.msg", "12.MSG"}, 12},
      {{"0041.MSG"}, 41},
      {{"NOTES.MSG"}, 0},
      {{}, 0},
      {{"99999999999999999999999.MSG"}, 2147483646},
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
    f.nextMsgNumber = FindHighestWriteTo(f.settings, f.io.io);
    EXPECT_EQ(Row(1),
              std::string("\xFE Studying WriteTo Directory for HIGHEST Netmail...") + c.shown);
    EXPECT_TRUE(f.Logged("WriteTo path being examined for HIGHEST NETMAIL..."));
    EXPECT_TRUE(f.Logged(c.logged)) << c.logged;
    ChooseOutput(f.Work());
    EXPECT_EQ(f.msg.OutName, c.next);
    EXPECT_EQ(f.msg.OutDir, "OUT\\");
  }
}

TEST(NumberingTest, MoreThan2002NamesHalt) {
  zephanor::testing::ScratchDir dir;
  for (int i = 1; i <= 2003; ++i) dir.Write("out/" + std::to_string(i) + ".msg", "");
  MessageFixture f;
  f.settings.WriteToPath = "OUT\\";
  f.settings.WriteToActive = true;
  EXPECT_THROW(FindHighestWriteTo(f.settings, f.io.io), core::HaltRequest);
  // Subscript out of range under the generic handler, in the report routine
  // that logged the study.
  EXPECT_EQ(f.Calls(), (std::vector<HandlerCall>{{core::Handler::Generic, 9, 30}}));
}

TEST(NumberingTest, InPlaceKeepsTheName) {
  MessageFixture f;
  f.settings.NetmailPath = "C:\\MAIL\\";
  ChooseOutput(f.Work());
  EXPECT_EQ(f.msg.OutDir, "C:\\MAIL\\");
  EXPECT_EQ(f.msg.OutName, "5.MSG");
  EXPECT_EQ(f.nextMsgNumber, 0);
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
  EXPECT_EQ(f.msg.ResultCode, outcome::kFormatted);
  EXPECT_FALSE(dir.Exists("netmail/5.msg"));
  ASSERT_TRUE(dir.Exists("out/42.msg"));
  EXPECT_EQ(dir.Read("out/42.msg").substr(190, 16), "@QORMADDR a@b\r\r\n");
  EXPECT_TRUE(f.Logged("Formatted: {5.msg} {From:a@b} (42.MSG)"));
  EXPECT_TRUE(f.Calls().empty());
}

TEST_F(WriteToTest, FailedWriteLeavesTheIncomingMessage) {
  // A directory where the copy should go makes its writing fail.
  std::filesystem::create_directory(dir.File("out/1.msg"));
  ScanMessage(f.Work());
  EXPECT_EQ(f.msg.ResultCode, -5);
  EXPECT_EQ(dir.Read("netmail/5.msg"), incoming);
  EXPECT_EQ(f.nextMsgNumber, 1) << "the number is used up";
  // The copy's name is taken (file exists, 58): the message-read handler
  // skipped the message.
  EXPECT_EQ(f.Calls(), (std::vector<HandlerCall>{{core::Handler::MessageRead, 58, 26}}));
  EXPECT_FALSE(f.Logged("Formatted: {5.msg} {From:a@b} (1.MSG)"));
}

TEST_F(WriteToTest, FailedDeleteRemovesTheCopy) {
  {
    zephanor::testing::UndeletableDir netmail(dir.File("netmail"));
    if (!netmail.locked()) GTEST_SKIP() << "no way here to stop a file being deleted";
    ScanMessage(f.Work());
  }
  EXPECT_EQ(f.msg.ResultCode, -5);
  EXPECT_EQ(dir.Read("netmail/5.msg"), incoming);
  EXPECT_FALSE(dir.Exists("out/1.msg"));
}

}  // namespace
}  // namespace zephanor::message
