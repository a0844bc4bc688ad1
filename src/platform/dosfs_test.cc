/*
 * Drives the DOS file calls against real files and checks the outcome from the host's side. Paths
 * go in the DOS way, mostly upper case with backslashes, and the scratch directory reads the
 * results back by host name. Each test makes its ScratchDir before any call, because the relative
 * DOS names are expected to lead into it. Failures are compared as DOS error codes through
 * DosCodeOf, and claims by their Claim value.
 */
#include "platform/dosfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/dos_error.h"
#include "test_support.h"

namespace zephanor::platform {

namespace dos = core::dos;
namespace {

namespace fs = std::filesystem;
using testing::DosCodeOf;

TEST(DosFsTest, NewNamesAreLowerCaseAndExistingNamesKeepTheirSpelling) {
  testing::ScratchDir dir;
  dir.Write("Netmail/Zephanor.Log", "old\n");
  WriteFile("NETMAIL\\43.MSG", "new");
  AppendFile("NETMAIL\\ZEPHANOR.LOG", "more\n");
  MakeDirectory("NETMAIL\\OUT");
  EXPECT_EQ(dir.Read("Netmail/43.msg"), "new");
  EXPECT_EQ(dir.Read("Netmail/Zephanor.Log"), "old\nmore\n");
  EXPECT_TRUE(fs::is_directory(dir.File("Netmail/out")));
  // Four bytes of "old\n" and five of "more\n" make 9.
  EXPECT_EQ(AppendLength("NETMAIL\\ZEPHANOR.LOG"), 9);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.File("Netmail"))) {
    names.push_back(e.path().filename().string());
  }
  // directory_iterator promises no order; sorted by byte, digits come before upper case and upper
  // case before lower.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"43.msg", "Zephanor.Log", "out"}));
}

TEST(DosFsTest, FailuresCarryDosErrorCodes) {
  testing::ScratchDir dir;
  dir.Write("a.msg", "x");
  fs::create_directory(dir.File("sub"));
  struct Case {
    const char* what;
    std::function<void()> op;
    int code;
  };
  // A missing last name gives kFileNotFound, while a missing directory, or a file standing where
  // one is needed, gives kPathNotFound. The NUL case passes its length, 7, because a plain literal
  // would end at "a.msg", which exists, and the read would not fail.
  const std::vector<Case> cases = {
      {"missing file", [] { ReadFile("NOPE.MSG"); }, dos::kFileNotFound},
      {"delete missing", [] { DeleteFile("NOPE.MSG"); }, dos::kFileNotFound},
      {"missing directory", [] { ReadFile("NODIR\\X.MSG"); }, dos::kPathNotFound},
      {"create in missing", [] { WriteFile("NODIR\\X.MSG", ""); }, dos::kPathNotFound},
      {"file as directory", [] { ReadFile("A.MSG\\X.MSG"); }, dos::kPathNotFound},
      {"mkdir below missing", [] { MakeDirectory("NODIR\\NEW"); }, dos::kPathNotFound},
      {"directory as file", [] { ReadFile("SUB"); }, dos::kPathFileAccess},
      {"mkdir existing", [] { MakeDirectory("SUB"); }, dos::kPathFileAccess},
      {"wildcard name", [] { WriteFile("*.MSG", ""); }, dos::kBadFileName},
      {"name too long", [] { WriteFile(std::string(300, 'n'), ""); }, dos::kBadFileName},
      {"NUL in name", [] { ReadFile(std::string("a.msg\0x", 7)); }, dos::kBadFileName},
  };
  for (const Case& c : cases) EXPECT_EQ(DosCodeOf(c.op), c.code) << c.what;
  EXPECT_FALSE(FileExists("NOPE.MSG"));
  // A directory stands under this name, yet it does not count as a file.
  EXPECT_FALSE(FileExists("SUB"));
  EXPECT_TRUE(FileExists("A.MSG"));
}

TEST(DosFsTest, SafeWriteReplacesInOneStepOrRefusesToReplace) {
  testing::ScratchDir dir;
  dir.Write("Net/5.MSG", "incoming");
  WriteFileSafely("NET\\5.MSG", "formatted", true);
  EXPECT_EQ(dir.Read("Net/5.MSG"), "formatted");

  // With false as the last argument an existing target is an error, and its contents stay as they
  // were.
  EXPECT_EQ(DosCodeOf([] { WriteFileSafely("NET\\5.MSG", "other", false); }), dos::kFileExists);
  EXPECT_EQ(dir.Read("Net/5.MSG"), "formatted");
  WriteFileSafely("NET\\6.MSG", "copy", false);
  EXPECT_EQ(dir.Read("Net/6.msg"), "copy");

  // No temporary file is left behind, after success or failure.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.File("Net"))) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"5.MSG", "6.msg"}));
}

TEST(DosFsTest, CreateNewFileNeverReplaces) {
  testing::ScratchDir dir;
  EXPECT_TRUE(CreateNewFile("ZEPHANOR.SEM", "first"));
  // The other spelling means the same file, so the call returns false and "first" stays in it.
  EXPECT_FALSE(CreateNewFile("zephanor.sem", "second"));
  EXPECT_EQ(dir.Read("zephanor.sem"), "first");
  DeleteFile("ZEPHANOR.SEM");
  EXPECT_FALSE(dir.Exists("zephanor.sem"));
}

}  // namespace
}  // namespace zephanor::platform

namespace zephanor::platform {
namespace {

// The semaphore's file: while its holder keeps it, every other claim finds
// it live, also from this same process; unheld, it is left; deleted, it can
// be taken again. Nothing is left beside it.
TEST(ClaimFileTest, AHeldFileIsLiveAndAnUnheldOneIsLeft) {
  testing::ScratchDir dir;
  // Only looking must create nothing, or the claim after it would not find the name free.
  EXPECT_EQ(ClaimFile("RUN.SEM", "", false).claim, Claim::Taken) << "nothing there";
  ClaimResult first = ClaimFile("RUN.SEM", "mine\r\n", true);
  ASSERT_EQ(first.claim, Claim::Taken);
  // ASSERT ends the test here, since first.held is dereferenced below.
  ASSERT_NE(first.held, nullptr);
  EXPECT_EQ(dir.Read("run.sem"), "mine\r\n");
  // Looking and trying to create must both report the live holder, and neither may write "theirs"
  // into the file.
  for (const bool create : {true, false}) {
    const ClaimResult second = ClaimFile("run.sem", "theirs", create);
    EXPECT_EQ(second.claim, Claim::Live);
    EXPECT_EQ(second.held, nullptr);
  }
  EXPECT_EQ(dir.Read("run.sem"), "mine\r\n");
  first.held->Delete();
  EXPECT_FALSE(dir.Exists("run.sem"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no temporary left";

  // Written directly, the file has no holder, so both kinds of claim report it as left and keep
  // its bytes.
  dir.Write("run.sem", "a killed run's");
  EXPECT_EQ(ClaimFile("RUN.SEM", "", true).claim, Claim::Left);
  EXPECT_EQ(ClaimFile("RUN.SEM", "", false).claim, Claim::Left);
  EXPECT_EQ(dir.Read("run.sem"), "a killed run's");
}

}  // namespace
}  // namespace zephanor::platform
