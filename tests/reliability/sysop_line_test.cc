// The line on standard error of each way a run stops short, and of a
// semaphore the run cannot delete: the path as it is on disk (or, where it
// is not there, as the sysop wrote it) and the cause.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reliability_support.h"

namespace zephanor::reliability {
namespace {

// "@" stands for the scratch directory.
std::string Placed(std::string text, const Scratch& s) {
  for (std::size_t at = text.find('@'); at != std::string::npos;
       at = text.find('@', at + s.path().size())) {
    text.replace(at, 1, s.path());
  }
  return text;
}

TEST(SysopLineTest, EachHaltSaysWhatAndWhy) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;  // "@" placed; with ZEPHANOR_FAULT_OP, the shim
    std::string cfgLine;                     // added to the configuration
    bool removeCfg;
    int exitCode;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {"a missing main directory",
       {},
       {{"ZEPHANOR", "@/No-Such-Main"}},
       "",
       false,
       2,
       "zephanor: @/No-Such-Main: No such file or directory\n"},
      {"a missing log directory",
       {},
       {},
       "LOGFILEPATH @/Log-Dir",
       false,
       2,
       "zephanor: @/Log-Dir: No such file or directory\n"},
      {"/C= without a fallback",
       {"/C=Typo.cfg"},
       {},
       "",
       true,
       2,
       "zephanor: @/Typo.cfg: No such file or directory\n"},
      // NETMAIL is looked up in a listing of the main directory, which fails.
      {"a listing that fails",
       {},
       {{"ZEPHANOR_FAULT_OP", "readdir"}, {"ZEPHANOR_FAULT_PATH", "@"}},
       "",
       false,
       2,
       "zephanor: @: Input/output error\n"},
      // The run goes on with the names found before the failure.
      {"a netmail listing that fails",
       {},
       {{"ZEPHANOR_FAULT_OP", "readdir"}, {"ZEPHANOR_FAULT_PATH", "/netmail"}},
       "",
       false,
       0,
       "zephanor: @/netmail: Input/output error\n"},
      {"a semaphore that cannot be deleted",
       {},
       {{"ZEPHANOR_FAULT_OP", "unlink"}, {"ZEPHANOR_FAULT_PATH", "/zephanor.sem"}},
       "",
       false,
       1,
       "zephanor: @/zephanor.sem: the semaphore cannot be deleted (Input/output error); remove "
       "it: rm '@/zephanor.sem'\n"},
      {"a halt, and a semaphore that cannot be deleted",
       {},
       {{"ZEPHANOR_FAULT_OP", "unlink"}, {"ZEPHANOR_FAULT_PATH", "/zephanor.sem"}},
       "LOGFILEPATH @/Log-Dir",
       false,
       2,
       "zephanor: @/Log-Dir: No such file or directory\n"
       "zephanor: @/zephanor.sem: the semaphore cannot be deleted (Input/output error); remove "
       "it: rm '@/zephanor.sem'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s(Scratch::MemoryBase());
    Populate(s, MakeNetmail(2), false);
    if (!c.cfgLine.empty()) s.Write("QORM.CFG", ConfigText(false) + Placed(c.cfgLine, s) + "\r\n");
    if (c.removeCfg) s.Remove("QORM.CFG");
    RunOptions o;
    o.args = c.args;
    for (const auto& [k, v] : c.env) o.env[k] = Placed(v, s);
    if (c.env.count("ZEPHANOR_FAULT_OP")) {
      o.preload = ZEPHANOR_FAULT_SHIM;
      o.env["ZEPHANOR_FAULT_LOG"] = s.File(".fault");
    }
    const RunResult r = RunZephanor(s, o);
    const std::string fired = s.Exists(".fault") ? s.Read(".fault") : "";
    if (!o.preload.empty()) {
      EXPECT_NE(fired, "") << "the fault never fired";
    }
    EXPECT_EQ(r.exitCode, c.exitCode) << r.transcript << fired;
    EXPECT_EQ(r.errors, Placed(c.errors, s)) << r.transcript << fired;
  }
}

// The semaphore that stays is said at once in the log too, and the next run
// is told to remove it.
TEST(SysopLineTest, ASemaphoreThatCannotBeDeletedIsLoggedAndStays) {
  Scratch s(Scratch::MemoryBase());
  Populate(s, MakeNetmail(2), false);
  RunOptions o;
  o.preload = ZEPHANOR_FAULT_SHIM;
  o.env = {{"ZEPHANOR_FAULT_OP", "unlink"}, {"ZEPHANOR_FAULT_PATH", "/zephanor.sem"}};
  EXPECT_EQ(RunZephanor(s, o).exitCode, 1);
  const std::string log = LogText(s);
  EXPECT_NE(log.find("  Semaphore file NOT deleted (Input/output error): delete it manually!\n"),
            std::string::npos)
      << log;
  EXPECT_LT(log.find("NOT deleted"), log.find("Dropping system errorlevel: 1"));
  ASSERT_TRUE(s.Exists("zephanor.sem"));
  const RunResult next = RunZephanor(s);
  EXPECT_EQ(next.exitCode, 3);
  EXPECT_NE(next.errors.find("rm '" + s.path() + "/zephanor.sem'"), std::string::npos);
}

}  // namespace
}  // namespace zephanor::reliability
