#include "console/report_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/error_model.h"
#include "platform/screen.h"
#include "test_support.h"

namespace zephanor::console {
namespace {

// True when the entry starts with "HH:MM:SS" and two blanks.
bool HasTimePrefix(const std::string& entry) {
  if (entry.size() < 10) return false;
  for (int i : {0, 1, 3, 4, 6, 7}) {
    if (entry[i] < '0' || entry[i] > '9') return false;
  }
  return entry[2] == ':' && entry[5] == ':' && entry.substr(8, 2) == "  ";
}

bool ScreenShows(const std::string& text) {
  for (int row = 1; row <= platform::kRows; ++row) {
    if (testing::ScreenRow(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// The lines of a CR LF text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

void StartLogging(const std::string& fileName = "ZEPHANOR.LOG") {
  testing::ResetProgramState();
  logState.LoggingOn = true;
  logState.LogFileName = fileName;
}

TEST(ReportLogTest, OnlyTheRunsFirstLineGoesWithoutTime) {
  testing::ScratchDir dir;
  StartLogging();
  QueueReportLine("separator");
  QueueReportLine("second");
  EXPECT_EQ(logState.LogQueue[1], "separator");
  EXPECT_TRUE(HasTimePrefix(logState.LogQueue[2]));
  EXPECT_EQ(logState.LogQueue[2].substr(10), "second");
  EXPECT_TRUE(logState.ReportLine.empty());
  EXPECT_EQ(driver::errorState.RoutineNumber, 30);

  // Fill the queue: the 500th line writes it out.
  for (int i = 3; i <= 500; ++i) QueueReportLine("line " + std::to_string(i));
  EXPECT_EQ(logState.LogQueueCount, 0);
  EXPECT_TRUE(logState.LogQueueDumped);
  EXPECT_TRUE(ScreenShows("\xFE Dumping LOG QUE, hang on sec..."));
  EXPECT_TRUE(ScreenShows("\xFE Writing LOG QUE for this session...Done!"));
  const std::vector<std::string> lines = Lines(dir.Read("zephanor.log"));
  ASSERT_EQ(lines.size(), 500u);
  EXPECT_EQ(lines[0], "separator");
  EXPECT_EQ(lines[499].substr(10), "line 500");

  // After a dump even position 1 carries the time.
  QueueReportLine("after the dump");
  EXPECT_TRUE(HasTimePrefix(logState.LogQueue[1]));
  EXPECT_EQ(logState.LogQueue[1].substr(10), "after the dump");
}

TEST(ReportLogTest, LongLinesAreCutAndContinuedOnce) {
  const std::string t69(69, 'a');
  const std::string t70 = std::string(69, 'a') + "Z";
  const std::string t150 = std::string(69, 'b') + std::string(81, 'c');
  struct Case {
    int position;  // where the line lands
    bool dumped;
    std::string text;
    std::vector<std::string> entries;  // expected, time prefixes left out
  };
  const std::vector<Case> cases = {
      {3, false, t69, {t69}},
      {3, false, t70, {t70.substr(0, 69), "Z"}},
      {3, false, t150, {t150.substr(0, 69), std::string(81, 'c')}},
      {2, false, t150, {t150.substr(0, 69)}},
      {1, true, t150, {t150.substr(0, 69)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("position " + std::to_string(c.position) + ", " + std::to_string(c.text.size()) +
                 " characters");
    StartLogging();
    logState.LogQueueDumped = c.dumped;
    logState.LogQueueCount = c.position - 1;
    QueueReportLine(c.text);
    ASSERT_EQ(logState.LogQueueCount, c.position - 1 + static_cast<int>(c.entries.size()));
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      const std::string& entry = logState.LogQueue[c.position + i];
      EXPECT_TRUE(HasTimePrefix(entry)) << entry;
      EXPECT_EQ(entry.substr(10), c.entries[i]);
    }
  }
  // The run's first line, long as it may be, is only cut.
  StartLogging();
  QueueReportLine(t150);
  EXPECT_EQ(logState.LogQueueCount, 1);
  EXPECT_EQ(logState.LogQueue[1], t150.substr(0, 79));
}

TEST(ReportLogTest, ContinuationsAtTheEndOfTheQueueAreWrittenInTheSameBatch) {
  const std::string longText = std::string(69, 'x') + "tail";
  for (int position : {499, 500}) {
    SCOPED_TRACE(position);
    testing::ScratchDir dir;
    StartLogging();
    logState.LogQueueCount = position - 1;  // empty entries, not written
    QueueReportLine(longText);
    EXPECT_EQ(logState.LogQueueCount, 0);
    const std::vector<std::string> lines = Lines(dir.Read("zephanor.log"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(10), longText.substr(0, 69));
    EXPECT_EQ(lines[1].substr(10), "tail");
  }
}

TEST(ReportLogTest, WritesEveryNonEmptyEntryWithCrLfAndAppends) {
  testing::ScratchDir dir;
  dir.Write("zephanor.log", "old\r\n");
  StartLogging();
  logState.LogQueue[1] = "first";
  logState.LogQueue[2] = "";
  logState.LogQueue[3] = "third";
  logState.LogQueue[4] = "stale, beyond the count";
  logState.LogQueueCount = 3;
  driver::InstallHandler(driver::Handler::MessageRead);
  WriteLogQueue();
  EXPECT_EQ(dir.Read("zephanor.log"), "old\r\nfirst\r\nthird\r\n");
  EXPECT_EQ(logState.LogQueueCount, 0);
  EXPECT_EQ(driver::errorState.RoutineNumber, 31);
  EXPECT_EQ(testing::ScreenRow(2).substr(0, 42), "\xFE Writing LOG QUE for this session...Done!");
  // The handler of the caller is in force again.
  EXPECT_EQ(driver::errorState.Installed, driver::Handler::MessageRead);
}

TEST(ReportLogTest, WithLoggingOffNothingIsQueuedOrTouched) {
  testing::ScratchDir dir;
  testing::ResetProgramState();
  logState.LogFileName = "ZEPHANOR.LOG";
  logState.LogSizeBytes = 1024;
  logState.ReportLine = "kept";
  QueueReportLine();
  EXPECT_EQ(logState.ReportLine, "kept");
  EXPECT_EQ(logState.LogQueueCount, 0);
  logState.LogQueueCount = 1;
  logState.LogQueue[1] = "pending";
  WriteLogQueue();
  PurgeLogFile();
  EXPECT_FALSE(dir.Exists("zephanor.log"));
}

TEST(ReportLogTest, DeactivatedLogKeepsNoFile) {
  testing::ScratchDir dir;
  StartLogging("(Deactivated)");
  logState.LogSizeBytes = 1024;
  QueueReportLine("separator");
  QueueReportLine("line");
  PurgeLogFile();
  WriteLogQueue();
  EXPECT_EQ(logState.LogQueueCount, 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_FALSE(ScreenShows("LOG QUE"));
  EXPECT_FALSE(ScreenShows("Purging"));
}

TEST(ReportLogTest, PurgesOnlyALogLongerThanTheLimit) {
  struct Case {
    std::size_t size;
    bool exists;
    bool purged;
  };
  for (const Case& c : {Case{1024, true, false}, Case{1025, true, true}, Case{0, false, false}}) {
    SCOPED_TRACE(c.size);
    testing::ScratchDir dir;
    if (c.exists) dir.Write("zephanor.log", std::string(c.size, 'x'));
    StartLogging();
    logState.LogSizeBytes = 1024;
    PurgeLogFile();
    EXPECT_EQ(driver::errorState.Installed, driver::Handler::Generic);
    if (c.purged) {
      EXPECT_FALSE(dir.Exists("zephanor.log"));
      const std::string shown = "\xFE Purging 1025 byte log file (Exceeded limit)...";
      EXPECT_EQ(testing::ScreenRow(1), shown + std::string(80 - shown.size(), ' '));
      EXPECT_EQ(platform::TheScreen().CursorScreenRow(), 3);  // below one empty line
      ASSERT_EQ(logState.LogQueueCount, 1);
      EXPECT_EQ(logState.LogQueue[1], "LOG BYTE COUNT EXCEEDED, LOG RESTARTED!");
    } else {
      // A missing log is created empty and left.
      EXPECT_EQ(dir.Read("zephanor.log").size(), c.size);
      EXPECT_FALSE(ScreenShows("Purging"));
      EXPECT_EQ(logState.LogQueueCount, 0);
    }
  }
}

TEST(ReportLogTest, AnUnwritableLogHaltsTheRun) {
  testing::ScratchDir dir;
  StartLogging("NOSUCH\\ZEPHANOR.LOG");
  QueueReportLine("separator");
  try {
    WriteLogQueue();
    FAIL() << "the run should have halted";
  } catch (const driver::RunEnded& end) {
    EXPECT_EQ(end.exitCode, 2);
  }
  EXPECT_FALSE(logState.LoggingOn);
  EXPECT_TRUE(driver::errorState.RunAborted);
  EXPECT_TRUE(ScreenShows("{NOSUCH\\ZEPHANOR.LOG} PATH invalid!"));
}

}  // namespace
}  // namespace zephanor::console
