// The files the run writes beside the mail trust no one: the journal a killed
// WriteTo run leaves is finished only for copies that are this run's and as
// written, a forged one deletes nothing and is told of once; nothing the run
// creates has set-ID, sticky or execute bits, as root and as another user.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace zephanor::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

std::string Message(int n) {
  std::string h(190, '\0');
  h.replace(0, 8, "John Doe");
  h.replace(36, 5, "Sysop");
  h.replace(72, 5, "Hello");
  h.replace(144, 19, "22 Dec 26  14:00:00");
  return h + "\x01MSGID: 1:234/56 1a2b3c4d\rREPLY-TO: jane@example.org\rMessage " +
         std::to_string(n) + ".\r" + std::string(1, '\0');
}

bool IsFormatted(const std::string& bytes) {
  return bytes.size() > 200 && bytes.compare(190, 10, "@QORMADDR ") == 0;
}

// The configuration, with WriteTo `writeTo` when not empty, and the folders.
void Configure(const Scratch& s, const std::string& writeTo) {
  std::vector<std::string> cfg = {"OUTBOUND NETMAIL", "CHECKFOR REPLY-TO:", "ORIGIN 2:250/1",
                                  "LOGLEVEL 1", "LOGFILEPATH ."};
  if (!writeTo.empty()) cfg.push_back("WRITETO " + writeTo);
  s.Write("QORM.CFG", CfgText(cfg));
  s.MakeDir("out");
  s.MakeDir("other");
}

// 1.msg to n.msg in NETMAIL.
void Messages(const Scratch& s, int n) {
  for (int i = 1; i <= n; ++i) s.Write("netmail/" + std::to_string(i) + ".msg", Message(i));
}

RunOptions Here() {
  RunOptions o;
  o.env["ZEPHANOR"] = ".";
  return o;
}

// A WriteTo run killed once its copies are in place, before it deletes the
// first incoming file (the first deletion in NETMAIL is its probe's).
void KilledBeforeDeleting(const Scratch& s) {
  RunOptions o = Here();
  o.env["LD_PRELOAD"] = std::string(ZEPHANOR_FAULT_SHIM) + ":" + FakeTimeLibrary();
  o.env["ZEPHANOR_FAULT_OP"] = "unlink";
  o.env["ZEPHANOR_FAULT_PATH"] = "netmail/";
  o.env["ZEPHANOR_FAULT_NTH"] = "2";
  o.env["ZEPHANOR_FAULT_KILL"] = "1";
  const RunResult killed = s.Run(o);
  ASSERT_EQ(killed.exitCode, 128 + 9) << killed.transcript << killed.errors;
  ASSERT_TRUE(s.Exists("netmail/.zephanor-journal"));
  ASSERT_EQ(s.List("out").size(), 3u);
  s.Remove("zephanor.sem");
}

// The name in OUT of the copy of n.msg.
std::string CopyOf(const Scratch& s, int n) {
  for (const std::string& name : s.List("out")) {
    if (s.Read("out/" + name).find("Message " + std::to_string(n) + ".") != std::string::npos) {
      return name;
    }
  }
  return "";
}

// What a forger reads with stat: the fields the journal keeps of a file.
std::string Identity(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "";
  const long long nanos =
      static_cast<long long>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " +
         std::to_string(st.st_size) + " " + std::to_string(nanos) + " " +
         std::to_string(st.st_uid) + " " + std::to_string(st.st_gid) + " " +
         std::to_string(st.st_mode & 07777);
}

std::string DirectoryIdentity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "";
  return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino);
}

// A line naming netmail/2.msg, with `copy` (a file of the scratch folder)
// as its copy, standing in `where` (by default its folder), a directory of
// identity `directory`. Its checksum is never looked at: the copy is
// somewhere else than this run's WriteTo directory.
std::string ForgedLine(const Scratch& s, const std::string& copy, const std::string& directory,
                       std::string where = "") {
  if (where.empty()) where = fs::path(s.File(copy)).parent_path().string();
  return "2.msg\t" + Identity(s.File("netmail/2.msg")) + "\t" + directory + "\t" + where + "\t" +
         fs::path(copy).filename().string() + "\t" + Identity(s.File(copy)) +
         "\t0000000000000000\n";
}

