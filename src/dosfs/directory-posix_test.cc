/*
 * Runs a directory handle against a real POSIX file system: a scratch tree is built with host
 * calls, opened under a DOS spelling, and then both the handle's answers and what is left on disk
 * are checked. The scratch directory is also the working directory, so a relative host path such
 * as "out" and the DOS path "OUT" reach the same place. The handle answers from an index that it
 * keeps up to date with its own changes, while files written through the scratch helper go past
 * that index. Tests that need a second process or fewer rights fork a child, which reports back
 * through its exit code alone.
 */
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/dos_error.h"
#include "dosfs/directory.h"
#include "dosfs/dosfs.h"
#include "test_support.h"

namespace zephanor::dosfs {

namespace dos = core::dos;
namespace {

namespace fs = std::filesystem;
using testing::DosCodeOf;
using testing::Sorted;

// Gives the names in keep in the order readdir returns them, which POSIX leaves open and which
// need not be the order of creation. A listing that claims to follow the host's order can only be
// compared with a second reading of the same directory.
std::vector<std::string> HostOrder(const std::string& dir, const std::vector<std::string>& keep) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  while (const dirent* e = ::readdir(d)) {
    if (std::find(keep.begin(), keep.end(), e->d_name) != keep.end()) names.push_back(e->d_name);
  }
  ::closedir(d);
  return names;
}

TEST(DirectoryTest, IndexFindsWithoutRegardToCaseAndFollowsTheHandlesOwnChanges) {
  testing::ScratchDir scratch;
  scratch.Write("Mail/5.msg", "five");
  scratch.Write("Mail/AB", "upper");
  scratch.Write("Mail/ab", "lower");
  // The directory is "Mail" on disk, so the path itself is also found without regard to case, and
  // Where gives the host's spelling.
  auto dir = OpenDirectory("MAIL");
  EXPECT_EQ(dir->Where(), scratch.File("Mail"));

  EXPECT_EQ(dir->Find("5.MSG"), "5.msg");
  EXPECT_EQ(dir->Find("AB"), "AB");  // exact first
  EXPECT_EQ(dir->Find("ab"), "ab");
  // "Ab" matches neither file exactly and both when folded. Which one wins is left open, but one
  // of them has to be found.
  const auto either = dir->Find("Ab");
  ASSERT_TRUE(either.has_value());
  EXPECT_TRUE(*either == "AB" || *either == "ab") << *either;
  EXPECT_EQ(dir->Find("6.MSG"), std::nullopt);
  EXPECT_EQ(dir->Read("5.MSG"), "five");

  // A name the handle makes goes to disk in lower case: "NEW.MSG" becomes "new.msg". The second
  // call differs only in case, so it counts as the same name and returns false without touching
  // the contents.
  EXPECT_TRUE(dir->CreateNew("NEW.MSG", "new"));
  EXPECT_FALSE(dir->CreateNew("new.Msg", "again"));
  dir->Append("ZEPHANOR.LOG", "line\n");
  dir->MakeDirectory("Sub");
  dir->Delete("5.MSG");
  // "5.msg" is gone and both new files are there without a Rescan. "sub" is left out because it is
  // a directory, though Find still knows it.
  EXPECT_EQ(Sorted(dir->List("*")),
            (std::vector<std::string>{"AB", "ab", "new.msg", "zephanor.log"}));
  EXPECT_EQ(dir->Find("SUB"), "sub");
  EXPECT_EQ(dir->Find("5.msg"), std::nullopt);
  EXPECT_EQ(scratch.Read("Mail/new.msg"), "new");
  // Four letters and the newline make 5 bytes.
  EXPECT_EQ(dir->AppendLength("zephanor.LOG"), 5);
  EXPECT_EQ(dir->LastByte("Zephanor.Log"), '\n');
  EXPECT_TRUE(dir->CreateNew("EMPTY.LOG", ""));
  // An empty file and a missing one give the same answer, so a caller cannot tell them apart by
  // LastByte.
  EXPECT_EQ(dir->LastByte("EMPTY.LOG"), std::nullopt);
  EXPECT_EQ(dir->LastByte("MISSING.LOG"), std::nullopt);
  dir->Delete("EMPTY.LOG");
  EXPECT_TRUE(fs::is_directory(scratch.File("Mail/sub")));
  EXPECT_FALSE(scratch.Exists("Mail/5.msg"));

  // What another program makes is seen under its exact name at once, under
  // any other spelling after a new listing.
  scratch.Write("Mail/LATE.MSG", "late");
  EXPECT_EQ(dir->Read("LATE.MSG"), "late");
  EXPECT_EQ(dir->Find("late.msg"), std::nullopt);
  dir->Rescan();
  EXPECT_EQ(dir->Find("late.msg"), "LATE.MSG");
  // A name another program removed can be made again.
  fs::remove(scratch.File("Mail/new.msg"));
  // The index still holds "new.msg" from the first CreateNew. A refusal based on the index alone
  // would fail here, so the disk has to have the last word.
  EXPECT_TRUE(dir->CreateNew("NEW.MSG", "again"));
  EXPECT_EQ(scratch.Read("Mail/new.msg"), "again");
}

// Each round adds a name and takes it away again. Thousands of rounds would show an index that
// grows, loses entries or changes their order when temporaries leave it.
TEST(DirectoryTest, ALongRunOfTemporariesLeavesTheIndexWhole) {
  testing::ScratchDir scratch;
  const std::vector<std::string> messages = {"1.msg", "Two.MSG", "3.msg"};
  for (const std::string& name : messages) scratch.Write("mail/" + name, "x");
  auto dir = OpenDirectory("MAIL");
  for (int i = 0; i < 3000; ++i) {
    const Temporary temp = dir->WriteTemporary("t", nullptr);
    // Made while a temporary exists, so a lasting entry joins the index between a temporary's
    // arrival and its removal, with some 1500 more rounds to follow.
    if (i == 1500) dir->CreateNew("LATE.MSG", "late");
    dir->DropTemporary(temp.name);
  }
  // The three first messages keep the order of the listing taken at opening. "late.msg" was made
  // through the handle afterwards and so comes last, wherever readdir would now put it.
  std::vector<std::string> expected = HostOrder(scratch.File("mail"), messages);
  expected.push_back("late.msg");
  EXPECT_EQ(dir->List("*.MSG"), expected);
  EXPECT_EQ(dir->Find("two.msg"), "Two.MSG");
  EXPECT_EQ(Sorted(dir->List("*")), Sorted(expected));
  // Counted on disk and not through the handle: three messages and "late.msg", so none of the 3000
  // temporaries is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.File("mail")), fs::directory_iterator()),
            4);
}

