// How the run finds its configuration: the first place, and where it fails
// the second, each attempt shown; no file halts the run.

#include <gtest/gtest.h>

#include <string>

#include "core/run_requests.h"
#include "core/text.h"
#include "dosfs/dosfs.h"
#include "driver/run.h"
#include "recording_port.h"
#include "test_support.h"

namespace zephanor::driver {
namespace {

// Three comment lines and a marker: the smallest file that is accepted.
std::string Accepted(const std::string& firstLine) {
  return firstLine + "\r\n; a\r\n; b\r\nCHECKFOR BASE\r\n";
}

// A run that has read its command line and main directory.
struct RunAtConfiguration {
  RunAtConfiguration(const std::string& cmdLine, const std::string& mainDir) {
    RunRecords(run).session.CmdLine = core::UpperCase(cmdLine);
    RunRecords(run).session.MainDir = mainDir;
  }
  testing::RecordingPort port;
  Run run{port};
};

TEST(LoadConfigurationTest, ChoosesTheFile) {
  testing::ScratchDir dir;
  const std::string here = platform::CurrentDirectory();
  dir.Write("QORM.CFG", Accepted("ORIGIN 1:1/1"));
  dir.Write("gate/QORM.CFG", Accepted("ORIGIN 2:2/2"));
  dir.Write("x.cfg", Accepted("ORIGIN 3:3/3"));
  struct Case {
    std::string cmdLine;
    std::string mainDir;
    std::string origin;
    std::string cfgPath;
    std::string firstAttempt;  // when it failed
  } cases[] = {
      {"*", "", "1:1/1", here + "\\QORM.CFG", ""},
      {"/c=x.cfg*", "", "3:3/3", "X.CFG", ""},
      {"/C=MISSING.CFG*", here + "\\GATE", "2:2/2", here + "\\GATE\\QORM.CFG", "MISSING.CFG"},
      {"/C=MISSING.CFG*", "", "1:1/1", "QORM.CFG", "MISSING.CFG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmdLine);
    RunAtConfiguration t(c.cmdLine, c.mainDir);
    t.run.LoadConfiguration();
    EXPECT_EQ(RunRecords(t.run).settings.Origin.Value(), c.origin);
    EXPECT_EQ(RunRecords(t.run).settings.CfgPath, c.cfgPath);
    std::string shown = "\n";
    if (!c.firstAttempt.empty()) {
      shown += "\xFE Attempting to Load: {" + c.firstAttempt + "}...File Not Found!\n";
    }
    shown += "\xFE Attempting to Load: {" + c.cfgPath + "}...Loaded!\n\n";
    EXPECT_EQ(t.port.Text(), shown);
    // The first place's failure was recorded where it happened.
    EXPECT_EQ(RunRecords(t.run).errors.State().ErrRoutine, c.firstAttempt.empty() ? 0 : 7);
  }
}

TEST(LoadConfigurationTest, HaltsWithoutAFile) {
  testing::ScratchDir dir;
  const std::string here = platform::CurrentDirectory();
  // An empty /C= halts at once; a file in neither place goes to the second
  // place's handler, which halts.
  struct Case {
    const char* cmdLine;
    std::string shown;
    int errRoutine;
  } cases[] = {
      {"/C= *", "\xFE Enter a filename, at least!  No configuration filename specified!\n", 0},
      {"*",
       "\n\xFE Attempting to Load: {" + here +
           "\\QORM.CFG}...File Not Found!\n"
           "\xFE Attempting to Load: {QORM.CFG}...File Not Found!\n\n"
           "\xFE Attempted CONFIG search in current and default paths...\n"
           "\xFE Consult QORM.DOC or run VERIZERA.EXE to create QORM.CFG!\n",
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmdLine);
    RunAtConfiguration t(c.cmdLine, "");
    EXPECT_THROW(t.run.LoadConfiguration(), core::HaltRequest);
    EXPECT_EQ(t.port.Text(), c.shown);
    EXPECT_EQ(RunRecords(t.run).errors.State().ErrRoutine, c.errRoutine);
  }
}

}  // namespace
}  // namespace zephanor::driver
