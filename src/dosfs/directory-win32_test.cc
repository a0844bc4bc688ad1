/*
 * Each test builds a scratch tree, opens it through a DOS path and compares the handle's answers
 * with the files on disk. Win32 calls are made directly only to set up what another program would
 * cause, such as locks, unshared opens, attributes, links and old file times. The handle works
 * from an index taken at opening and changed by its own operations, so a file written past it may
 * need a Rescan before it is found. Failures are compared as DOS error codes, with 0 standing for
 * no error.
 */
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
#include "dosfs/directory.h"
#include "platform/file_system.h"
#include "test_support.h"

// A directory handle on Windows: the index, the objects that are not plain
// files, locks and sharing of other programs, the identity of a file, the
// run lock and the temporaries.

namespace zephanor::dosfs {

using core::DosError;
namespace dos = core::dos;
namespace {

namespace fs = std::filesystem;

// Turns the outcome of an operation into a number that a table can hold. Only a DosError is
// caught; another exception goes through and fails the test.
int CodeOf(const std::function<void()>& op) {
  try {
    op();
  } catch (const DosError& e) {
    return e.code();
  }
  return 0;
}

// Takes a copy and sorts it by byte value, so digits come before capitals and capitals before
// small letters. It is used where the order of a listing is not what is being tested.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The W functions need UTF-16, and fs::path does the conversion from the narrow string.
std::wstring Wide(const std::string& path) { return fs::path(path).wstring(); }

TEST(DirectoryWin32Test, IndexFindsWithoutRegardToCaseAndFollowsTheHandlesOwnChanges) {
  testing::ScratchDir scratch;
  // Besides two messages there are a name with a leading dot and one whose extension merely begins
  // with "msg". The directory "dir.msg" made below matches the pattern by name, and none of these
  // three may be listed as a message.
  for (const char* name : {"Mail/5.msg", "Mail/Ab.MSG", "Mail/.h.msg", "Mail/1.msgx"}) {
    scratch.Write(name, "five");
  }
  fs::create_directory(scratch.File("Mail/dir.msg"));
  auto dir = OpenDirectory("MAIL\\");
  // The path was given as "MAIL\", but Where has the spelling on disk and no backslash at the end.
  EXPECT_TRUE(dir->Where().ends_with("\\Mail")) << dir->Where();

  EXPECT_EQ(dir->Find("ab.msg"), "Ab.MSG");
  EXPECT_EQ(dir->Find("6.MSG"), std::nullopt);
  // Short 8.3 names ("1~1.MSG") match no pattern.
  EXPECT_EQ(Sorted(dir->List("*.MSG")), (std::vector<std::string>{"5.msg", "Ab.MSG"}));
  // The name is written to disk in lower case. The second call meets it under another spelling and
  // returns false, and the contents stay "new".
  EXPECT_TRUE(dir->CreateNew("NEW.MSG", "new"));
  EXPECT_FALSE(dir->CreateNew("new.Msg", "again"));
  dir->Append("ZEPHANOR.LOG", "line\n");
  dir->MakeDirectory("Sub");
  dir->Delete("5.MSG");
  EXPECT_EQ(Sorted(dir->List("*")),
            (std::vector<std::string>{"1.msgx", "Ab.MSG", "new.msg", "zephanor.log"}));
  EXPECT_EQ(dir->AppendLength("zephanor.LOG"), 5);
  EXPECT_EQ(dir->LastByte("Zephanor.Log"), '\n');
  EXPECT_TRUE(dir->CreateNew("EMPTY.LOG", ""));
  EXPECT_EQ(dir->LastByte("EMPTY.LOG"), std::nullopt);
  EXPECT_EQ(dir->LastByte("MISSING.LOG"), std::nullopt);
  dir->Delete("EMPTY.LOG");
  EXPECT_EQ(dir->Find("SUB"), "sub");
  EXPECT_EQ(scratch.Read("Mail/new.msg"), "new");
  EXPECT_FALSE(scratch.Exists("Mail/5.msg"));

  // This file is made past the handle, so a spelling other than its own is not found until the
  // index is read again.
  scratch.Write("Mail/LATE.MSG", "late");
  EXPECT_EQ(dir->Find("late.msg"), std::nullopt);
  dir->Rescan();
  EXPECT_EQ(dir->Find("late.msg"), "LATE.MSG");
  EXPECT_EQ(CodeOf([] { OpenDirectory("NOWHERE"); }), dos::kPathNotFound);
  // The path exists but is a file, which gives the same code as a missing directory.
  EXPECT_EQ(CodeOf([] { OpenDirectory("MAIL\\AB.MSG"); }), dos::kPathNotFound);
}

// A directory path that names a device, however it is written, is refused
// before anything is opened (a COM port is the mailer's modem), and the
// failure names the device.
TEST(DirectoryWin32Test, NoDirectoryHandleIsOpenedOnADevice) {
  testing::ScratchDir scratch;
  fs::create_directory(scratch.File("mail"));
  // Windows reserves device names in any case and also with an extension, so "NUL.dir" still means
  // the device. The table puts them in the first and in the last part of the path, with and
  // without a closing backslash.
  for (const char* path :
       {"MAIL\\COM1\\", "MAIL\\com1", "COM1\\", "mail\\NUL.dir\\", "LPT2\\MAIL"}) {
    try {
      OpenDirectory(path);
      // Reached only when nothing was thrown. Without it, a path that opened would pass unnoticed.
      ADD_FAILURE() << path << " was opened";
    } catch (const DosError& e) {
      EXPECT_EQ(e.code(), dos::kPathFileAccess) << path;
      EXPECT_NE(e.Cause().find(" is a device"), std::string::npos) << path << ": " << e.Cause();
    }
  }
  auto dir = OpenDirectory("MAIL");
  // The same refusal is asked of the platform layer with a full host path, so it does not depend
  // on the DOS path being translated first.
  EXPECT_EQ(CodeOf([&] { platform::OpenHostDirectory(dir->Where() + "\\com1"); }),
            dos::kPathFileAccess);
}

// What is not a message to take: each fails at once with the DOS code the
// DOS program would have met, and is left as it was.
TEST(DirectoryWin32Test, ObjectsFilesInUseAndReadOnlyFilesFailAtOnceWithTheirDosCode) {
  testing::ScratchDir scratch;
  for (const char* name : {"mail/locked.msg", "mail/open.msg", "mail/readonly.msg", "target"}) {
    scratch.Write(name, "x");
  }
  scratch.Write("mail/big.msg", std::string(11, 'x'));
  fs::create_directory(scratch.File("mail/dir.msg"));
  ASSERT_TRUE(::SetFileAttributesW(Wide(scratch.File("mail/readonly.msg")).c_str(),
                                   FILE_ATTRIBUTE_READONLY));
  // Another program at work on two messages: a lock, and an open without sharing.
  HANDLE locked =
      ::CreateFileW(Wide(scratch.File("mail/locked.msg")).c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  // This handle shares reading and writing, so others can still open the file and only the byte
  // range lock below stands in their way. The second handle shares nothing, so there the open
  // itself fails. Both must come out as the same DOS code.
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  // A zeroed OVERLAPPED starts the range at byte 0, and the two MAXDWORD halves give it the
  // greatest length, which covers the whole file.
  OVERLAPPED whole{};
  ASSERT_TRUE(::LockFileEx(locked, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole));
  HANDLE unshared = ::CreateFileW(Wide(scratch.File("mail/open.msg")).c_str(), GENERIC_WRITE, 0,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(unshared, INVALID_HANDLE_VALUE);

  auto dir = OpenDirectory("MAIL");
  Directory& d = *dir;
  struct Case {
    const char* what;
    std::function<void()> op;
    int code;
  };
  // A read-only file is refused even where it would only be read or measured. Names that hold a
  // path or a drive are bad names, not missing files.
  const std::vector<Case> cases = {
      {"directory as message", [&] { d.ReadMessage("DIR.MSG"); }, dos::kPathFileAccess},
      {"directory as log", [&] { d.Append("DIR.MSG", "line\n"); }, dos::kPathFileAccess},
      {"directory deleted", [&] { d.Delete("DIR.MSG"); }, dos::kPathFileAccess},
      {"locked", [&] { d.ReadMessage("LOCKED.MSG"); }, dos::kPermissionDenied},
      {"open without sharing", [&] { d.ReadMessage("OPEN.MSG"); }, dos::kPermissionDenied},
      {"read-only as message", [&] { d.ReadMessage("READONLY.MSG"); }, dos::kPathFileAccess},
      {"read-only appended", [&] { d.Append("READONLY.MSG", "y"); }, dos::kPathFileAccess},
      {"read-only length", [&] { d.AppendLength("READONLY.MSG"); }, dos::kPathFileAccess},
      {"over the limit", [&] { d.ReadMessage("BIG.MSG", 10); }, dos::kOutOfMemory},
      {"over the limit read", [&] { d.Read("BIG.MSG", 10); }, dos::kOutOfMemory},
      {"missing", [&] { d.ReadMessage("NONE.MSG"); }, dos::kFileNotFound},
      {"missing deleted", [&] { d.Delete("NONE.MSG"); }, dos::kFileNotFound},
      {"a path", [&] { d.ReadMessage("..\\target"); }, dos::kBadFileName},
      {"a drive", [&] { d.CreateNew("C:x.msg", ""); }, dos::kBadFileName},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOf(c.op), c.code) << c.what;

  // The same 11 bytes that failed with a limit of 10 pass with 11, so the limit itself is still
  // allowed.
  EXPECT_EQ(d.ReadMessage("BIG.MSG", 11).bytes.size(), 11u);
  ::UnlockFileEx(locked, 0, MAXDWORD, MAXDWORD, &whole);
  ::CloseHandle(locked);
  ::CloseHandle(unshared);
  // Once the lock and both handles are gone the messages can be read, which shows that the files
  // themselves were never the obstacle.
  EXPECT_EQ(d.ReadMessage("LOCKED.MSG").bytes, "x");
  EXPECT_EQ(d.ReadMessage("OPEN.MSG").bytes, "x");
  EXPECT_EQ(scratch.Read("mail/readonly.msg"), "x");

  // A symbolic link takes a privilege or developer mode; wine says it made
  // one but makes none.
  const std::wstring link = Wide(scratch.File("mail/link.msg"));
  const DWORD made = ::CreateSymbolicLinkW(link.c_str(), Wide(scratch.File("target")).c_str(),
                                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  const DWORD attrs = ::GetFileAttributesW(link.c_str());
  // The return value alone is not enough, so the link must also be seen on disk as a reparse
  // point. Where it is not, these checks are left out and the test still passes.
  if (made && attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT)) {
    // The link was made after the directory was opened, so without a new listing its absence from
    // List would prove nothing.
    d.Rescan();
    EXPECT_EQ(d.List("LINK.MSG"), std::vector<std::string>{});
    EXPECT_EQ(CodeOf([&] { d.ReadMessage("LINK.MSG"); }), dos::kFileNotFound);
    EXPECT_EQ(CodeOf([&] { d.Append("LINK.MSG", "y"); }), dos::kPathFileAccess);
    EXPECT_EQ(scratch.Read("target"), "x");
  }
}

TEST(DirectoryWin32Test, AMessageReadComesWithTheIdentityOfItsFile) {
  testing::ScratchDir scratch;
  scratch.Write("mail/1.msg", "first");
  auto dir = OpenDirectory("MAIL");
  const MessageFile read = dir->ReadMessage("1.MSG");
  EXPECT_EQ(read.bytes, "first");
  EXPECT_EQ(read.identity.size, 5);
  EXPECT_NE(read.identity.inode, 0u);
  EXPECT_EQ(dir->Identity("1.msg"), read.identity);

  scratch.Write("mail/1.msg", "other");  // same size, same file
  HANDLE h = ::CreateFileW(Wide(scratch.File("mail/1.msg")).c_str(), FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // FILETIME counts steps of 100 nanoseconds from 1601 and takes its low half first. A high half
  // of 30000000 is about 408 years, which falls in 2009 and so differs from the time of the write
  // just made.
  FILETIME old{12345, 30000000};
  ASSERT_TRUE(::SetFileTime(h, nullptr, nullptr, &old));
  ::CloseHandle(h);
  const std::optional<platform::FileIdentity> now = dir->Identity("1.msg");
  ASSERT_TRUE(now.has_value());
  // The inode is the same and the size is still 5, so it is the changed time that has to make the
  // identities differ.
  EXPECT_EQ(now->inode, read.identity.inode);
  EXPECT_NE(*now, read.identity);
  EXPECT_EQ(dir->Identity("2.msg"), std::nullopt);
}

TEST(DirectoryWin32Test, ARunLockIsHeldOnceAndGoesWithItsHandle) {
  testing::ScratchDir scratch;
  fs::create_directory("mail");
  auto first = OpenDirectory("MAIL");
  auto second = OpenDirectory("mail");
  EXPECT_TRUE(first->SameAs(*second));
  ASSERT_EQ(first->LockForRun(), platform::RunLock::Taken);
  EXPECT_EQ(first->LockForRun(), platform::RunLock::Taken);
  EXPECT_EQ(second->LockForRun(), platform::RunLock::Held);
  // Here the lock shows as a file in the directory. Its leading dot keeps it out of List, so a
  // locked directory still looks empty to the caller.
  EXPECT_TRUE(scratch.Exists("mail/.zephanor-lock"));
  EXPECT_EQ(first->List("*"), std::vector<std::string>{});

  first.reset();
  // The lock file goes with the handle that held the lock, so nothing has to be cleared away
  // before the next handle takes it.
  EXPECT_FALSE(scratch.Exists("mail/.zephanor-lock"));
  EXPECT_EQ(second->LockForRun(), platform::RunLock::Taken);
}

TEST(DirectoryWin32Test, TemporariesTakeNamesOnlyWhereFreeAndAKilledRunsAreRemoved) {
  testing::ScratchDir scratch;
  for (const char* name :
       {".zephanor-a1B2c3.tmp", ".zephanor-journal", "x.tmp", "1.msg", "2.MSG"}) {
    scratch.Write(std::string("mail/") + name, "old");
  }
  auto dir = OpenDirectory("MAIL");
  // Only the name with both the prefix and the ending ".tmp" counts as a leftover; the journal and
  // "x.tmp" each lack one of the two.
  EXPECT_EQ(dir->RemoveTemporaries(), 1u);
  EXPECT_FALSE(scratch.Exists("mail/.zephanor-a1B2c3.tmp"));
  EXPECT_TRUE(scratch.Exists("mail/.zephanor-journal"));

  const Temporary copy = dir->WriteTemporary("copy", nullptr);
  EXPECT_EQ(copy.name.rfind(".zephanor-", 0), 0u) << copy.name;
  EXPECT_EQ(copy.identity.size, 4);
  EXPECT_EQ(Sorted(dir->List("*")), (std::vector<std::string>{"1.msg", "2.MSG", "x.tmp"}));
  std::string host;
  // "2.MSG" is in the index under another case, which is enough to refuse the name. The temporary
  // stays and is tried again below.
  EXPECT_FALSE(dir->PlaceAs(copy.name, "2.msg", host));
  // The index does not know this file, so the refusal that follows has to come from the disk at
  // the moment of placing.
  scratch.Write("mail/3.msg", "made since the listing");
  EXPECT_FALSE(dir->PlaceAs(copy.name, "3.MSG", host));
  EXPECT_TRUE(dir->PlaceAs(copy.name, "4.MSG", host));
  // On success the last argument receives the name as it was made on disk, in lower case.
  EXPECT_EQ(host, "4.msg");
  // The identity is unchanged after placing, so the file was given its name and not copied into a
  // new one.
  EXPECT_EQ(dir->Identity("4.msg"), copy.identity);

  const MessageFile one = dir->ReadMessage("1.MSG");
  const Temporary formatted = dir->WriteTemporary("formatted", &one.identity);
  // Unlike PlaceAs, this takes a name that is in use and puts the temporary in the place of the
  // old message.
  dir->ReplaceWith(formatted.name, "1.MSG");
  // Contents are flushed before names, so that a name does not become durable ahead of the bytes
  // it leads to.
  dir->SyncFiles();
  dir->SyncNames();
  EXPECT_EQ(scratch.Read("mail/1.msg"), "formatted");
  EXPECT_EQ(scratch.Read("mail/2.MSG"), "old");
  EXPECT_EQ(scratch.Read("mail/4.msg"), "copy");
  // Both temporaries have become "4.msg" and "1.msg", so there is nothing left to remove.
  EXPECT_EQ(dir->RemoveTemporaries(), 0u);
  // The six are the journal, "x.tmp" and the messages 1 to 4: five files at the start, less one
  // leftover, plus "3.msg" and "4.msg".
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.File("mail")), fs::directory_iterator()),
            6);
}

}  // namespace
}  // namespace zephanor::dosfs
