#include "config/control_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/report_log.h"
#include "driver/session_state.h"
#include "platform/dosfs.h"
#include "test_support.h"

namespace zephanor::config {
namespace {

using testing::ResetProgramState;
using testing::ScratchDir;
using testing::TrimmedRow;

struct Loaded {
  std::vector<std::string> list = std::vector<std::string>(501);
  int count = 0;
};

Loaded Load(const std::string& fileName) {
  Loaded l;
  LoadControlFile(fileName, l.list, l.count);
  return l;
}

class ControlFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    console::logState.LoggingOn = true;
  }
  // The one screen line and the one log line a found file gives.
  void ExpectReported(const std::string& text) {
    EXPECT_EQ(TrimmedRow(1), "\xFE " + text);
    ASSERT_EQ(console::logState.LogQueueCount, 1);
    EXPECT_EQ(console::logState.LogQueue[1], text);
  }
  ScratchDir dir_;
};

TEST_F(ControlFileTest, EntriesCommentsAndKludgeMark) {
  dir_.Write("NOFORMAT.CTL",
             "; comment\r\n\r\n indented\r\n@pid: foo\r\n'abc\r\n\tTab\r\n@MSGID: 1:2/3 \r\nlast");
  Loaded l = Load("NOFORMAT.CTL");
  ASSERT_EQ(l.count, 5);
  EXPECT_EQ(l.list[1], "\x01PID: FOO");
  EXPECT_EQ(l.list[2], "'ABC");
  EXPECT_EQ(l.list[3], "\tTAB");
  EXPECT_EQ(l.list[4], "\x01MSGID: 1:2/3 ");
  EXPECT_EQ(l.list[5], "LAST");
  ExpectReported("Found {NOFORMAT.CTL}, Keywords to Check: 5...");
}

TEST_F(ControlFileTest, EmptyFileKeepsTheList) {
  dir_.Write("NOFORMAT.CTL", "; only a comment\r\n\r\n");
  Loaded l;
  l.list[1] = "KEPT";
  l.count = 1;
  LoadControlFile("NOFORMAT.CTL", l.list, l.count);
  EXPECT_EQ(l.count, 1);
  EXPECT_EQ(l.list[1], "KEPT");
  ExpectReported("Found {NOFORMAT.CTL}, but no data is in the file!");

  SetUp();
  dir_.Write("NOFORMAT.CTL", "");
  EXPECT_EQ(Load("NOFORMAT.CTL").count, 0);
  ExpectReported("Found {NOFORMAT.CTL}, but no data is in the file!");
}

TEST_F(ControlFileTest, StopsAtFiveHundredEntries) {
  std::string file;
  for (int i = 1; i <= 600; ++i) file += "L" + std::to_string(i) + "\r\n";
  dir_.Write("REMOVE.CTL", file);
  Loaded l = Load("REMOVE.CTL");
  EXPECT_EQ(l.count, 500);
  EXPECT_EQ(l.list[500], "L500");
  ExpectReported("Found {REMOVE.CTL}, Keywords to Check: 500...");
}

TEST_F(ControlFileTest, MainDirectoryAndMissingFile) {
  const std::string mainDir = platform::CurrentDirectory() + "\\GATE";
  driver::session.MainDir = mainDir;
  dir_.Write("gate/REMOVE.CTL", "A\r\nB\r\n");
  Loaded l = Load("REMOVE.CTL");
  EXPECT_EQ(l.count, 2);
  ExpectReported("Found {" + mainDir + "\\REMOVE.CTL}, Keywords to Check: 2...");

  // One in the current directory hides the one in the main directory.
  SetUp();
  driver::session.MainDir = mainDir;
  dir_.Write("REMOVE.CTL", "HERE\r\n");
  l = Load("REMOVE.CTL");
  EXPECT_EQ(l.list[1], "HERE");
  ExpectReported("Found {REMOVE.CTL}, Keywords to Check: 1...");

  // Missing in both places, or with no main directory: nothing at all.
  for (const std::string& main : {mainDir, std::string()}) {
    SetUp();
    driver::session.MainDir = main;
    l = Load("NOFORMAT.CTL");
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(TrimmedRow(1), "");
    EXPECT_EQ(console::logState.LogQueueCount, 0);
  }
}

}  // namespace
}  // namespace zephanor::config
