/*
 * Runs the DOS file layer against real files in a scratch directory and checks the host names,
 * file contents and DOS error codes that come out. Relative DOS paths resolve inside that scratch
 * directory, so it must exist before a path is opened. The path tests open a directory handle from
 * a DOS path, then work through that handle with the host spelling it returned. The claim tests
 * set two handles of one directory against each other to see who holds a semaphore file.
 */
#include "dosfs/dosfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dos_error.h"
#include "test_support.h"

namespace zephanor::dosfs {

namespace dos = core::dos;
namespace {

namespace fs = std::filesystem;
using testing::DosCodeOf;

// The directory a DOS path names a file in, and the file's name there.
FileInDirectory At(const std::string& dosPath) { return OpenFileDirectory(dosPath); }

TEST(DosFsTest, TheRunsDirectoriesAreOpenedOnceEach) {
  testing::ScratchDir dir;
  dir.Write("Qorm.Cfg", "cfg");
  dir.Write("Noformat.Ctl", "ctl");
  dir.Write("Sub/Remove.Ctl", "sub");
  RunDirectories directories;
  // The result refers to a directory owned by `directories`, so it must not outlive it. Each
  // Directory sits behind its own pointer, which keeps this reference valid when later Place calls
  // add more.
  const RunDirectories::File cfg = directories.Place("QORM.CFG");
  EXPECT_EQ(cfg.name, "Qorm.Cfg");
  // The same directory spelt another way is the same handle.
  const RunDirectories::File ctl =
      directories.Place(platform::CurrentDirectory() + "\\NOFORMAT.CTL");
  EXPECT_EQ(&ctl.directory, &cfg.directory);
  EXPECT_EQ(ctl.name, "Noformat.Ctl");
  const RunDirectories::File sub = directories.Place("SUB\\REMOVE.CTL");
  EXPECT_NE(&sub.directory, &cfg.directory);
  // A missing file is no failure here: only its directory has to exist, and lower-case "sub" leads
  // to the handle opened for "SUB".
  EXPECT_EQ(&directories.Place("sub\\none.ctl").directory, &sub.directory);
  std::string bytes;
  sub.directory.ReadPieces(sub.name, [&](std::string_view piece) {
    bytes += piece;
    return true;
  });
  EXPECT_EQ(bytes, "sub");
  EXPECT_EQ(DosCodeOf([&] { directories.Place("GONE\\QORM.CFG"); }), dos::kPathNotFound);
}

// The run's paths resolve through what it listed once: a directory the run
// made since, through any handle, is found there all the same.
TEST(DosFsTest, TheRunsPathsFindWhatTheRunMadeSinceTheirListing) {
  testing::ScratchDir dir;
  dir.Write("Fido/Mail/5.Msg", "five");
  const RunDirectories paths;
  const std::string sep(1, platform::HostSeparator());
  // On a case-sensitive host "FIDO" is not found as spelt, so this look-up lists the directories
  // while "out" does not exist yet. The look-ups below must not be misled by that earlier listing.
  const std::string five = paths.HostPath("FIDO\\MAIL\\5.MSG");
  EXPECT_TRUE(five.ends_with(sep + "Fido" + sep + "Mail" + sep + "5.Msg")) << five;
  // Made through a separate handle, which `paths` did not open.
  FileInDirectory out = OpenFileDirectory("FIDO\\OUT");
  out.directory->MakeDirectory(out.name);
  const std::string made = paths.HostPath("FIDO\\OUT\\1.MSG");
  EXPECT_TRUE(made.ends_with(sep + "Fido" + sep + "out" + sep + "1.msg")) << made;
  const std::unique_ptr<Directory> opened = paths.OpenDirectory("FIDO\\OUT");
  // The six characters cut off are the separator and "1.msg", so ".../Fido/out/1.msg" becomes
  // ".../Fido/out", without a trailing separator.
  EXPECT_EQ(opened->Where(), made.substr(0, made.size() - 6));
  opened->MakeDirectory("SUB");
  const std::string deeper = paths.HostPath("FIDO\\OUT\\SUB\\2.MSG");
  EXPECT_TRUE(deeper.ends_with(sep + "out" + sep + "sub" + sep + "2.msg")) << deeper;
  // Only the last component may be missing; "NONE" stands in the middle, so the path fails.
  EXPECT_EQ(DosCodeOf([&] { paths.HostPath("FIDO\\NONE\\1.MSG"); }), dos::kPathNotFound);
}

TEST(DosFsTest, NewNamesAreLowerCaseAndExistingNamesKeepTheirSpelling) {
  testing::ScratchDir dir;
  dir.Write("Netmail/Zephanor.Log", "old\n");
  FileInDirectory msg = At("NETMAIL\\43.MSG");
  EXPECT_TRUE(msg.directory->CreateNew(msg.name, "new"));
  FileInDirectory log = At("NETMAIL\\ZEPHANOR.LOG");
  log.directory->Append(log.name, "more\n");
  FileInDirectory out = At("NETMAIL\\OUT");
  out.directory->MakeDirectory(out.name);
  EXPECT_EQ(dir.Read("Netmail/43.msg"), "new");
  EXPECT_EQ(dir.Read("Netmail/Zephanor.Log"), "old\nmore\n");
  EXPECT_TRUE(fs::is_directory(dir.File("Netmail/out")));
  // "old\n" is 4 bytes and "more\n" is 5, which makes 9. The upper-case name goes straight to the
  // directory handle, so the handle itself has to match it without regard to case.
  EXPECT_EQ(At("NETMAIL\\ZEPHANOR.LOG").directory->AppendLength("ZEPHANOR.LOG"), 9);
  std::vector<std::string> names;
  // Listing the real directory shows that the append made no second log file under a lower-case
  // name.
  for (const auto& e : fs::directory_iterator(dir.File("Netmail"))) {
    names.push_back(e.path().filename().string());
  }
  // Directory iteration has no fixed order. Sorted by byte value, digits come before capitals and
  // capitals before small letters, hence "43.msg", "Zephanor.Log", "out".
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"43.msg", "Zephanor.Log", "out"}));
}

