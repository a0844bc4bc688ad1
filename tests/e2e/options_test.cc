// The long options name exactly what the sysop wrote: a configuration,
// WriteTo directory or code page that cannot be taken as given stops the run
// before it touches a message, rather than putting something else to work.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"

namespace zephanor::e2e {
namespace {

// "@" in a text stands for the scratch directory as standard error names it.
std::string Placed(std::string text, const Scratch& s) {
  const std::string with = SysopPath(s.path());
  for (std::size_t at = text.find('@'); at != std::string::npos;
       at = text.find('@', at + with.size())) {
    text.replace(at, 1, with);
  }
  return text;
}

TEST(OptionsTest, WhatALongOptionNamesIsTakenOrTheRunHalts) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the scratch directory
    int exitCode;
    std::string err;  // standard error, whole
  };
  const std::string refusedPage =
      "zephanor: invalid argument '999' for '--codepage'\n"
      "Valid arguments are: 437, 850, 852, 865, 866\n"
      "Try 'zephanor --help' for more information.\n";
  const std::vector<Case> cases = {
      {"--config naming a missing file",
       {"--config=@/gate.cfg"},
       2,
       "zephanor: @/gate.cfg: No such file or directory\n"},
      {"--config naming a directory",
       {"--config=@/cfgdir"},
       2,
       "zephanor: @/cfgdir: not a regular file\n"},
      {"--config naming a device",
       {"--config=/dev/null"},
       2,
       "zephanor: /dev/null: not a regular file\n"},
      {"--config naming an empty file",
       {"--config=@/empty.cfg"},
       2,
       "zephanor: @/empty.cfg: no data lines\n"},
      // No shell expands "~" after "--config=", nor does a service unit.
      {"--config with an unexpanded ~",
       {"--config", "~/gate.cfg"},
       2,
       "zephanor: @/~: No such file or directory\n"},
      {"/C= naming a missing file falls back to the main directory", {"/C=GATE.CFG"}, 1, ""},
      {"--codepage given twice, the first wrong",
       {"--codepage=999", "--codepage=437"},
       2,
       refusedPage},
      {"--codepage given twice, the last wrong",
       {"--codepage=437", "--codepage=999"},
       2,
       refusedPage},
      {"--writeto naming a file",
       {"--writeto=@/out"},
       2,
       "zephanor: @/out: the WriteTo directory cannot be written: not a directory\n"},
      {"/W= naming a file",
       {"/W=OUT"},
       2,
       "zephanor: @/out: the WriteTo directory cannot be written: not a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    // The main directory's configuration would format the message.
    s.Write("QORM.CFG", CfgText({"OUTBOUND NETMAIL", "CHECKFOR REPLY-TO:", "ORIGIN 2:250/1",
                                 "LOGLEVEL 1", "LOGFILEPATH ."}));
    s.Write("netmail/1.msg", Fixture("messages/replyaddr_kludge.msg"));
    s.MakeDir("cfgdir");
    s.Write("empty.cfg", "");
    s.Write("out", "a file of the sysop's");
    const std::string before = s.Read("netmail/1.msg");
    RunOptions o;
    for (const std::string& arg : c.args) o.args.push_back(Placed(arg, s));
    const RunResult r = s.Run(o);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.transcript;
    EXPECT_EQ(r.errors, Placed(c.err, s));
    EXPECT_EQ(s.Read("netmail/1.msg") != before, c.exitCode == 1);
    EXPECT_EQ(s.Read("out"), "a file of the sysop's");
    EXPECT_FALSE(s.Exists("zephanor.sem"));
  }
}

}  // namespace
}  // namespace zephanor::e2e
