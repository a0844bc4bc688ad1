#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/dos_error.h"
#include "dosfs/dosfs.h"
#include "test_host.h"
#include "test_support.h"

// What the DOS view does on POSIX systems alone: drive letters mapped to
// host directories, names that differ only in case, permissions.

namespace zephanor::dosfs {

namespace dos = core::dos;
namespace {

namespace fs = std::filesystem;
using testing::DosCodeOf;
using testing::EnvGuard;

// The whole file a DOS path names, read through its directory.
std::string ReadFile(const std::string& dosPath) {
  const FileInDirectory file = OpenFileDirectory(dosPath);
  return file.directory->Read(file.name);
}

TEST(DosFsTest, NamesAreFoundWithoutRegardToCaseExactFirst) {
  testing::ScratchDir dir;
  dir.Write("Mail/5.msg", "five");
  dir.Write("Mail/ab", "lower");
  dir.Write("Mail/AB", "upper");
  EXPECT_EQ(ReadFile("MAIL\\5.MSG"), "five");
  EXPECT_EQ(ReadFile("mail/./../MAIL\\5.Msg"), "five");
  EXPECT_EQ(ReadFile("MAIL\\AB"), "upper");
  EXPECT_EQ(ReadFile("MAIL\\ab"), "lower");
  EXPECT_EQ(HostPath("MAIL\\5.MSG"), fs::canonical(dir.File("Mail/5.msg")).string());
}

TEST(DosFsTest, DriveLettersMapToHostDirectories) {
  testing::ScratchDir dir;
  dir.Write("fido/Qorm.cfg", "cfg");
  EnvGuard drive("ZEPHANOR_DRIVE_X", dir.File("fido"));
  EXPECT_EQ(ReadFile("X:\\QORM.CFG"), "cfg");
  EXPECT_EQ(ReadFile("x:/qorm.cfg"), "cfg");
  EXPECT_EQ(ReadFile("X:\\..\\QORM.CFG"), "cfg");  // never above the drive's directory
  // Without a mapping a drive is the host root.
  const std::string real = fs::canonical(dir.File("fido/Qorm.cfg")).string();
  std::string dos = "C:" + real;
  for (char& c : dos) c = c == '/' ? '\\' : c;
  EXPECT_EQ(ReadFile(dos), "cfg");
}

TEST(DosFsTest, AccessDeniedIs75) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  testing::ScratchDir dir;
  dir.Write("locked", "x");
  ::chmod(dir.File("locked").c_str(), 0);
  EXPECT_EQ(DosCodeOf([] { ReadFile("LOCKED"); }), dos::kPathFileAccess);
}

}  // namespace
}  // namespace zephanor::dosfs
