#include "config/overrides.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "console/report_log.h"
#include "driver/error_model.h"
#include "driver/session_state.h"
#include "platform/dosfs.h"
#include "test_support.h"

namespace zephanor::config {
namespace {

using testing::ResetProgramState;
using testing::ScratchDir;
using testing::TrimmedRow;

std::vector<std::string> ScreenLines() {
  std::vector<std::string> lines;
  for (int row = 1; row <= 25; ++row) {
    std::string line = TrimmedRow(row);
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The queued texts without their time prefix (a first line is queued by the
// test itself, so that every later one carries the prefix).
std::vector<std::string> LoggedTexts() {
  std::vector<std::string> texts;
  for (int i = 2; i <= console::logState.LogQueueCount; ++i) {
    texts.push_back(console::logState.LogQueue[i].substr(10));
  }
  return texts;
}

void StartLog() {
  console::logState.LoggingOn = true;
  console::QueueReportLine("first");
}

template <typename Step>
int ExitCode(Step step) {
  try {
    step();
  } catch (const driver::RunEnded& end) {
    return end.exitCode;
  }
  return -1;
}

TEST(ApplyOverridesTest, Switches) {
  struct Case {
    const char* cmdLine;
    std::string netmail, writeTo;
    bool writeToActive, debug;
  } cases[] = {
      {"/N=E:\\MAILER\\NETMAIL /DEBUG*", "E:\\MAILER\\NETMAIL", "", false, true},
      {"/N=C:/MAIL*", "C:", "", false, false},
      {"/W=D:\\OUT*", "C:\\CFG", "D:\\OUT", true, false},
      {"-N=*", "C:\\CFG", "", false, false},
      {"*", "C:\\CFG", "", false, false},
  };
  for (const Case& c : cases) {
    ResetProgramState();
    settings.NetmailPath = "C:\\CFG";
    driver::session.CmdLine = c.cmdLine;
    ApplyOverrides();
    EXPECT_EQ(settings.NetmailPath, c.netmail) << c.cmdLine;
    EXPECT_EQ(settings.WriteToPath, c.writeTo) << c.cmdLine;
    EXPECT_EQ(settings.WriteToActive, c.writeToActive) << c.cmdLine;
    EXPECT_EQ(driver::session.DebugMode, c.debug) << c.cmdLine;
  }
}

TEST(ApplyOverridesTest, EmptyPathSwitchHalts) {
  struct Case {
    const char* cmdLine;
    const char* shown;
  } cases[] = {
      {"/N= /DEBUG*", "\xFE Enter a filename, at least!  No [/N=] netmail path specified!"},
      {"/DEBUG /W=*", "\xFE Enter a filename, at least!  No [/W=] WriteTo path specified!"},
  };
  for (const Case& c : cases) {
    ResetProgramState();
    driver::session.CmdLine = c.cmdLine;
    EXPECT_EQ(ExitCode(ApplyOverrides), 2) << c.cmdLine;
    EXPECT_EQ(TrimmedRow(1), c.shown);
  }
}

TEST(ApplyOverridesTest, ValueChecks) {
  struct Case {
    const char* linesStr;
    int lines;
    const char* shownAs;
  } cases[] = {{"150", 20, "20"}, {"0", 0, "0"}, {"100", 100, "100"}, {" 7X", 7, " 7X"}};
  for (const Case& c : cases) {
    ResetProgramState();
    settings.LinesToCheckStr = c.linesStr;
    settings.CheckForCount = 11;
    settings.AkaCount = 21;
    ApplyOverrides();
    EXPECT_EQ(settings.LinesToCheck, c.lines) << c.linesStr;
    EXPECT_EQ(settings.LinesToCheckStr, c.shownAs) << c.linesStr;
    EXPECT_EQ(settings.CheckForCount, 10);
    EXPECT_EQ(settings.AkaCount, 20);
  }
}

TEST(CheckWorkPathsTest, ProbesLeaveTheDirectoriesAsTheyWere) {
  ResetProgramState();
  ScratchDir dir;
  const std::string here = platform::CurrentDirectory();
  dir.Write("out/keep.txt", "");
  dir.Write("TEMP.$$$", "someone else's");
  settings.NetmailPath = here;
  settings.WriteToPath = here + "\\OUT";
  settings.WriteToActive = true;
  CheckWorkPaths();
  EXPECT_EQ(settings.NetmailPath, here + "\\");
  EXPECT_EQ(settings.WriteToPath, here + "\\OUT\\");
  EXPECT_EQ(settings.WriteToDisplay, here + "\\OUT");
  EXPECT_EQ(dir.Read("TEMP.$$$"), "someone else's");
  EXPECT_FALSE(dir.Exists("out/temp.$$$"));
  EXPECT_FALSE(dir.Exists("out/TEMP.$$$"));
}

TEST(CheckWorkPathsTest, DriveRootKeepsItsBackslash) {
  ResetProgramState();
  ScratchDir dir;
  dir.Write("netmail/keep.txt", "");
  ::setenv("ZEPHANOR_DRIVE_Q", dir.path().c_str(), 1);
  for (const char* path : {"Q:\\", "Q:\\NETMAIL"}) {
    settings = Settings{};
    settings.NetmailPath = "Q:\\NETMAIL\\";
    settings.WriteToPath = path;
    settings.WriteToActive = true;
    CheckWorkPaths();
    const std::string want = std::string(path) == "Q:\\" ? "Q:\\" : "Q:\\NETMAIL";
    EXPECT_EQ(settings.WriteToDisplay, want) << path;
  }
  ::unsetenv("ZEPHANOR_DRIVE_Q");
  EXPECT_FALSE(dir.Exists("temp.$$$"));
}

TEST(CheckWorkPathsTest, MissingNetmailDirectoryHalts) {
  ResetProgramState();
  ScratchDir dir;
  settings.NetmailPath = platform::CurrentDirectory() + "\\NONE";
  EXPECT_EQ(ExitCode(CheckWorkPaths), 2);
  EXPECT_EQ(driver::errorState.ErrRoutine, 13);
  EXPECT_EQ(driver::errorState.ErrNum, 76);
}

TEST(PrepareLogSizeTest, ThresholdAndNote) {
  struct Case {
    const char* sizeStr;
    bool loggingOn;
    long long bytes;
    const char* note;
  } cases[] = {
      {"0", true, 153600, " (Purge @ 150k+)"},
      {"999999", true, 153600, " (Purge @ 150k+)"},
      {"195312", true, 199999488, " (Purge @ 195312k+)"},
      {"195313", true, 153600, " (Purge @ 150k+)"},
      {"0200", true, 204800, " (Purge @ 0200k+)"},
      {"1", true, 1024, " (Purge @ 1k+)"},
      {"200", false, 0, " (No Purge)"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    ResetProgramState();
    console::logState.LogFileName = "ZEPHANOR.LOG";
    console::logState.LoggingOn = c.loggingOn;
    settings.LogSizeStr = c.sizeStr;
    PrepareLogSize();
    EXPECT_EQ(console::logState.LogSizeBytes, c.bytes) << c.sizeStr;
    EXPECT_EQ(settings.LogSizeStr, c.note) << c.sizeStr;
  }
}

TEST(ShowSettingsSummaryTest, LinesAndLog) {
  struct Case {
    const char* name;
    std::function<void()> set;
    std::vector<std::string> screen;
    std::vector<std::string> log;
  } cases[] = {
      {"defaults",
       [] {
         settings.NetmailPath = "\\";
         settings.CheckForCount = 1;
         settings.LogSizeStr = " (Purge @ 150k+)";
         console::logState.LogFileName = "(Deactivated)";
       },
       {"\xFE Netmail Directory       : {\\}", "\xFE Address Formats to Check: 1 (First 20 Lines)",
        "\xFE InTransit Checking Mode : Inactive",
        "\xFE Primary Fidonet Address : Unknown (Default)  (Aka's Used: None)",
        "\xFE Log Filename to Use     : (Deactivated) (Default) (Purge @ 150k+)",
        "\xFE Log Output Level to Use : Normal (Default)"},
       {"Address Formats to Check: 1 (First 20 Lines)", "InTransit Checking Mode : Inactive",
        "Primary Fidonet Address : Unknown (Default)  (Aka's Used: None)",
        "Logging Output Level: Normal"}},
      {"everything set",
       [] {
         settings.NetmailPath = "C:\\MAIL\\NETMAIL\\";
         settings.WriteToPath = "C:\\";
         settings.WriteToActive = true;
         settings.DomainAware = true;
         settings.CheckForCount = 10;
         settings.CheckForWarned = true;
         settings.LinesToCheckStr = "0";
         settings.CheckInTransit = true;
         settings.Origin = "1:234/567";
         settings.OriginSeen = true;
         settings.AkaCount = 2;
         settings.LogFilePathSeen = true;
         console::logState.LogFileName = "C:\\LOGS\\ZEPHANOR.LOG";
         settings.LogSizeStr = " (Purge @ 0200k+)";
         settings.LogLevel = 2;
         settings.LogLevelSeen = true;
       },
       {"\xFE Netmail Directory       : {C:\\MAIL\\NETMAIL\\}",
        "\xFE WriteTo Directory       : {C:\\}", "\xFE Domain Awareness Mode   : Engaged",
        "\xFE Address Formats to Check: 10 (First 0 Lines)(Trunc)",
        "\xFE InTransit Checking Mode : Engaged",
        "\xFE Primary Fidonet Address : 1:234/567  (Aka's Used: 2)",
        "\xFE Log Filename to Use     : C:\\LOGS\\ZEPHANOR.LOG (Purge @ 0200k+)",
        "\xFE Log Output Level to Use : Reduced"},
       {"Domain Awareness Mode   : Engaged", "Address Formats to Check: 10 (First 0 Lines)(Trunc)",
        "InTransit Checking Mode : Engaged", "Primary Fidonet Address : 1:234/567  (Aka's Used: 2)",
        "Logging Output Level: Reduced"}},
      {"logging off by level 7",
       [] {
         settings.NetmailPath = "C:\\NET\\";
         settings.CheckForCount = 1;
         settings.OriginSeen = true;  // AKANODE lines only
         settings.AkaCount = 1;
         settings.LogSizeStr = " (No Purge)";
         console::logState.LogFileName = "C:\\Z\\ZEPHANOR.LOG";
         settings.LogLevel = 7;
         settings.LogLevelSeen = true;
         settings.LogLevelInvalid = true;
       },
       {"\xFE Netmail Directory       : {C:\\NET\\}",
        "\xFE Address Formats to Check: 1 (First 20 Lines)",
        "\xFE InTransit Checking Mode : Inactive",
        "\xFE Primary Fidonet Address : Unknown  (Aka's Used: 1)",
        "\xFE Log Filename to Use     : C:\\Z\\ZEPHANOR.LOG (Default) (No Purge)",
        "\xFE Log Output Level to Use : None"},
       {"Address Formats to Check: 1 (First 20 Lines)", "InTransit Checking Mode : Inactive",
        "Primary Fidonet Address : Unknown  (Aka's Used: 1)"}},
  };
  for (const Case& c : cases) {
    ResetProgramState();
    StartLog();
    c.set();
    ShowSettingsSummary();
    EXPECT_EQ(ScreenLines(), c.screen) << c.name;
    EXPECT_EQ(LoggedTexts(), c.log) << c.name;
  }
}

}  // namespace
}  // namespace zephanor::config