TEST(DirectoryTest, ListingHoldsOnlyRegularFilesADosNameCanSpell) {
  testing::ScratchDir scratch;
  const std::vector<std::string> messages = {"3.msg", "B.MSG", "10.Msg"};
  for (const std::string& name : messages) scratch.Write("mail/" + name, "x");
  // A backslash, a colon and control bytes are ordinary characters in a POSIX file name, so these
  // are single files in "mail" although a DOS program would read some of them as paths or drives.
  // ".h.msg" drops out for its leading dot, and "note.txt" only because the pattern does not match
  // it.
  for (const char* name :
       {"\\.\\..\\victim.msg", "a:b.msg", "c\x01.msg", "d\x7F.msg", ".h.msg", "note.txt"}) {
    scratch.Write(std::string("mail/") + name, "x");
  }
  // These three match "*.MSG" by name and must be left out for their type alone. The link points
  // at a good message in the same directory, so even a harmless target does not get a link listed.
  fs::create_directory(scratch.File("mail/dir.msg"));
  fs::create_symlink("3.msg", scratch.File("mail/link.msg"));
  ASSERT_EQ(::mkfifo(scratch.File("mail/fifo.msg").c_str(), 0600), 0);

  auto dir = OpenDirectory("MAIL\\");
  // The extension matches in any case, so "10.Msg" and "3.msg" are both expected, spelled as they
  // are on disk.
  const std::vector<std::string> expected = HostOrder(scratch.File("mail"), messages);
  EXPECT_EQ(dir->List("*.MSG"), expected);
  // A listed name is one file name; a path is refused, not resolved.
  EXPECT_EQ(DosCodeOf([&] { dir->Find("\\.\\..\\victim.msg"); }), dos::kBadFileName);
  EXPECT_EQ(DosCodeOf([&] { dir->ReadMessage("..\\mail\\3.msg"); }), dos::kBadFileName);
  EXPECT_EQ(DosCodeOf([&] { dir->CreateNew("sub/x.msg", ""); }), dos::kBadFileName);
}

