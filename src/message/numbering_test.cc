#include "message/numbering.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "config/settings.h"
#include "driver/error_model.h"
#include "driver/session_state.h"
#include "message/kludge_scan.h"
#include "message/message_record.h"
#include "message/test_message.h"
#include "test_support.h"

namespace zephanor::message {
namespace {

using config::settings;
using testing::Row;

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
    zephanor::testing::ResetProgramState();
    zephanor::testing::ScratchDir dir;
    std::filesystem::create_directory(dir.File("out"));
    for (const auto& f : c.files) dir.Write("out/" + f, "x");
    settings.WriteToPath = "OUT\\";
    settings.WriteToActive = true;
    console::logState.LoggingOn = true;
    FindHighestWriteTo();
    EXPECT_EQ(Row(1),
              std::string("\xFE Studying WriteTo Directory for HIGHEST Netmail...") + c.shown);
    EXPECT_TRUE(testing::Logged("WriteTo path being examined for HIGHEST NETMAIL..."));
    EXPECT_TRUE(testing::Logged(c.logged)) << c.logged;
    ChooseOutput("5.MSG");
    EXPECT_EQ(msg.OutName, c.next);
    EXPECT_EQ(msg.OutDir, "OUT\\");
  }
}

TEST(NumberingTest, MoreThan2002NamesHalt) {
  zephanor::testing::ResetProgramState();
  zephanor::testing::ScratchDir dir;
  for (int i = 1; i <= 2003; ++i) dir.Write("out/" + std::to_string(i) + ".msg", "");
  settings.WriteToPath = "OUT\\";
  settings.WriteToActive = true;
  EXPECT_THROW(FindHighestWriteTo(), driver::RunEnded);
  EXPECT_EQ(driver::errorState.ErrNum, 9);
}

TEST(NumberingTest, InPlaceKeepsTheName) {
  zephanor::testing::ResetProgramState();
  settings.NetmailPath = "C:\\MAIL\\";
  ChooseOutput("5.MSG");
  EXPECT_EQ(msg.OutDir, "C:\\MAIL\\");
  EXPECT_EQ(msg.OutName, "5.MSG");
  EXPECT_EQ(NextMsgNumber, 0);
}

// WriteTo mode end to end through the message body: the message 5.MSG in
// NETMAIL, formatted into OUT.
class WriteToTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zephanor::testing::ResetProgramState();
    std::filesystem::create_directory(dir.File("netmail"));
    std::filesystem::create_directory(dir.File("out"));
    dir.Write("netmail/5.msg", incoming);
    settings.NetmailPath = "NETMAIL\\";
    settings.WriteToPath = "OUT\\";
    settings.WriteToActive = true;
    zephanor::testing::SetCurrentMessage("5.msg");
    driver::SetRoutine(20);
  }
  zephanor::testing::ScratchDir dir;
  const std::string incoming = testing::Message("\x01REPLYADDR a@b\rHi\r");
};

TEST_F(WriteToTest, CopyWrittenThenIncomingRemoved) {
  NextMsgNumber = 41;
  ScanMessage();
  EXPECT_EQ(msg.ResultCode, 1);
  EXPECT_FALSE(dir.Exists("netmail/5.msg"));
  ASSERT_TRUE(dir.Exists("out/42.msg"));
  EXPECT_EQ(dir.Read("out/42.msg").substr(190, 16), "@QORMADDR a@b\r\r\n");
  EXPECT_EQ(driver::session.FormattedCount, 1);
}

TEST_F(WriteToTest, FailedWriteLeavesTheIncomingMessage) {
  // A directory where the copy should go makes its writing fail.
  std::filesystem::create_directory(dir.File("out/1.msg"));
  ScanMessage();
  EXPECT_EQ(msg.ResultCode, -5);
  EXPECT_EQ(dir.Read("netmail/5.msg"), incoming);
  EXPECT_EQ(NextMsgNumber, 1) << "the number is used up";
  EXPECT_EQ(driver::session.FormattedCount, 0);
  EXPECT_EQ(driver::errorState.ErrorCount, 1);
}

// Keeps files from being removed from a directory while it lives: by its
// permissions, or for root (whom they do not stop) by the immutable flag
// where the file system has one.
class UndeletableDir {
 public:
  explicit UndeletableDir(const std::string& path) : path_(path) {
    if (geteuid() != 0) {
      locked_ = chmod(path_.c_str(), 0555) == 0;
      return;
    }
    fd_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    if (fd_ >= 0 && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      immutable_ = locked_ = ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
  }
  ~UndeletableDir() {
    if (immutable_) {
      int flags = 0;
      ioctl(fd_, FS_IOC_GETFLAGS, &flags);
      flags &= ~FS_IMMUTABLE_FL;
      ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    } else if (locked_) {
      chmod(path_.c_str(), 0755);
    }
    if (fd_ >= 0) close(fd_);
  }
  bool locked() const { return locked_; }

 private:
  std::string path_;
  int fd_ = -1;
  bool locked_ = false;
  bool immutable_ = false;
};

TEST_F(WriteToTest, FailedDeleteRemovesTheCopy) {
  {
    UndeletableDir netmail(dir.File("netmail"));
    if (!netmail.locked()) GTEST_SKIP() << "no way here to stop a file being deleted";
    ScanMessage();
  }
  EXPECT_EQ(msg.ResultCode, -5);
  EXPECT_EQ(dir.Read("netmail/5.msg"), incoming);
  EXPECT_FALSE(dir.Exists("out/1.msg"));
}

}  // namespace
}  // namespace zephanor::message
