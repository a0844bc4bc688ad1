/*
 * Checks the DOS spelling of the current directory, the shell command that removes an entry, and
 * the DOS code for a host error. The first test changes the process's own environment and working
 * directory, which CurrentDirectory reads afresh on each call; the second runs each command in a
 * real shell.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/file_system.h"
#include "platform/host.h"
#include "test_host.h"
#include "test_support.h"

// Where DOS paths lead on a POSIX system, and what the sysop is told to type.

namespace zephanor::platform {

namespace {

namespace fs = std::filesystem;
using testing::EnvGuard;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST(DosFsTest, CurrentDirectoryIsInDosForm) {
  testing::ScratchDir dir;
  // Canonical, since getcwd gives a path without symbolic links.
  const std::string real = fs::canonical(dir.path()).string();
  // With no drive mapped, /tmp/x is expected as C:\TMP\X.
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
    // Without input to read, a question from rm cannot hold up the test.
    const std::string command = RemoveCommand(path, c.kind);
    EXPECT_EQ(std::system((command + " </dev/null").c_str()), 0) << command;
    // rm -f succeeds on a missing name too, so a misquoted path would show only here.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << command;
  }
}

TEST(DosFsTest, HostErrorsMapToDosCodes) {
  struct Case {
    int err, code;
  };
  // EIO stands for the errors the table does not list, which all become 57.
  for (const Case& c :
       {Case{EROFS, 70}, Case{EMFILE, 67}, Case{ENFILE, 67}, Case{ENOSPC, 61}, Case{EDQUOT, 61},
        Case{EFBIG, 61}, Case{EACCES, 75}, Case{EPERM, 75}, Case{EIO, 57}}) {
    EXPECT_EQ(DosCodeForHostError(c.err), c.code) << c.err;
  }
}

}  // namespace
}  // namespace zephanor::platform
