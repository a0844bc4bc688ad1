#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// Its macro would rename the platform's own DeleteFile.
#undef DeleteFile

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/dos_error.h"
#include "dosfs/dosfs.h"
#include "test_support.h"

// What the file layer does on Windows alone: the host's own drives and names,
// names spelled as on the host, short 8.3 names, devices, links and read-only
// files.

namespace zephanor::dosfs {

namespace dos = core::dos;
namespace {

namespace fs = std::filesystem;
using testing::DosCodeOf;

// The path operations the run makes, through the directory a DOS path
// names a file in.
std::string ReadFile(const std::string& dosPath) {
  const FileInDirectory f = OpenFileDirectory(dosPath);
  return f.directory->Read(f.name);
}
void WriteFile(const std::string& dosPath, const std::string& bytes) {
  const FileInDirectory f = OpenFileDirectory(dosPath);
  if (!f.directory->CreateNew(f.name, bytes)) f.directory->Append(f.name, bytes);
}
bool CreateNewFile(const std::string& dosPath, const std::string& bytes) {
  const FileInDirectory f = OpenFileDirectory(dosPath);
  return f.directory->CreateNew(f.name, bytes);
}
void AppendFile(const std::string& dosPath, const std::string& bytes) {
  const FileInDirectory f = OpenFileDirectory(dosPath);
  f.directory->Append(f.name, bytes);
}
void DeleteFile(const std::string& dosPath) {
  const FileInDirectory f = OpenFileDirectory(dosPath);
  f.directory->Delete(f.name);
}
void MakeDirectory(const std::string& dosPath) {
  const FileInDirectory f = OpenFileDirectory(dosPath);
  f.directory->MakeDirectory(f.name);
}

// The names in a directory, as the host spells them, in its order.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

TEST(DosFsWin32Test, NamesAreFoundWithoutRegardToCaseAndKeepTheirSpelling) {
  testing::ScratchDir dir;
  dir.Write("Mail/5.Msg", "five");
  EXPECT_EQ(ReadFile("MAIL\\5.MSG"), "five");
  EXPECT_EQ(ReadFile("mail/./../MAIL\\5.msg"), "five");
  const std::string host = fs::current_path().string();
  EXPECT_EQ(HostPath("MAIL\\5.MSG"), host + "\\Mail\\5.Msg");
  EXPECT_EQ(HostPath("mail\\NEW.MSG"), host + "\\Mail\\new.msg");

  // Replaced, appended to or created: existing names keep their spelling,
  // new names are lower case.
  AppendFile("MAIL\\5.MSG", "+");
  WriteFile("MAIL\\43.MSG", "new");
  MakeDirectory("MAIL\\OUT");
  std::vector<std::string> names = Entries(dir.File("Mail"));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"43.msg", "5.Msg", "out"}));
  EXPECT_EQ(dir.Read("Mail/5.Msg"), "five+");
}

TEST(DosFsWin32Test, DevicesAreNeverOpened) {
  testing::ScratchDir dir;
  struct Case {
    const char* what;
    std::function<void()> op;
  };
  const std::vector<Case> cases = {
      {"NUL", [] { ReadFile("NUL"); }},
      {"CON in a directory", [] { WriteFile("SUB\\CON", "x"); }},
      {"a device path", [] { ReadFile("\\\\.\\NUL"); }},
      {"a device on the way", [] { ReadFile("COM1\\QORM.CFG"); }},
      {"a device with an extension", [] { AppendFile("SUB\\Lpt2.log", "x"); }},
      {"a device as a directory", [] { CreateNewFile("SUB\\aux\\x.sem", "x"); }},
      // Paths into the system's objects, where devices and volumes are.
      {"an object path", [] { ReadFile("\\\\?\\GLOBALROOT\\Device\\Null\\QORM.CFG"); }},
      {"an object path with slashes", [] { OpenDirectory("//?/GLOBALROOT/Device/Null"); }},
      {"an NT path", [] { WriteFile("\\??\\GLOBALROOT\\Device\\Null\\x.log", "x"); }},
      {"an object path by its host path",
       [] { platform::OpenHostDirectory("\\\\?\\GLOBALROOT\\Device\\Null"); }},
  };
  fs::create_directory(dir.File("sub"));
  for (const Case& c : cases) EXPECT_EQ(DosCodeOf(c.op), dos::kPathFileAccess) << c.what;
}

