// Folders named in the sysop's own letters: a configuration file that names
// its directories in UTF-8 works as written, on Linux and under wine alike.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"

namespace zephanor::e2e {
namespace {

using ::testing::HasSubstr;

bool Formatted(const std::string& bytes) {
  return bytes.size() > 200 && bytes.compare(190, 10, "@QORMADDR ") == 0;
}

// The configuration is upper-cased as a whole: only its ASCII letters
// change, so a name in Cyrillic, Greek or Japanese letters keeps its bytes
// (each of these holds a byte that code page 437 would take for a small
// accented letter) and the directory is found, while the scratch folder's
// lower-case ASCII name is still found without regard to case.
TEST(NationalPathsTest, Utf8FolderNamesInTheConfigurationAreUsedAsWritten) {
  const std::string incoming = Fixture("messages/reply_to_marker.msg");
  const struct {
    const char* what;
    std::string keyword;  // followed by the folder's path
    std::string folder;
    std::string formatted;  // the message the run formats
    std::string log;        // where the log is written
  } cases[] = {
      {"netmail", "OUTBOUND", "Почта", "Почта/1.msg", "zephanor.log"},
      {"WriteTo", "WRITETO", "Εξερχόμενα", "Εξερχόμενα/1.msg", "zephanor.log"},
      {"log", "LOGFILEPATH", "ログ", "netmail/1.msg", "ログ/zephanor.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    std::vector<std::string> cfg = {"CHECKFOR REPLY-TO:", "ORIGIN 2:250/1", "LOGLEVEL 1",
                                    c.keyword + " " + SysopPath(s.File(c.folder))};
    if (c.keyword != "OUTBOUND") cfg.push_back("OUTBOUND NETMAIL");
    s.Write("QORM.CFG", CfgText(cfg));
    s.MakeDir(c.folder);
    s.Write(c.keyword == "OUTBOUND" ? c.folder + "/1.msg" : "netmail/1.msg", incoming);
    RunOptions o;
    o.env["ZEPHANOR"] = ".";
    const RunResult r = s.Run(o);
    EXPECT_EQ(r.exitCode, 1) << r.transcript << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_TRUE(Formatted(s.Read(c.formatted)));
    EXPECT_THAT(s.Read(c.log), HasSubstr("Formatted: {1.msg}"));
    if (c.keyword == "WRITETO") {
      EXPECT_EQ(s.List("netmail"), std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace zephanor::e2e
