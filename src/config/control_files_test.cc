#include "config/control_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "console/report_log.h"
#include "test_host.h"
#include "test_io.h"
#include "test_support.h"

namespace zephanor::config {
namespace {

using testing::ScratchDir;

using List = std::vector<std::string>;

class ControlFileTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  // A fresh screen and log, with logging on.
  void Reset() {
    t_.emplace();
    t_->log.Start();
  }
  List Load(const std::string& fileName, const std::string& mainDir = "") {
    List list;
    dosfs::RunDirectories directories;
    LoadControlFile(fileName, mainDir, list, directories, t_->port, t_->log);
    return list;
  }
  // The one screen line and the one log line a found file gives.
  void ExpectReported(const std::string& text) {
    EXPECT_EQ(t_->Row(1), "\xFE " + text);
    ASSERT_EQ(zephanor::testing::Queued(t_->log).size(), 1u);
    EXPECT_EQ(zephanor::testing::Queued(t_->log)[0].text, text);
  }
  ScratchDir dir_;
  std::optional<testing::TestIo> t_;
};

TEST_F(ControlFileTest, EntriesCommentsAndKludgeMark) {
  dir_.Write("NOFORMAT.CTL",
             "; comment\r\n\r\n indented\r\n@pid: foo\r\n'abc\r\n\tTab\r\n@MSGID: 1:2/3 \r\nlast");
  EXPECT_EQ(Load("NOFORMAT.CTL"),
            (List{"\x01PID: FOO", "'ABC", "\tTAB", "\x01MSGID: 1:2/3 ", "LAST"}));
  ExpectReported("Found {NOFORMAT.CTL}, Keywords to Check: 5...");
}

TEST_F(ControlFileTest, EmptyFileKeepsTheList) {
  dir_.Write("NOFORMAT.CTL", "; only a comment\r\n\r\n");
  List list{"KEPT"};
  dosfs::RunDirectories directories;
  LoadControlFile("NOFORMAT.CTL", "", list, directories, t_->port, t_->log);
  EXPECT_EQ(list, List{"KEPT"});
  ExpectReported("Found {NOFORMAT.CTL}, but no data is in the file!");

  Reset();
  dir_.Write("NOFORMAT.CTL", "");
  EXPECT_TRUE(Load("NOFORMAT.CTL").empty());
  ExpectReported("Found {NOFORMAT.CTL}, but no data is in the file!");
}

TEST_F(ControlFileTest, StopsAtFiveHundredEntries) {
  std::string file;
  for (int i = 1; i <= 600; ++i) file.append("L").append(std::to_string(i)).append("\r\n");
  dir_.Write("REMOVE.CTL", file);
  const List list = Load("REMOVE.CTL");
  ASSERT_EQ(list.size(), 500u);
  EXPECT_EQ(list.front(), "L1");
  EXPECT_EQ(list.back(), "L500");
  ExpectReported("Found {REMOVE.CTL}, Keywords to Check: 500...");
}

TEST_F(ControlFileTest, MainDirectoryAndMissingFile) {
  // The main directory on a drive of its own, so that the reported name does
  // not grow with the scratch directory's path.
  testing::DriveGuard drive('G', dir_.path());
  if (!drive.mapped()) GTEST_SKIP() << "no drive letter can be given to a directory here";
  const std::string mainDir = "G:\\GATE";
  dir_.Write("gate/REMOVE.CTL", "A\r\nB\r\n");
  EXPECT_EQ(Load("REMOVE.CTL", mainDir), (List{"A", "B"}));
  ExpectReported("Found {" + mainDir + "\\REMOVE.CTL}, Keywords to Check: 2...");

  // One in the current directory hides the one in the main directory.
  Reset();
  dir_.Write("REMOVE.CTL", "HERE\r\n");
  EXPECT_EQ(Load("REMOVE.CTL", mainDir), List{"HERE"});
  ExpectReported("Found {REMOVE.CTL}, Keywords to Check: 1...");

  // Missing in both places, or with no main directory: nothing at all.
  for (const std::string& main : {mainDir, std::string()}) {
    Reset();
    List list{"KEPT"};
    dosfs::RunDirectories directories;
    LoadControlFile("NOFORMAT.CTL", main, list, directories, t_->port, t_->log);
    EXPECT_EQ(list, List{"KEPT"}) << main;
    EXPECT_EQ(t_->Row(1), "") << main;
    EXPECT_TRUE(zephanor::testing::Queued(t_->log).empty()) << main;
  }
}

}  // namespace
}  // namespace zephanor::config
