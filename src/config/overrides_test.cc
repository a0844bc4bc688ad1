/*
 * Checks the four steps that turn settings as read into settings ready for a run, calling each on
 * its own with a fresh Settings and a TestIo whose screen rows and log queue are read back. Most
 * tests walk a table of cases and name the case in a failing check. The directory and log file
 * tests work on real files in a scratch directory, so they can also check what the code leaves on
 * the disk.
 */
#include "config/overrides.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "config/settings.h"
#include "console/report_log.h"
#include "core/dos_error.h"
#include "core/failure.h"
#include "core/run_requests.h"
#include "dosfs/dosfs.h"
#include "test_host.h"
#include "test_io.h"
#include "test_support.h"

namespace zephanor::config {
namespace {

using core::Handler;
using testing::FailureOf;
using testing::Placed;
using testing::ScratchDir;
using testing::TestIo;

// Blank rows are dropped, so the lists compared hold only text: an empty line between two summary
// lines would not show up as a difference.
std::vector<std::string> ScreenLines(const TestIo& t) {
  std::vector<std::string> lines;
  for (int row = 1; row <= 25; ++row) {
    std::string line = t.Row(row);
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The queued texts after the first (which the test queues itself).
std::vector<std::string> LoggedTexts(const console::LogQueue& log) {
  const std::vector<console::LogEntry> queued = zephanor::testing::Queued(log);
  std::vector<std::string> texts;
  // Starts at 1 to pass over the caller's own entry; with nothing queued the loop does not run and
  // the list is empty.
  for (std::size_t i = 1; i < queued.size(); ++i) texts.push_back(queued[i].text);
  return texts;
}

// The value of a switch ends before a blank, a slash or the closing asterisk: "/N=C:/MAIL*" gives
// just "C:". "-N=*" is not taken for the switch, so it neither changes the path nor halts as an
// empty value would.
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
    Settings settings;
    TestIo t;
    // A path set beforehand shows that a command line without /N= leaves it as it was.
    settings.NetmailPath = "C:\\CFG";
    ApplyOverrides(settings, c.cmdLine, t.port);
    EXPECT_EQ(settings.NetmailPath, c.netmail) << c.cmdLine;
    EXPECT_EQ(settings.WriteTo.Path(), c.writeTo) << c.cmdLine;
    EXPECT_EQ(settings.WriteTo.Active(), c.writeToActive) << c.cmdLine;
    EXPECT_EQ(settings.DebugMode, c.debug) << c.cmdLine;
  }
}

// The two values are empty for different reasons, one cut off by a blank and one by the asterisk.
// The message is printed before the throw, so row 1 can still be read once the exception is
// caught.
TEST(ApplyOverridesTest, EmptyPathSwitchHalts) {
  struct Case {
    const char* cmdLine;
    const char* shown;
  } cases[] = {
      {"/N= /DEBUG*", "\xFE Enter a filename, at least!  No [/N=] netmail path specified!"},
      {"/DEBUG /W=*", "\xFE Enter a filename, at least!  No [/W=] WriteTo path specified!"},
  };
  for (const Case& c : cases) {
    Settings settings;
    TestIo t;
    EXPECT_THROW(ApplyOverrides(settings, c.cmdLine, t.port), core::HaltRequest) << c.cmdLine;
    EXPECT_EQ(t.Row(1), c.shown);
  }
}

// Only a value above 100 is replaced, number and text together: "150" becomes 20 and "20", while
// "100" stays. " 7X" counts as 7 but keeps its text as written, and 0 is let through.
TEST(ApplyOverridesTest, ValueChecks) {
  struct Case {
    const char* linesStr;
    int lines;
    const char* shownAs;
  } cases[] = {{"150", 20, "20"}, {"0", 0, "0"}, {"100", 100, "100"}, {" 7X", 7, " 7X"}};
  for (const Case& c : cases) {
    Settings settings;
    TestIo t;
    settings.LinesToCheck.Read(c.linesStr);
    ApplyOverrides(settings, "*", t.port);
    EXPECT_EQ(settings.LinesToCheck.Value(), c.lines) << c.linesStr;
    EXPECT_EQ(settings.LinesToCheck.Text(), c.shownAs) << c.linesStr;
  }
}

// Covers both ways of probing. The netmail directory already holds a TEMP.$$$, so creating it
// fails and nothing is appended to it; OUT has none, so one is created and deleted again.
TEST(CheckWorkPathsTest, ProbesLeaveTheDirectoriesAsTheyWere) {
  ScratchDir dir;
  Settings settings;
  TestIo t;
  const std::string here = platform::CurrentDirectory();
  dir.Write("out/keep.txt", "");
  dir.Write("TEMP.$$$", "someone else's");
  settings.NetmailPath = here;
  settings.WriteTo.Give(here + "\\OUT");
  WorkDirs dirs;
  CheckWorkPaths(settings, dirs);
  ASSERT_TRUE(dirs.netmail && dirs.WriteTo());
  EXPECT_EQ(dirs.held, nullptr);
  EXPECT_EQ(settings.NetmailPath, here + "\\");
  EXPECT_EQ(settings.WriteTo.Path(), here + "\\OUT\\");
  EXPECT_EQ(settings.WriteTo.Display(), here + "\\OUT");
  EXPECT_EQ(dir.Read("TEMP.$$$"), "someone else's");
  // Both spellings are looked for, since on a file system that tells case apart a leftover probe
  // could have either.
  EXPECT_FALSE(dir.Exists("out/temp.$$$"));
  EXPECT_FALSE(dir.Exists("out/TEMP.$$$"));
}

// "Q:\" is three characters long and is displayed whole; the longer "Q:\NETMAIL\" loses its last
// backslash. The second path also names the netmail directory itself, so its own handle is dropped
// and writeToIsNetmail is set.
TEST(CheckWorkPathsTest, DriveRootKeepsItsBackslash) {
  ScratchDir dir;
  dir.Write("netmail/keep.txt", "");
  testing::DriveGuard drive('Q', dir.path());
  if (!drive.mapped()) GTEST_SKIP() << "no drive letter can be given to a directory here";
  for (const char* path : {"Q:\\", "Q:\\NETMAIL"}) {
    Settings settings;
    TestIo t;
    settings.NetmailPath = "Q:\\NETMAIL\\";
    settings.WriteTo.Give(path);
    WorkDirs dirs;
    CheckWorkPaths(settings, dirs);
    EXPECT_EQ(dirs.writeToIsNetmail, std::string(path) != "Q:\\") << path;
    const std::string want = std::string(path) == "Q:\\" ? "Q:\\" : "Q:\\NETMAIL";
    EXPECT_EQ(settings.WriteTo.Display(), want) << path;
  }
  // The first path made the drive's root the WriteTo directory, so the probe ran there and must
  // have removed its file.
  EXPECT_FALSE(dir.Exists("temp.$$$"));
}

// A netmail directory that fails goes to its handler (which halts); a
// WriteTo directory that fails, to the create prompt's.
TEST(CheckWorkPathsTest, MissingDirectoryGoesToItsHandler) {
  ScratchDir dir;
  const std::string here = platform::CurrentDirectory();
  const int pathNotFound = core::dos::kPathNotFound;
  struct Case {
    const char* name;
    std::string netmail, writeTo;
    Placed failure;
  } cases[] = {
      {"netmail",
       here + "\\NONE",
       "",
       {Handler::NetmailDir, pathNotFound, core::Routine::NetmailPath}},
      {"WriteTo",
       here,
       here + "\\NONE",
       {Handler::WriteToDir, pathNotFound, core::Routine::WriteToPath}},
  };
  for (const Case& c : cases) {
    Settings settings;
    TestIo t;
    settings.NetmailPath = c.netmail;
    // Give turns WriteTo mode on even for an empty path, so it is called only when the case has
    // one.
    if (!c.writeTo.empty()) settings.WriteTo.Give(c.writeTo);
    WorkDirs dirs;
    EXPECT_EQ(FailureOf([&] { CheckWorkPaths(settings, dirs); }), c.failure) << c.name;
  }
}

// A directory another run holds is taken by neither the probe nor this run.
TEST(CheckWorkPathsTest, ADirectoryAnotherRunHoldsIsNamedAndLeftAlone) {
  ScratchDir dir;
  dir.Write("netmail/keep.txt", "");
  const std::string netmail = platform::CurrentDirectory() + "\\NETMAIL";
  // This handle plays the other run: it must have the lock before CheckWorkPaths asks for it, or
  // the directory would count as free.
  auto other = dosfs::OpenDirectory(netmail);
  ASSERT_EQ(other->LockForRun(), platform::RunLock::Taken);
  Settings settings;
  TestIo t;
  settings.NetmailPath = netmail;
  WorkDirs dirs;
  CheckWorkPaths(settings, dirs);
  ASSERT_NE(dirs.netmail, nullptr);
  // The held pointer owns nothing; it points at the handle in dirs.netmail and is valid only as
  // long as that is.
  EXPECT_EQ(dirs.held, dirs.netmail.get());
  // Destroying the handle gives up its lock. The earlier dirs still has the directory open but
  // never got the lock, so it does not stand in the way of the second check.
  other.reset();
  WorkDirs again;
  CheckWorkPaths(settings, again);
  EXPECT_EQ(again.held, nullptr) << "the lock goes with the run that held it";
}

// True when the purge check deletes a log file of the given length.
bool PurgesAt(Settings settings, TestIo& t, const ScratchDir& dir, std::uintmax_t length) {
  dir.Write("zephanor.log", "");
  std::filesystem::resize_file(dir.File("zephanor.log"), length);  // sparse: no real bytes
  PrepareLogSize(settings, t.io, t.logFile);
  return !dir.Exists("zephanor.log");
}

// The limit is 1024 times LOGSIZE: 195312 gives 199999488 bytes, the largest accepted. 0, 999999
// and 195313 are out of range and fall back to 150, which is 153600 bytes. "0200" is in range, so
// it counts as 200 and keeps its leading zero in the note.
TEST(PrepareLogSizeTest, ThresholdAndNote) {
  struct Case {
    const char* sizeStr;
    bool loggingOn;
    std::uintmax_t bytes;
    const char* shownAs;  // in the summary's purge note
  } cases[] = {
      {"0", true, 153600, "150"},
      {"999999", true, 153600, "150"},
      {"195312", true, 199999488, "195312"},
      {"195313", true, 153600, "150"},
      {"0200", true, 204800, "0200"},
      {"1", true, 1024, "1"},
      {"200", false, 0, "200"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    Settings settings;
    TestIo t;
    t.logFile.SetFileName("ZEPHANOR.LOG");
    if (c.loggingOn) t.log.Start();
    // A log just over the limit: purged by the check while logging is on.
    dir.Write("zephanor.log", "");
    std::filesystem::resize_file(dir.File("zephanor.log"), c.bytes + 1);
    settings.LogSize.Read(c.sizeStr);
    PrepareLogSize(settings, t.io, t.logFile);
    EXPECT_EQ(settings.PurgesLog, c.loggingOn) << c.sizeStr;
    EXPECT_EQ(settings.LogSize.Text(), c.shownAs) << c.sizeStr;
    EXPECT_EQ(dir.Exists("zephanor.log"), !c.loggingOn) << c.sizeStr;
    // The limit itself.
    if (c.loggingOn) {
      // The call above may have replaced the value, as it turns "0" into 150; reading it again
      // sends the written value through the range check once more.
      settings.LogSize.Read(c.sizeStr);
      // A file of exactly the limit stays and one byte more is purged: for "1", 1024 bytes are
      // kept and 1025 are not.
      EXPECT_FALSE(PurgesAt(settings, t, dir, c.bytes)) << c.sizeStr;
      EXPECT_TRUE(PurgesAt(settings, t, dir, c.bytes + 1)) << c.sizeStr;
    }
  }
}

// Each case fills in the settings directly, without the steps that normally precede the summary.
// The log gets fewer lines than the screen: directories and the log file name are only shown, and
// the level is logged in a wording of its own.
TEST(ShowSettingsSummaryTest, LinesAndLog) {
  using Set = void (*)(Settings&, console::LogFile&);
  struct Case {
    const char* name;
    Set set;
    std::vector<std::string> screen;
    std::vector<std::string> log;
  } cases[] = {
      {"defaults",
       [](Settings& s, console::LogFile& log) {
         s.NetmailPath = "\\";
         s.CheckFor.entries = {"REPLY-TO:"};
         // Normally the result of PrepareLogSize; set by hand here, as it alone decides between
         // the purge note and "(No Purge)".
         s.PurgesLog = true;
         log.SetFileName("(Deactivated)");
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
       [](Settings& s, console::LogFile& log) {
         s.NetmailPath = "C:\\MAIL\\NETMAIL\\";
         s.WriteTo.Give("C:\\");
         s.DomainAware = true;
         // Ten entries with the cut flag set, as a list that had more lines than it takes; the
         // flag is what adds "(Trunc)".
         s.CheckFor = {std::vector<std::string>(10, "REPLY-TO:"), true};
         s.LinesToCheck.Read("0");
         s.CheckInTransit = true;
         s.Origin.Give("1:234/567");
         s.AkaNode.entries = {"2:3/4", "5:6/7"};
         s.LogFilePathSeen = true;
         log.SetFileName("C:\\LOGS\\ZEPHANOR.LOG");
         s.LogSize.Read("0200");
         s.PurgesLog = true;
         s.LogLevel.Read("2");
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
       [](Settings& s, console::LogFile& log) {
         s.NetmailPath = "C:\\NET\\";
         s.CheckFor.entries = {"REPLY-TO:"};
         s.AkaNode.entries = {"2:3/4"};  // AKANODE lines only: the address is no default
         log.SetFileName("C:\\Z\\ZEPHANOR.LOG");
         // Level 7 is named "None" and its line is not queued. The other lines still are, because
         // the loop below starts the log whatever the level.
         s.LogLevel.Read("7");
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
    Settings settings;
    TestIo t;
    t.log.Start();
    // The entry LoggedTexts skips; without it the first summary line would be missing from the
    // comparison.
    t.log.QueueReportLine("first");
    c.set(settings, t.logFile);
    ShowSettingsSummary(settings, t.io, t.logFile);
    EXPECT_EQ(ScreenLines(t), c.screen) << c.name;
    EXPECT_EQ(LoggedTexts(t.log), c.log) << c.name;
  }
}

}  // namespace
}  // namespace zephanor::config