TEST(DirectoryTest, OpeningAMissingDirectoryIs76) {
  testing::ScratchDir scratch;
  scratch.Write("file", "x");
  EXPECT_EQ(DosCodeOf([] { OpenDirectory("NOWHERE"); }), dos::kPathNotFound);
  // A missing last part, a missing parent and a plain file in the directory's place all give the
  // one code.
  EXPECT_EQ(DosCodeOf([] { OpenDirectory("NOWHERE\\DEEPER"); }), dos::kPathNotFound);
  EXPECT_EQ(DosCodeOf([] { OpenDirectory("FILE"); }), dos::kPathNotFound);
}

// Objects in place of a message, a log or a probe: each gives the DOS error
// the DOS program would have met, at once, and nothing outside is touched.
TEST(DirectoryTest, HostileObjectsFailAtOnceWithTheirDosCode) {
  testing::ScratchDir scratch;
  // Eleven bytes, one more than the limit of 10 used in the table and exactly the limit of 11 used
  // after it.
  scratch.Write("mail/big.msg", std::string(11, 'x'));
  scratch.Write("mail/locked.msg", "x");
  scratch.Write("mail/posix.msg", "x");
  scratch.Write("outside/victim", "secret");
  const std::string mail = scratch.File("mail/");
  // Opening a FIFO for reading or writing alone normally blocks until the other end is opened, and
  // nobody opens it here. An operation that opened one in the plain way would hang instead of
  // failing.
  ASSERT_EQ(::mkfifo((mail + "fifo.msg").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((mail + "zephanor.log").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((mail + "qorm.cfg").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((mail + "temp.$$$").c_str(), 0600), 0);
  // /dev/zero never ends, so a read that followed the link would run until its limit or until
  // memory gave out.
  fs::create_symlink("/dev/zero", mail + "zero.msg");
  fs::create_symlink("/dev/zero", mail + "zero.cfg");
  fs::create_symlink(scratch.File("outside/victim"), mail + "victim.msg");
  fs::create_symlink(scratch.File("outside/victim"), mail + "link.log");
  // The target does not exist. A create or append that followed the link would make
  // "outside/made", which is checked for at the end.
  fs::create_symlink(scratch.File("outside/made"), mail + "dangling.$$$");
  fs::create_directory(mail + "dir.msg");

  // Another program at work on two messages: flock and an fcntl lock.
  const int flocked = ::open((mail + "locked.msg").c_str(), O_RDWR);
  ASSERT_EQ(::flock(flocked, LOCK_EX), 0);
  const int fcntlLocked = ::open((mail + "posix.msg").c_str(), O_RDWR);
  // The zeroed start and length make the lock cover the whole file, since a length of 0 reaches to
  // the end. The process drops such a lock as soon as it closes any descriptor of the file, so
  // only one case in the table may open "posix.msg".
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(fcntlLocked, F_SETLK, &fl), 0);

  auto dir = OpenDirectory("MAIL");
  struct Case {
    const char* what;
    std::function<void()> op;
    int code;
  };
  Directory& d = *dir;
  // Code 0 means that no DOS error was thrown. The two probes expect it because CreateNew reports
  // a name already taken by returning false, even when a FIFO or a dangling link has taken it. As
  // messages, links count as not found, while a FIFO or a directory is an access error.
  const std::vector<Case> cases = {
      {"FIFO message", [&] { d.ReadMessage("FIFO.MSG"); }, dos::kPathFileAccess},
      {"FIFO log", [&] { d.Append("ZEPHANOR.LOG", "line\n"); }, dos::kPathFileAccess},
      {"FIFO log length", [&] { d.AppendLength("ZEPHANOR.LOG"); }, dos::kPathFileAccess},
      {"FIFO config", [&] { d.Read("QORM.CFG"); }, dos::kPathFileAccess},
      {"FIFO probe", [&] { EXPECT_FALSE(d.CreateNew("TEMP.$$$", "")); }, 0},
      {"FIFO probe append", [&] { d.Append("TEMP.$$$", ""); }, dos::kPathFileAccess},
      {"link to /dev/zero as message", [&] { d.ReadMessage("ZERO.MSG"); }, dos::kFileNotFound},
      {"link to /dev/zero as config", [&] { d.Read("ZERO.CFG"); }, dos::kPathFileAccess},
      {"link to a file as message", [&] { d.ReadMessage("VICTIM.MSG"); }, dos::kFileNotFound},
      {"link as log", [&] { d.Append("LINK.LOG", "line\n"); }, dos::kPathFileAccess},
      {"dangling link as probe", [&] { EXPECT_FALSE(d.CreateNew("DANGLING.$$$", "")); }, 0},
      {"dangling link appended", [&] { d.Append("DANGLING.$$$", ""); }, dos::kPathFileAccess},
      {"directory as message", [&] { d.ReadMessage("DIR.MSG"); }, dos::kPathFileAccess},
      {"directory deleted", [&] { d.Delete("DIR.MSG"); }, dos::kPathFileAccess},
      {"flock held", [&] { d.ReadMessage("LOCKED.MSG"); }, dos::kPermissionDenied},
      {"fcntl lock held", [&] { d.ReadMessage("POSIX.MSG"); }, dos::kPermissionDenied},
      {"over the limit", [&] { d.ReadMessage("BIG.MSG", 10); }, dos::kOutOfMemory},
      {"over the limit read", [&] { d.Read("BIG.MSG", 10); }, dos::kOutOfMemory},
      {"missing message", [&] { d.ReadMessage("NONE.MSG"); }, dos::kFileNotFound},
  };
  ::alarm(60);  // a hang ends the test binary instead of the whole test run
  for (const Case& c : cases) EXPECT_EQ(DosCodeOf(c.op), c.code) << c.what;
  ::alarm(0);

  // The limit is inclusive: 11 bytes pass a limit of 11 and failed at 10.
  EXPECT_EQ(d.ReadMessage("BIG.MSG", 11).bytes.size(), 11u);
  ::close(flocked);
  ::close(fcntlLocked);
  // With both holders closed the same reads succeed, so the earlier refusals came from the locks
  // and not from the files.
  EXPECT_EQ(d.ReadMessage("LOCKED.MSG").bytes, "x");
  EXPECT_EQ(d.ReadMessage("POSIX.MSG").bytes, "x");
  EXPECT_EQ(scratch.Read("outside/victim"), "secret");
  // symlink_status does not follow links, so a link left under that name would be noticed too.
  EXPECT_FALSE(fs::exists(fs::symlink_status(scratch.File("outside/made"))));
  EXPECT_TRUE(fs::is_fifo(mail + "temp.$$$"));
}

TEST(DirectoryTest, TheSameDosErrorsAsThePathFunctions) {
  testing::ScratchDir scratch;
  scratch.Write("Mail/Sub/x", "x");
  auto dir = OpenDirectory("MAIL");
  EXPECT_EQ(DosCodeOf([&] { dir->Delete("NONE.MSG"); }), dos::kFileNotFound);
  EXPECT_EQ(DosCodeOf([&] { dir->MakeDirectory("SUB"); }), dos::kPathFileAccess);
  // 300 characters are more than the 255 bytes a file name can usually have, and this is reported
  // as a bad name and not as a missing file. Wildcards, an empty name and ".." get the same code,
  // as none of them names one file.
  EXPECT_EQ(DosCodeOf([&] { dir->CreateNew(std::string(300, 'n'), ""); }), dos::kBadFileName);
  EXPECT_EQ(DosCodeOf([&] { dir->Append("*.MSG", ""); }), dos::kBadFileName);
  EXPECT_EQ(DosCodeOf([&] { dir->Read(""); }), dos::kBadFileName);
  EXPECT_EQ(DosCodeOf([&] { dir->Read(".."); }), dos::kBadFileName);
}

TEST(DirectoryTest, AMessageReadComesWithTheIdentityOfItsFile) {
  testing::ScratchDir scratch;
  scratch.Write("mail/1.msg", "first");
  auto dir = OpenDirectory("MAIL");
  const MessageFile read = dir->ReadMessage("1.MSG");
  EXPECT_EQ(read.bytes, "first");
  struct stat st {};
  // The identity is compared with the host's own stat, so it has to describe the file that was
  // read.
  ASSERT_EQ(::stat(scratch.File("mail/1.msg").c_str(), &st), 0);
  EXPECT_EQ(read.identity.inode, st.st_ino);
  EXPECT_EQ(read.identity.size, 5);
  EXPECT_EQ(dir->Identity("1.msg"), read.identity);
  scratch.Write("mail/1.msg", "other");  // same size, same inode
  // UTIME_OMIT leaves the access time alone and the modification time is set to second 12345.
  // "first" and "other" are both five bytes in the same inode, so an identity of inode and size
  // alone would call the file unchanged.
  timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
  ::utimensat(AT_FDCWD, scratch.File("mail/1.msg").c_str(), times, 0);
  EXPECT_NE(dir->Identity("1.msg"), read.identity);
  EXPECT_EQ(dir->Identity("2.msg"), std::nullopt);
}

// A copy stands for a message of an owner and group the run may not give
// it: the group bits go rather than open the copy to the run's own group.
TEST(DirectoryTest, ACopyWhoseGroupCannotBeKeptLosesItsGroupBits) {
  testing::ScratchDir scratch;
  fs::create_directory("out");
  // A run as root drops to nobody first, as a sysop's run would not be root.
  fs::permissions(scratch.File(""), fs::perms(0755));
  // After the drop to nobody the child has no rights of ownership here, so it needs "out" writable
  // by everyone and the scratch directory open to pass through.
  fs::permissions("out", fs::perms(0777));
  // Only the child gives up its rights, since a process that has dropped root cannot take it back
  // and the later tests share this one. The child leaves by _exit, so no destructor removes the
  // scratch directory under the parent.
  const pid_t child = ::fork();
  if (child == 0) {
    // The order matters: the groups go first and the user last, because after setuid the process
    // may no longer change its groups.
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(3);
    }
    // Group 0 is not the run's: its members are left out.
    if (::getegid() == 0 || ::getgroups(0, nullptr) > 0) {
      // A call with size 0 only returns the number of groups, which sizes the vector for the
      // second call.
      std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
      if (::getgroups(static_cast<int>(groups.size()), groups.data()) < 0 || ::getegid() == 0 ||
          std::count(groups.begin(), groups.end(), 0) != 0)
        ::_exit(4);
    }
    // Stays 2 unless the copy is written and can be examined, so an exception anywhere in the
    // block is reported as a failed write.
    int code = 2;
    try {
      platform::FileIdentity like;
      like.owner = 0;
      like.group = 0;
      // The original is 0660 of group 0. The copy cannot be given that group, so the middle 6 is
      // dropped and 0600 is expected.
      like.mode = 0660;
      auto out = OpenDirectory("OUT");
      const Temporary temp = out->WriteTemporary("copy", &like);
      struct stat st {};
      if (::stat(("out/" + temp.name).c_str(), &st) == 0)
        code = (st.st_mode & 0777) == 0600 ? 0 : 1;
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == 4) GTEST_SKIP() << "the test's user is of group 0";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: group bits kept, 2: write failed, 3: no drop to nobody";
}

// A copy keeps only the read and write bits of the file it stands for, and
// the run's own records are its user's alone, whatever the umask.
TEST(DirectoryTest, NothingMadeHereHasSetIdStickyOrExecuteBits) {
  testing::ScratchDir scratch;
  fs::create_directory("out");
  auto out = OpenDirectory("OUT");
  // With an umask of 0 the host masks nothing, so the modes seen below are exactly those the
  // handle asked for.
  const mode_t umaskBefore = ::umask(0);
  struct Case {
    unsigned like;
    mode_t made;
  } cases[] = {{06755, 0644}, {04755, 0644}, {02755, 0644}, {01777, 0666}, {0751, 0640}};
  for (const Case& c : cases) {
    platform::FileIdentity like;
    // The run's own user and group can be kept, so the group bits are not dropped here for the
    // reason tested above.
    like.owner = ::geteuid();
    like.group = ::getegid();
    like.mode = c.like;
    const Temporary temp = out->WriteTemporary("copy", &like);
    struct stat st {};
    ASSERT_EQ(::stat(("out/" + temp.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.made) << std::oct << c.like;
    EXPECT_EQ(temp.identity.mode, c.made) << std::oct << c.like;
  }
  ASSERT_TRUE(out->CreateOwn("own", "x"));
  ASSERT_TRUE(out->CreateNew("shared", "x"));
  ::umask(umaskBefore);
  // CreateOwn asks for 0600 by itself, while CreateNew asks for 0666 and leaves it to the umask to
  // narrow that.
  EXPECT_EQ(fs::status("out/own").permissions(), fs::perms(0600));
  EXPECT_EQ(fs::status("out/shared").permissions(), fs::perms(0666));
}

// Only a regular file of the run's own, with one name and closed to others'
// writes, is vouched for.
TEST(DirectoryTest, OwnFileVouchesOnlyForAFileOnlyThisUserCanHaveWritten) {
  testing::ScratchDir scratch;
  fs::create_directory("mail");
  auto dir = OpenDirectory("MAIL");
  ASSERT_TRUE(dir->CreateOwn("own", "x"));
  EXPECT_EQ(dir->OwnFile("own"), dir->Identity("own"));
  // Each name below fails for a reason of its own: "open" is writable by its group, "dir" and
  // "link" are not regular files, and "linked" has mode 0600 but a second name outside the
  // directory.
  scratch.Write("mail/open", "x");
  fs::permissions("mail/open", fs::perms(0664));
  fs::create_directory("mail/dir");
  fs::create_symlink("own", "mail/link");
  scratch.Write("mail/linked", "x");
  fs::permissions("mail/linked", fs::perms(0600));
  fs::create_hard_link("mail/linked", "second");
  for (const char* name : {"open", "dir", "link", "linked", "missing"}) {
    EXPECT_EQ(dir->OwnFile(name), std::nullopt) << name;
  }
}

TEST(DirectoryTest, ARunLockIsHeldOnceAcrossHandlesAndProcesses) {
  testing::ScratchDir scratch;
  fs::create_directory("mail");
  auto first = OpenDirectory("MAIL");
  auto second = OpenDirectory("mail");
  EXPECT_TRUE(first->SameAs(*second));
  ASSERT_EQ(first->LockForRun(), platform::RunLock::Taken);
  // Asking again through the handle that holds the lock is not a conflict. Another handle of the
  // same process is refused, so the lock belongs to the handle and not to the process.
  EXPECT_EQ(first->LockForRun(), platform::RunLock::Taken);
  EXPECT_EQ(second->LockForRun(), platform::RunLock::Held);

  // The child opens a handle of its own instead of using the inherited ones, as a second run of
  // the program would. Its _exit runs no destructors, so its copies of the parent's handles
  // release nothing.
  const pid_t child = ::fork();
  if (child == 0) {
    int code = 2;
    try {
      code = OpenDirectory("MAIL")->LockForRun() == platform::RunLock::Held ? 0 : 1;
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  // Destroying the handle is what releases the lock, and the second handle can then take it.
  first.reset();
  EXPECT_EQ(second->LockForRun(), platform::RunLock::Taken);
}

// Two directories of one file system, as netmail and WriteTo usually are:
// one flush of the file system makes both durable, and the second one is
// not flushed again.
TEST(DirectoryTest, OneFlushOfTheFileSystemServesEveryDirectoryOnIt) {
  testing::ScratchDir scratch;
  scratch.Write("net/1.msg", "x");
  scratch.Write("out/2.msg", "y");
  auto net = OpenDirectory("NET", platform::SyncMethod::FileSystem);
  auto out = OpenDirectory("OUT", platform::SyncMethod::FileSystem);
  auto each = OpenDirectory("OUT", platform::SyncMethod::EachFile);
  // Both directories get something unflushed, so that the flush below has work to do in each.
  net->WriteTemporary("a", nullptr);
  out->WriteTemporary("b", nullptr);
  if (platform::BatchSync() != platform::SyncMethod::FileSystem) {
    // No flush of a whole file system here: each directory flushes its own.
    EXPECT_FALSE(out->SyncFiles());
    EXPECT_FALSE(net->SyncedWith(*out));
    EXPECT_FALSE(net->SyncFiles());
    return;
  }
  // True means that this call flushed the whole file system. The later call on the other directory
  // returns false because its file was covered as well.
  ASSERT_TRUE(out->SyncFiles());
  EXPECT_TRUE(net->SyncedWith(*out));
  EXPECT_FALSE(net->SyncFiles()) << "nothing left to flush";
  // A directory that flushes each file takes no part in it.
  EXPECT_FALSE(each->SyncedWith(*out));
}

TEST(DirectoryTest, TemporariesOfAKilledRunAreRemovedAndNothingElse) {
  testing::ScratchDir scratch;
  // Only the first two have both the prefix ".zephanor-" and the ending ".tmp". The journal lacks
  // the ending and ".other.tmp" the prefix, so both must survive.
  for (const char* name : {".zephanor-a1B2c3.tmp", ".zephanor-Zz9.tmp", ".zephanor-journal",
                           ".other.tmp", "x.tmp", "1.msg"}) {
    scratch.Write(std::string("mail/") + name, "x");
  }
  auto dir = OpenDirectory("MAIL");
  const Temporary own = dir->WriteTemporary("bytes", nullptr);
  EXPECT_EQ(own.name.rfind(".zephanor-", 0), 0u) << own.name;
  EXPECT_EQ(own.identity.size, 5);
  EXPECT_EQ(Sorted(dir->List("*")), (std::vector<std::string>{"1.msg", "x.tmp"}));
  // Three are the two leftovers and the temporary just written: the handle's own are not spared,
  // so this must not be called while one is still needed.
  EXPECT_EQ(dir->RemoveTemporaries(), 3u);
  std::vector<std::string> left;
  // Read from the host, because List leaves out names with a leading dot and would not show
  // whether the journal survived.
  for (const auto& e : fs::directory_iterator(scratch.File("mail"))) {
    left.push_back(e.path().filename().string());
  }
  EXPECT_EQ(Sorted(left),
            (std::vector<std::string>{".other.tmp", ".zephanor-journal", "1.msg", "x.tmp"}));
}

}  // namespace
}  // namespace zephanor::dosfs