constexpr const char* kHeader = "zephanor journal 2\n";

std::string Journal(const Scratch& s) { return s.File("netmail/.zephanor-journal"); }

struct JournalCase {
  const char* name;
  bool linuxOnly;       // a killed run (a preloaded shim) or identities read with stat
  bool rootOnly;        // gives a file away
  std::string writeTo;  // of the next run
  std::function<void(const Scratch&)> make;
  std::vector<int> finished;  // incoming files the journal deletes
  // The lines not believed: incoming file, the reason as logged.
  std::vector<std::pair<int, std::string>> refused;
  std::string where;                // the other directory they name, when told in full
  std::vector<std::string> logged;  // more log texts
  std::vector<std::string> told;    // more standard-error texts
};

TEST(JournalTest, OnlyAJournalOfTheRunsOwnFinishesAndOnlyForItsCopiesAsWritten) {
  const bool root = ::geteuid() == 0;
  const JournalCase cases[] = {
      {"a killed run's journal, finished",
       true,
       false,
       "OUT",
       KilledBeforeDeleting,
       {1, 2, 3},
       {},
       "",
       {},
       {}},
      {"a killed run's journal, the next run in place",
       true,
       false,
       "",
       KilledBeforeDeleting,
       {},
       {{1, "no WriteTo in this run"},
        {2, "no WriteTo in this run"},
        {3, "no WriteTo in this run"}},
       "",
       {},
       {}},
      {"a killed run's journal, the next run with another WriteTo directory",
       true,
       false,
       "OTHER",
       KilledBeforeDeleting,
       {},
       {{1, "copy in another directory"},
        {2, "copy in another directory"},
        {3, "copy in another directory"}},
       "out",
       {},
       {}},
      {"a killed run's journal, a copy's bytes changed, its size and time kept",
       true,
       false,
       "OUT",
       [](const Scratch& s) {
         KilledBeforeDeleting(s);
         const std::string copy = s.File("out/" + CopyOf(s, 2));
         struct stat before {};
         ASSERT_EQ(::stat(copy.c_str(), &before), 0);
         std::string bytes = s.Read("out/" + CopyOf(s, 2));
         bytes[bytes.find("Message 2.")] = 'm';
         s.Write("out/" + CopyOf(s, 2), bytes);
         const timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
       },
       {1, 3},
       {{2, "copy's bytes differ"}},
       "",
       {},
       {}},
      {"a forged line naming 2.msg, any file as its copy, in place",
       true,
       false,
       "",
       [](const Scratch& s) {
         s.Write("notes.txt", "any file");
         s.Write("netmail/.zephanor-journal",
                 kHeader + ForgedLine(s, "notes.txt", DirectoryIdentity(s.path())));
       },
       {},
       {{2, "no WriteTo in this run"}},
       "",
       {},
       {}},
      {"a forged line naming 2.msg, any file as its copy, in WriteTo mode",
       true,
       false,
       "OUT",
       [](const Scratch& s) {
         s.Write("notes.txt", "any file");
         s.Write("netmail/.zephanor-journal",
                 kHeader + ForgedLine(s, "notes.txt", DirectoryIdentity(s.path())));
       },
       {},
       {{2, "copy in another directory"}},
       "",
       {},
       {}},
      {"a killed run's journal, given to another user",
       true,
       true,
       "OUT",
       [](const Scratch& s) {
         KilledBeforeDeleting(s);
         ASSERT_EQ(::chown(Journal(s).c_str(), 65534, 65534), 0);
       },
       {},
       {},
       "",
       {"Journal NOT trusted: not this user's own file, nothing in it done"},
       {": journal not trusted (not this user's own file); nothing in it done"}},
      {"2,000 lines naming spellings of other directories",
       true,
       false,
       "OUT",
       [](const Scratch& s) {
         s.Write("notes.txt", "any file");
         std::string journal = kHeader;
         for (int i = 1; i <= 2000; ++i) {
           journal +=
               ForgedLine(s, "notes.txt", "1 " + std::to_string(i),
                          s.File("other") + std::string(i % 64, '/') + std::string(i / 64, '.'));
         }
         s.Write("netmail/.zephanor-journal", journal);
       },
       {},
       {{2, "copy in another directory"}},
       "",
       {"Journal: 1990 more lines NOT trusted"},
       {": 1990 more journal lines not trusted; left as they are"}},
      {"a journal of another format",
       false,
       false,
       "OUT",
       [](const Scratch& s) {
         s.Write("netmail/.zephanor-journal", "zephanor journal 1\n2.msg\t1 2 3 4 5 6 7\n");
       },
       {},
       {},
       "",
       {"Journal NOT trusted: of an unknown format, nothing in it done"},
       {": journal not trusted (of an unknown format); nothing in it done"}},
  };
  for (const JournalCase& c : cases) {
    SCOPED_TRACE(c.name);
    if ((c.linuxOnly && UnderWine()) || (c.rootOnly && !root)) continue;
    Scratch s;
    Messages(s, 3);
    Configure(s, "OUT");
    c.make(s);
    if (HasFatalFailure()) return;
    Configure(s, c.writeTo);
    // The killed run's messages are still there, and as they were.
    for (int i = 1; i <= 3; ++i) {
      ASSERT_EQ(s.Read("netmail/" + std::to_string(i) + ".msg"), Message(i));
    }
    s.Remove("zephanor.log");

    const RunResult r = s.Run(Here());
    const std::string log = s.Read("zephanor.log");
    EXPECT_FALSE(s.Exists("netmail/.zephanor-journal"));
    for (int i = 1; i <= 3; ++i) {
      const std::string name = std::to_string(i) + ".msg";
      const bool finished = std::count(c.finished.begin(), c.finished.end(), i) > 0;
      EXPECT_EQ(log.find("Journal: {" + name + "} finished, its copy is (") != std::string::npos,
                finished)
          << name << "\n"
          << log;
      // A message the journal leaves is worked as any other.
      EXPECT_EQ(log.find("Formatted: {" + name + "}") != std::string::npos, !finished)
          << name << "\n"
          << log;
    }
    EXPECT_EQ(r.exitCode, c.finished.size() == 3 ? 0 : 1) << r.transcript << r.errors;
    std::vector<std::string> told;
    for (const auto& [n, why] : c.refused) {
      const std::string name = std::to_string(n) + ".msg";
      EXPECT_THAT(log, HasSubstr("Journal: {" + name + "} NOT trusted: " + why + "\r\n"));
      told.push_back(
          SysopPath(s.File("netmail/" + name)) + ": journal line not trusted (" + why +
          (c.where.empty() ? "" : ": " + SysopPath(s.File(c.where)) + "); left as it is"));
    }
    for (const std::string& text : c.logged) EXPECT_THAT(log, HasSubstr(text));
    for (const std::string& text : c.told) told.push_back(SysopPath(Journal(s)) + text);
    for (const std::string& text : told) EXPECT_THAT(r.errors, HasSubstr("zephanor: " + text));
    if (told.empty()) {
      EXPECT_EQ(r.errors, "");
    }
    // Told once: the next run has nothing to say of it.
    const RunResult again = s.Run(Here());
    EXPECT_EQ(again.errors, "");
    EXPECT_THAT(s.Read("zephanor.log").substr(log.size()), Not(HasSubstr("Journal")));
  }
}