TEST(DosFsTest, FailuresCarryDosErrorCodes) {
  testing::ScratchDir dir;
  dir.Write("a.msg", "x");
  fs::create_directory(dir.File("sub"));
  // The error may come from opening the directory or from the read itself; the cases below accept
  // either place and check only the code.
  const auto read = [](const std::string& path) {
    const FileInDirectory f = At(path);
    f.directory->Read(f.name);
  };
  const auto create = [](const std::string& path) {
    const FileInDirectory f = At(path);
    f.directory->CreateNew(f.name, "");
  };
  const auto makeDir = [](const std::string& path) {
    const FileInDirectory f = At(path);
    f.directory->MakeDirectory(f.name);
  };
  struct Case {
    const char* what;
    std::function<void()> op;
    int code;
  };
  // The NUL case gives the length 7 explicitly: without it the string would end at the NUL and
  // name the existing "a.msg".
  const std::vector<Case> cases = {
      {"missing file", [&] { read("NOPE.MSG"); }, dos::kFileNotFound},
      {"delete missing", [] { At("NOPE.MSG").directory->Delete("NOPE.MSG"); }, dos::kFileNotFound},
      {"missing directory", [&] { read("NODIR\\X.MSG"); }, dos::kPathNotFound},
      {"create in missing", [&] { create("NODIR\\X.MSG"); }, dos::kPathNotFound},
      {"file as directory", [&] { read("A.MSG\\X.MSG"); }, dos::kPathNotFound},
      {"mkdir below missing", [&] { makeDir("NODIR\\NEW"); }, dos::kPathNotFound},
      {"directory as file", [&] { read("SUB"); }, dos::kPathFileAccess},
      {"mkdir existing", [&] { makeDir("SUB"); }, dos::kPathFileAccess},
      {"wildcard name", [&] { create("*.MSG"); }, dos::kBadFileName},
      {"name too long", [&] { create(std::string(300, 'n')); }, dos::kBadFileName},
      {"NUL in name", [&] { read(std::string("a.msg\0x", 7)); }, dos::kBadFileName},
      {"no file name", [&] { read("SUB\\"); }, dos::kBadFileName},
  };
  for (const Case& c : cases) EXPECT_EQ(DosCodeOf(c.op), c.code) << c.what;
  // The counterpart to the failures: the same helper reads an existing file, and 0 stands for no
  // error thrown.
  EXPECT_EQ(DosCodeOf([&] { read("A.MSG"); }), 0);
}

