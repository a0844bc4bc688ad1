#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/dos_error.h"
#include "platform/dosfs.h"
#include "platform/host.h"
#include "test_host.h"
#include "test_support.h"

// What the file layer does on POSIX systems alone: drive letters mapped to
// host directories, names that differ only in case, links and permissions.

namespace zephanor::platform {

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

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST(DosFsTest, CurrentDirectoryIsInDosForm) {
  testing::ScratchDir dir;
  const std::string real = fs::canonical(dir.path()).string();
  std::string expected = "C:" + Upper(real);
  for (char& c : expected) c = c == '/' ? '\\' : c;
  EXPECT_EQ(CurrentDirectory(), expected);

  EnvGuard drive("ZEPHANOR_DRIVE_D", real);
  EXPECT_EQ(CurrentDirectory(), "D:\\");
  fs::create_directory("Sub");
  fs::current_path("Sub");
  EXPECT_EQ(CurrentDirectory(), "D:\\SUB");
  fs::current_path(real);
}

// The command given to the sysop removes what it names when typed into the
// shell, whatever the path holds.
TEST(DosFsTest, TheRemoveCommandWorksInTheShell) {
  testing::ScratchDir dir;
  const struct {
    std::string name;
    FileKind kind;
  } cases[] = {{"it's here", FileKind::Plain},
               {"read 'only' $HOME", FileKind::ReadOnly},
               {"a dir's", FileKind::Directory}};
  for (const auto& c : cases) {
    const std::string path = dir.File(c.name);
    if (c.kind == FileKind::Directory) {
      fs::create_directory(path);
    } else {
      dir.Write(c.name, "x");
      if (c.kind == FileKind::ReadOnly) fs::permissions(path, fs::perms::owner_read);
    }
    const std::string command = RemoveCommand(path, c.kind);
    EXPECT_EQ(std::system((command + " </dev/null").c_str()), 0) << command;
    EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << command;
  }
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

TEST(DosFsTest, HostErrorsMapToDosCodes) {
  struct Case {
    int err, code;
  };
  for (const Case& c :
       {Case{EROFS, 70}, Case{EMFILE, 67}, Case{ENFILE, 67}, Case{ENOSPC, 61}, Case{EDQUOT, 61},
        Case{EFBIG, 61}, Case{EACCES, 75}, Case{EPERM, 75}, Case{EIO, 57}}) {
    EXPECT_EQ(DosCodeForHostError(c.err), c.code) << c.err;
  }
}

}  // namespace
}  // namespace zephanor::platform