// --- Modes -----------------------------------------------------------------------

constexpr mode_t kForbidden = S_ISUID | S_ISGID | S_ISVTX | 0111;

// Whether nobody can reach the folder: every folder on the way lets others in.
bool OthersMayEnter(fs::path dir) {
  for (; dir != dir.root_path(); dir = dir.parent_path()) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
  }
  return true;
}

// A killed run's files (the temporaries in place, the journal and the copies
// in WriteTo mode) and a whole run's, as root and as nobody.
TEST(ModeTest, NothingTheRunCreatesHasSetIdStickyOrExecuteBits) {
  if (UnderWine()) GTEST_SKIP() << "a Windows file has attributes, not Unix modes";
  const struct passwd* nobody = ::getpwnam("nobody");
  struct User {
    const char* name;
    int uid;
    int gid;
  };
  std::vector<User> users = {{"the tests' own user", -1, -1}};
  if (::geteuid() == 0 && nobody != nullptr) {
    users.push_back({"nobody", static_cast<int>(nobody->pw_uid), static_cast<int>(nobody->pw_gid)});
  }
  const mode_t modes[] = {06755, 04755, 02755, 01777};
  for (const User& user : users) {
    for (const bool writeTo : {false, true}) {
      SCOPED_TRACE(std::string(user.name) + (writeTo ? ", WriteTo" : ", in place"));
      Scratch s(Scratch::MemoryBase());
      if (user.uid >= 0) {
        for (const std::string& path : {s.path(), std::string(ZEPHANOR_BIN), FakeTimeLibrary(),
                                        std::string(ZEPHANOR_FAULT_SHIM)}) {
          if (!OthersMayEnter(fs::path(path).parent_path())) {
            GTEST_SKIP() << path << " is out of another user's reach";
          }
        }
      }
      Configure(s, writeTo ? "OUT" : "");
      Messages(s, 4);
      for (const std::string dir : {"", "netmail", "out"}) {
        fs::permissions(s.File(dir), fs::perms(0777));
      }
      for (int i = 1; i <= 4; ++i) {
        fs::permissions(s.File("netmail/" + std::to_string(i) + ".msg"), fs::perms(modes[i - 1]));
      }
      // A run that may not give a file to the message's owner and group
      // keeps the message from its own group.
      const mode_t groupBits = user.uid < 0 ? 0 : 070;
      const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        int formatted = 0;
        for (const std::string dir : {"netmail", "out", ""}) {
          for (const std::string& name : s.List(dir)) {
            const std::string path = dir.empty() ? name : dir + "/" + name;
            struct stat st {};
            ASSERT_EQ(::lstat(s.File(path).c_str(), &st), 0) << path;
            const std::string bytes = s.Read(path);
            // The test's own files: the configuration and messages not yet worked.
            if (!S_ISREG(st.st_mode) || name == "QORM.CFG" ||
                bytes == Message(bytes.find("Message ") == std::string::npos
                                     ? 0
                                     : bytes[bytes.find("Message ") + 8] - '0')) {
              continue;
            }
            EXPECT_EQ(st.st_mode & kForbidden, 0u) << path << " " << std::oct << st.st_mode;
            if (name == ".zephanor-journal") {
              EXPECT_EQ(st.st_mode & 07777, 0600u) << path;
            }
            if (!IsFormatted(bytes)) continue;
            ++formatted;
            const mode_t from = modes[bytes[bytes.find("Message ") + 8] - '1'];
            EXPECT_EQ(st.st_mode & 07777, from & 0666 & ~groupBits)
                << path << " " << std::oct << from;
          }
        }
        EXPECT_EQ(formatted, 4);
      };

      RunOptions o = Here();
      o.user = user.uid;
      o.group = user.gid;
      RunOptions killed = o;
      killed.env["LD_PRELOAD"] = std::string(ZEPHANOR_FAULT_SHIM) + ":" + FakeTimeLibrary();
      killed.env["ZEPHANOR_FAULT_KILL"] = "1";
      // In place before the first temporary takes its name; in WriteTo mode
      // before the first incoming file goes (the probe is deleted first).
      killed.env["ZEPHANOR_FAULT_OP"] = writeTo ? "unlink" : "rename";
      killed.env["ZEPHANOR_FAULT_PATH"] = writeTo ? "netmail/" : ".zephanor-";
      killed.env["ZEPHANOR_FAULT_NTH"] = writeTo ? "2" : "1";
      ASSERT_EQ(s.Run(killed).exitCode, 128 + 9);
      EXPECT_EQ(s.Exists("netmail/.zephanor-journal"), writeTo);
      check("killed");
      s.Remove("zephanor.sem");
      const RunResult r = s.Run(o);
      ASSERT_EQ(r.exitCode, writeTo ? 0 : 1) << r.transcript << r.errors;
      check("finished");
    }
  }
}

}  // namespace
}  // namespace zephanor::e2e