TEST(DosFsTest, CreateNewFileNeverReplaces) {
  testing::ScratchDir dir;
  FileInDirectory sem = At("ZEPHANOR.SEM");
  EXPECT_TRUE(sem.directory->CreateNew(sem.name, "first"));
  // An existing file is reported by false, not by an exception, and the check below shows that its
  // bytes stay as they were.
  EXPECT_FALSE(At("zephanor.sem").directory->CreateNew("zephanor.sem", "second"));
  EXPECT_EQ(dir.Read("zephanor.sem"), "first");
  sem.directory->Delete(sem.name);
  EXPECT_FALSE(dir.Exists("zephanor.sem"));
}

}  // namespace
}  // namespace zephanor::dosfs

namespace zephanor::dosfs {
namespace {

// The semaphore's file: while its holder keeps it, every other claim finds
// it live, also from this same process; unheld, it is left; deleted, it can
// be taken again. Nothing is left beside it.
TEST(ClaimTest, AHeldFileIsLiveAndAnUnheldOneIsLeft) {
  testing::ScratchDir dir;
  const std::unique_ptr<Directory> mine = OpenDirectory("");
  // Without `create`, Taken only tells that the name is free. The creating claim that follows
  // still succeeds, so this one left nothing behind.
  EXPECT_EQ(mine->Claim("RUN.SEM", "", false).claim, platform::Claim::Taken) << "nothing there";
  ClaimResult first = mine->Claim("RUN.SEM", "mine\r\n", true);
  ASSERT_EQ(first.claim, platform::Claim::Taken);
  ASSERT_NE(first.held, nullptr);
  EXPECT_EQ(dir.Read("run.sem"), "mine\r\n");
  // A second handle plays the other program, which works only because a hold belongs to the opened
  // file and not to the process.
  const std::unique_ptr<Directory> theirs = OpenDirectory("");
  for (const bool create : {true, false}) {
    const ClaimResult second = theirs->Claim("RUN.SEM", "theirs", create);
    EXPECT_EQ(second.claim, platform::Claim::Live);
    EXPECT_EQ(second.held, nullptr);
  }
  EXPECT_EQ(dir.Read("run.sem"), "mine\r\n");
  first.held->Delete();
  EXPECT_FALSE(dir.Exists("run.sem"));
  // Checks the whole directory rather than one name, because a temporary file would have a name
  // the test does not know.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no temporary left";

  // Written without any lock, as a file looks once its holder has died. Even a claim with `create`
  // must leave its bytes alone.
  dir.Write("run.sem", "a killed run's");
  EXPECT_EQ(mine->Claim("RUN.SEM", "", true).claim, platform::Claim::Left);
  EXPECT_EQ(theirs->Claim("RUN.SEM", "", false).claim, platform::Claim::Left);
  EXPECT_EQ(dir.Read("run.sem"), "a killed run's");
}

// What stands in the semaphore's place, held by nobody, is told by what it
// is (the command that removes it depends on it), and left as it is.
TEST(ClaimTest, WhatNobodyHoldsIsToldByItsKind) {
  namespace fs = std::filesystem;
  const struct {
    const char* what;
    std::function<void(const std::string&)> make;
    platform::FileKind kind;
  } cases[] = {
      {"a file", [](const std::string& p) { fs::copy_file(fs::path(p).parent_path() / "x", p); },
       platform::FileKind::Plain},
      {"a read-only file",
       [](const std::string& p) {
         fs::copy_file(fs::path(p).parent_path() / "x", p);
         // Replaces the whole permission set, so the write bits go.
         fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       platform::FileKind::ReadOnly},
      {"a directory", [](const std::string& p) { fs::create_directory(p); },
       platform::FileKind::Directory},
  };
  for (const auto& c : cases) {
    // Each kind needs a fresh directory, since copy_file fails when its target already exists.
    testing::ScratchDir dir;
    dir.Write("x", "left behind");
    c.make(dir.File("run.sem"));
    for (const bool create : {true, false}) {
      const ClaimResult found = OpenDirectory("")->Claim("RUN.SEM", "mine", create);
      EXPECT_EQ(found.claim, platform::Claim::Left) << c.what;
      EXPECT_EQ(found.kind, c.kind) << c.what;
      EXPECT_EQ(found.held, nullptr) << c.what;
    }
    EXPECT_TRUE(fs::exists(dir.File("run.sem"))) << c.what;
    // Gives write permission back, because Windows refuses to delete a read-only file and the
    // scratch directory goes at the end of this pass.
    fs::permissions(dir.File("run.sem"), fs::perms::owner_all, fs::perm_options::add);
  }
}

}  // namespace
}  // namespace zephanor::dosfs
