#include "config/config_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "config/settings.h"
#include "config/text.h"
#include "console/report_log.h"
#include "driver/error_model.h"
#include "driver/session_state.h"
#include "platform/dosfs.h"
#include "test_support.h"

namespace zephanor::config {
namespace {

using testing::ResetProgramState;
using testing::ScratchDir;
using testing::ScreenRow;
using testing::ScreenText;

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

// Three comment lines and a marker: the smallest file that is accepted.
std::string Accepted(const std::string& firstLine) {
  return firstLine + "\r\n; a\r\n; b\r\nCHECKFOR BASE\r\n";
}

// Reads a file expected to halt; returns the exit code.
int HaltCode(const std::string& bytes) {
  try {
    ReadConfiguration(bytes);
  } catch (const driver::RunEnded& end) {
    return end.exitCode;
  }
  return -1;
}

TEST(ReadConfigurationTest, KeywordLines) {
  const std::string long80 = "ORIGIN 1:2/3" + std::string(68, ' ');
  const std::string long81 = long80 + " ";
  auto checkFor = [] { return settings.CheckFor[1]; };
  auto origin = [] { return settings.Origin + (settings.OriginSeen ? "|seen" : ""); };
  struct Case {
    std::string line;
    std::function<std::string()> get;
    std::string want;
  } cases[] = {
      {"CHECKFOR REPLY-TO:", checkFor, "REPLY-TO:"},
      {"checkfor  reply-to:", checkFor, " REPLY-TO:"},
      {"CHECKFOR=REPLY-TO:", checkFor, "REPLY-TO:"},
      {"CHECKFOR", checkFor, ""},
      {"ORIGIN 1:234/567  ", origin, "1:234/567  |seen"},
      {"\tORIGIN 1:2/3", origin, "1:2/3|seen"},
      {"NOTE: THE ORIGIN IS 1:2/3", origin, "IS 1:2/3|seen"},
      {"; ORIGIN 1:1/1", origin, "Unknown"},
      {"' ORIGIN 1:1/1", origin, "Unknown"},
      {" ORIGIN 1:1/1", origin, "Unknown"},
      {long80, origin, long80.substr(7) + "|seen"},
      {long81, origin, "Unknown"},
      {"AKANODE 2:3/4", origin, "Unknown|seen"},
      {"logfilepath c:\\logs", [] { return console::logState.LogFileName; },
       "C:\\LOGS\\ZEPHANOR.LOG"},
      {"LOGFILEPATH C:\\LOGS\\", [] { return console::logState.LogFileName; },
       "C:\\LOGS\\ZEPHANOR.LOG"},
      {"LOGFILEPATH", [] { return console::logState.LogFileName; }, "\\ZEPHANOR.LOG"},
      {"OUTBOUND C:\\NET WRITETO D:\\OUT",
       [] { return settings.NetmailPath + "|" + settings.WriteToPath; },
       "C:\\NET WRITETO D:\\OUT|D:\\OUT"},
      {"REPLACEWITHSPACE ._-", [] { return settings.ReplaceWithSpace; }, "._-"},
      {"LINESTOCHECK 30 LOGSIZE 0200",
       [] { return settings.LinesToCheckStr + "|" + settings.LogSizeStr; }, "30 LOGSIZE 0200|0200"},
      {"DOMAINNAME CHECKINTRANSIT",
       [] {
         return std::to_string(settings.DomainAware) + std::to_string(settings.CheckInTransit);
       },
       "11"},
      {"CHECKINTRANSIT",
       [] {
         return std::to_string(settings.DomainAware) + std::to_string(settings.CheckInTransit);
       },
       "01"},
  };
  for (const Case& c : cases) {
    ResetProgramState();
    console::logState.LogFileName = "(Deactivated)";
    ReadConfiguration(Accepted(c.line));
    EXPECT_EQ(c.get(), c.want) << c.line;
  }
}

TEST(ReadConfigurationTest, LineEndsAndEndOfFile) {
  ResetProgramState();
  // CR, CR LF, a lone LF inside a line, a last line without its ending and a
  // Ctrl-Z that hides the rest.
  ReadConfiguration("CHECKFOR A\rORIGIN 1\n2\r\nX\r\nCHECKFOR B\x1A\r\nCHECKFOR C\r\n");
  EXPECT_EQ(settings.CfgLineCount, 4);
  EXPECT_EQ(settings.CheckForCount, 2);
  EXPECT_EQ(settings.CheckFor[2], "B");
  EXPECT_EQ(settings.Origin, "1\n2");
}

TEST(ReadConfigurationTest, AcceptedFilesShowLoaded) {
  auto lines = [](int n) {
    std::string s = "CHECKFOR X\r\n";
    for (int i = 2; i <= n; ++i) s += "; filler\r\n";
    return s;
  };
  for (int n : {4, 500}) {
    ResetProgramState();
    ReadConfiguration(lines(n));
    EXPECT_EQ(settings.CfgLineCount, n);
    EXPECT_EQ(ScreenRow(1).substr(0, 7), "Loaded!");
  }
}

TEST(ReadConfigurationTest, RejectedFilesHalt) {
  const std::string missing = " Missing ZEPHANOR keywords in configuration file!";
  const std::string noData =
      " No data lines present in configuration file!  Consult Qorm Documentation!";
  std::string lines501 = "CHECKFOR X\r\n";
  for (int i = 2; i <= 501; ++i) lines501 += "; filler\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    std::string shown;
    int errNum;
  } cases[] = {
      {"three lines", "CHECKFOR X\r\n;\r\n;\r\n", missing, 0},
      {"501 lines", lines501, missing, 0},
      {"no CHECKFOR", "ORIGIN 1:2/3\r\n;\r\n;\r\n;\r\n", missing, 0},
      {"zero bytes", "", noData, 62},
      {"only Ctrl-Z",
       "\x1A"
       "CHECKFOR X\r\n;\r\n;\r\n;\r\n",
       noData, 62},
  };
  for (const Case& c : cases) {
    ResetProgramState();
    EXPECT_EQ(HaltCode(c.bytes), 2) << c.name;
    EXPECT_NE(ScreenText().find(c.shown), std::string::npos) << c.name;
    EXPECT_EQ(driver::errorState.ErrNum, c.errNum) << c.name;
    EXPECT_TRUE(driver::errorState.RunAborted) << c.name;
  }
}

TEST(ReadConfigurationTest, ExtraMarkersAndAddressesWarnOnce) {
  ResetProgramState();
  std::string file = ";\r\n;\r\n;\r\n";
  for (int i = 1; i <= 12; ++i) file += "CHECKFOR M" + std::to_string(i) + "\r\n";
  for (int i = 1; i <= 22; ++i) file += "AKANODE 1:1/" + std::to_string(i) + "\r\n";
  ReadConfiguration(file);
  EXPECT_EQ(settings.CheckForCount, 11);
  EXPECT_EQ(settings.CheckFor[10], "M10");
  EXPECT_TRUE(settings.CheckForWarned);
  EXPECT_EQ(settings.AkaCount, 21);
  EXPECT_EQ(settings.AkaNode[21], "1:1/21");
  EXPECT_TRUE(settings.AkaWarned);
  const std::string screen = ScreenText();
  EXPECT_EQ(
      Occurrences(screen, " Exceeded 10 CHECKFOR keywords!  All data past the 10th, ignored..."),
      1);
  EXPECT_EQ(
      Occurrences(screen, " Exceeded 20 AKANODE addresses!  All data past the 20th, ignored..."),
      1);
}

TEST(ReadConfigurationTest, LogLevel) {
  struct Case {
    const char* line;
    int level;
    bool loggingOn;
  } cases[] = {
      {"LOGLEVEL 2", 2, true},  {"LOGLEVEL -1", 1, true}, {"LOGLEVEL 0", 0, false},
      {"LOGLEVEL X", 0, false}, {"LOGLEVEL 7", 7, false},
  };
  for (const Case& c : cases) {
    ResetProgramState();
    console::logState.LoggingOn = true;
    ReadConfiguration(Accepted(c.line));
    EXPECT_EQ(settings.LogLevel, c.level) << c.line;
    EXPECT_EQ(settings.LogLevelInvalid, !c.loggingOn) << c.line;
    EXPECT_EQ(console::logState.LoggingOn, c.loggingOn) << c.line;
    // The queue holds "Loaded configuration file:" unless logging went off.
    EXPECT_EQ(console::logState.LogQueueCount, c.loggingOn ? 1 : 0) << c.line;
  }

  ResetProgramState();
  console::logState.LoggingOn = true;
  ReadConfiguration(Accepted("; no level"));
  ASSERT_EQ(console::logState.LogQueueCount, 2);
  EXPECT_TRUE(console::logState.LogQueue[2].ends_with(
      "  LOGLEVEL not defined in CFG file, using DEFAULT of 1 (Normal)"));
  EXPECT_EQ(settings.LogLevel, 1);
}

TEST(LoadConfigurationTest, ChoosesTheFile) {
  ResetProgramState();
  ScratchDir dir;
  const std::string here = platform::CurrentDirectory();
  dir.Write("QORM.CFG", Accepted("ORIGIN 1:1/1"));
  dir.Write("gate/QORM.CFG", Accepted("ORIGIN 2:2/2"));
  dir.Write("x.cfg", Accepted("ORIGIN 3:3/3"));
  struct Case {
    std::string cmdLine;
    std::string mainDir;
    std::string origin;
    std::string cfgPath;
    bool firstFailed;
  } cases[] = {
      {"*", "", "1:1/1", here + "\\QORM.CFG", false},
      {"/c=x.cfg*", "", "3:3/3", "X.CFG", false},
      {"/C=MISSING.CFG*", here + "\\GATE", "2:2/2", here + "\\GATE\\QORM.CFG", true},
      {"/C=MISSING.CFG*", "", "1:1/1", "QORM.CFG", true},
  };
  for (const Case& c : cases) {
    ResetProgramState();
    driver::session.CmdLine = UpperCase(c.cmdLine);
    driver::session.MainDir = c.mainDir;
    LoadConfiguration();
    EXPECT_EQ(settings.Origin, c.origin) << c.cmdLine;
    EXPECT_EQ(settings.CfgPath, c.cfgPath) << c.cmdLine;
    const std::string screen = ScreenText();
    EXPECT_EQ(Occurrences(screen, "File Not Found!"), c.firstFailed ? 1 : 0) << c.cmdLine;
    EXPECT_NE(screen.find(" Attempting to Load: {" + c.cfgPath + "}...Loaded!"), std::string::npos)
        << c.cmdLine;
  }
}

TEST(LoadConfigurationTest, HaltsWithoutAFile) {
  ScratchDir dir;
  struct Case {
    const char* cmdLine;
    const char* shown;
  } cases[] = {
      {"/C= *", " Enter a filename, at least!  No configuration filename specified!"},
      {"*", " Attempted CONFIG search in current and default paths..."},
  };
  for (const Case& c : cases) {
    ResetProgramState();
    driver::session.CmdLine = c.cmdLine;
    int code = -1;
    try {
      LoadConfiguration();
    } catch (const driver::RunEnded& end) {
      code = end.exitCode;
    }
    EXPECT_EQ(code, 2) << c.cmdLine;
    EXPECT_NE(ScreenText().find(c.shown), std::string::npos) << c.cmdLine;
  }
}

}  // namespace
}  // namespace zephanor::config