// FindFirstFileExW takes "*" and "?", and "<", ">" and '"' too, for
// wildcards: none of them ever finds a directory or file that fits.
TEST(DosFsWin32Test, NoPathIsAPattern) {
  testing::ScratchDir dir;
  dir.Write("Mail1/1.msg", "decoy");
  dir.Write("Mail1/QORM.CFG", "decoy");
  for (const char* path : {"MAIL*", "MAIL?", "MAI<", "MAIL>", "MAIL1\\\"", ".\\M*\\."}) {
    EXPECT_EQ(DosCodeOf([path] { OpenDirectory(path); }), dos::kBadFileName) << path;
    EXPECT_EQ(DosCodeOf([path] { HostPath(path); }), dos::kBadFileName) << path;
  }
  EXPECT_EQ(DosCodeOf([] { ReadFile("MAIL?\\QORM.CFG"); }), dos::kBadFileName);
  EXPECT_EQ(DosCodeOf([] { ReadFile("MAIL1\\QORM.CF?"); }), dos::kBadFileName);
  EXPECT_EQ(DosCodeOf([] { DosPathOf("Mail*"); }), dos::kBadFileName);
  EXPECT_EQ(dir.Read("Mail1/1.msg"), "decoy");
}

TEST(DosFsWin32Test, LinksAreNotFollowed) {
  testing::ScratchDir dir;
  dir.Write("target.msg", "target");
  fs::create_directory(dir.File("mail"));
  const std::wstring link = fs::path(dir.File("mail/link.msg")).wstring();
  const std::wstring target = fs::path(dir.File("target.msg")).wstring();
  // Creating one takes a privilege or developer mode; wine says it made one
  // but makes none.
  const bool made = ::CreateSymbolicLinkW(link.c_str(), target.c_str(),
                                          SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  const DWORD attrs = ::GetFileAttributesW(link.c_str());
  if (!made || attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) {
    GTEST_SKIP() << "no symbolic link could be made here";
  }
  dir.Write("mail/real.msg", "real");
  EXPECT_EQ(OpenDirectory("MAIL")->List("*.MSG"), std::vector<std::string>{"real.msg"});
  EXPECT_EQ(DosCodeOf([] { ReadFile("MAIL\\LINK.MSG"); }), dos::kPathFileAccess);
  EXPECT_EQ(DosCodeOf([] { AppendFile("MAIL\\LINK.MSG", "more"); }), dos::kPathFileAccess);
  EXPECT_EQ(dir.Read("target.msg"), "target");
}

TEST(DosFsWin32Test, ReadOnlyAndLockedFilesAreAccessDenied) {
  testing::ScratchDir dir;
  dir.Write("locked.msg", "x");
  dir.Write("readonly.msg", "x");
  const std::wstring readonly = fs::path(dir.File("readonly.msg")).wstring();
  ASSERT_TRUE(::SetFileAttributesW(readonly.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(DosCodeOf([] { WriteFile("READONLY.MSG", "y"); }), dos::kPathFileAccess);
  EXPECT_EQ(DosCodeOf([] { DeleteFile("READONLY.MSG"); }), dos::kPathFileAccess);
  EXPECT_EQ(ReadFile("READONLY.MSG"), "x");
  ::SetFileAttributesW(readonly.c_str(), FILE_ATTRIBUTE_NORMAL);

  // Held by another program that shares it with nobody.
  const std::wstring locked = fs::path(dir.File("locked.msg")).wstring();
  const HANDLE held = ::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(DosCodeOf([] { ReadFile("LOCKED.MSG"); }), dos::kPathFileAccess);
  ::CloseHandle(held);
}

// What the run reads it shares: another program's open that shares the
// file as well stops neither the run's reading nor its deleting.
TEST(DosFsWin32Test, FilesOpenElsewhereWithSharingCanBeReadAndDeleted) {
  testing::ScratchDir dir;
  dir.Write("5.msg", "incoming");
  const std::wstring path = fs::path(dir.File("5.msg")).wstring();
  const HANDLE other = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadFile("5.MSG"), "incoming");
  EXPECT_EQ(DosCodeOf([] { DeleteFile("5.MSG"); }), 0);
  ::CloseHandle(other);
  EXPECT_FALSE(dir.Exists("5.msg"));
}

TEST(DosFsWin32Test, PathsLongerThan260CharactersWork) {
  testing::ScratchDir dir;
  std::string dos = ".";
  for (int i = 0; i < 6; ++i) {
    dos += "\\" + std::string(50, static_cast<char>('a' + i));
    MakeDirectory(dos);
  }
  WriteFile(dos + "\\1.MSG", "deep");
  EXPECT_EQ(ReadFile(dos + "\\1.msg"), "deep");
  EXPECT_EQ(OpenDirectory(dos)->List("*.MSG"), std::vector<std::string>{"1.msg"});
}

}  // namespace
}  // namespace zephanor::dosfs
