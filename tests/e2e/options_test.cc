// The long options name exactly what the sysop wrote: a configuration,
// WriteTo directory or code page that cannot be taken as given stops the run
// before it touches a message, rather than putting something else to work.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace zephanor::e2e {
namespace {

// "@name" in a text stands for that file of the scratch directory, up to the
// next ":" or the end: as standard error names it, or as a host path.
std::string Placed(std::string text, const Scratch& s, bool asSysop = true) {
  const std::size_t at = text.find('@');
  if (at == std::string::npos) return text;
  const std::size_t end = std::min(text.find(':', at), text.size());
  const std::string file = s.File(text.substr(at + 1, end - at - 1));
  return text.replace(at, end - at, asSysop ? SysopPath(file) : file);
}

TEST(OptionsTest, WhatALongOptionNamesIsTakenOrTheRunHalts) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // standard error, whole
  };
  const bool wine = UnderWine();
  const std::string notFound =
      wine ? "Windows error 2 (File not found)" : "No such file or directory";
  const std::string notAFile = wine ? "Windows error 5 (Access denied)" : "not a regular file";
  const std::string refusedPage =
      "zephanor: invalid argument '999' for '--codepage'\n"
      "Valid arguments are: 437, 850, 852, 865, 866\n"
      "Try 'zephanor --help' for more information.\n";
  const std::string notADirectory = ": the WriteTo directory cannot be written: not a directory\n";
  std::vector<Case> cases = {
      {"--config naming a missing file",
       {"--config=@gate.cfg"},
       2,
       "zephanor: @gate.cfg: " + notFound + "\n"},
      {"--config naming a directory",
       {"--config=@cfgdir"},
       2,
       "zephanor: @cfgdir: " + notAFile + "\n"},
      {"--config naming a device",
       {wine ? "--config=NUL" : "--config=/dev/null"},
       2,
       wine ? "zephanor: \\\\.\\NUL: NUL is a device\n"
            : "zephanor: /dev/null: not a regular file\n"},
      {"--config naming an empty file",
       {"--config=@empty.cfg"},
       2,
       "zephanor: @empty.cfg: no data lines\n"},
      {"/C= naming a missing file falls back to the main directory", {"/C=GATE.CFG"}, 1, ""},
      {"--codepage given twice, the first wrong",
       {"--codepage=999", "--codepage=437"},
       2,
       refusedPage},
      {"--codepage given twice, the last wrong",
       {"--codepage=437", "--codepage=999"},
       2,
       refusedPage},
      {"--writeto naming a file", {"--writeto=@out"}, 2, "zephanor: @out" + notADirectory},
      {"/W= naming a file", {"/W=OUT"}, 2, "zephanor: @out" + notADirectory},
  };
  // No Unix shell expands "~" after "--config=", nor does a service unit.
  if (!wine) {
    cases.push_back({"--config with an unexpanded ~",
                     {"--config", "~/gate.cfg"},
                     2,
                     "zephanor: @~: No such file or directory\n"});
  }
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
    for (const std::string& arg : c.args) o.args.push_back(Placed(arg, s, false));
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
