/*
 * Tests that CommitBatch leaves each message either as it was or formatted, and never loses or
 * doubles one. Messages are read for their bytes and identity, queued with Replace (in place) or
 * WriteTo (a copy in another directory, after which the incoming file goes), and then committed
 * together. The first tests run on real files under both sync methods, the next ones kill a child
 * process at a chosen step and recover with FinishJournal, and the last ones inject failures into
 * a MemoryDirectory. Recovery goes by the journal that a WriteTo commit keeps in the netmail
 * directory while it runs.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/dos_error.h"
#include "memory_directory.h"
#include "store/commit_batch.h"
#include "test_support.h"

namespace zephanor::store {

using core::DosError;
namespace dos = core::dos;
using dosfs::MemoryDirectory;
using dosfs::MessageFile;
using dosfs::OpenDirectory;
using platform::SyncMethod;
namespace {

namespace fs = std::filesystem;

// The suffix is ten characters long. KilledCommitTest cuts off exactly that many to get the
// original text back, so the two must change together.
std::string Formatted(const std::string& original) { return original + " formatted"; }

// Directory iteration has no fixed order, hence the sort. Names with a leading dot are listed too,
// so a temporary or a journal left behind makes a comparison or a count fail.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> Contents(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

// A placement that did not occur has no entry at all, so comparing with a one-entry map also
// proves that there was no other outcome.
std::map<Placement, int> Count(const std::vector<Outcome>& outcomes) {
  std::map<Placement, int> count;
  for (const Outcome& o : outcomes) ++count[o.placement];
  return count;
}

class CommitBatchTest : public ::testing::TestWithParam<SyncMethod> {
 protected:
  void Messages(const std::string& dir, int count) {
    for (int i = 1; i <= count; ++i) {
      scratch.Write(dir + "/" + std::to_string(i) + ".msg", "message " + std::to_string(i));
    }
  }
  testing::ScratchDir scratch;
};

// In place and in WriteTo mode alike: a 0600 message stays private.
TEST_P(CommitBatchTest, EveryMessageKeepsItsOwnerGroupAndModeInPlaceAndInWriteTo) {
  // Only root may give files to other users; without it the test checks just the modes.
  const bool root = ::geteuid() == 0;
  const mode_t modes[] = {0640, 0644, 0600};
  for (bool writeTo : {false, true}) {
    SCOPED_TRACE(writeTo ? "WriteTo" : "in place");
    // Both rounds share one scratch directory, so the first round's files must go before the
    // second writes its own.
    fs::remove_all(scratch.File("net"));
    fs::remove_all(scratch.File("out"));
    fs::create_directory(scratch.File("out"));
    Messages("net", 3);
    for (int i = 1; i <= 3; ++i) {
      const std::string path = scratch.File("net/" + std::to_string(i) + ".msg");
      ::chmod(path.c_str(), modes[i - 1]);
      if (root) {
        // Each message gets its own owner and group, 1001 and 2001 for the first, so that
        // attributes swapped between messages would show.
        ASSERT_EQ(::chown(path.c_str(), 1000 + i, 2000 + i), 0);
      }
    }
    auto net = OpenDirectory("NET", GetParam());
    auto out = OpenDirectory("OUT", GetParam());
    CommitBatch batch;
    for (const std::string& name : net->List("*.MSG")) {
      const MessageFile m = net->ReadMessage(name);
      if (writeTo) {
        batch.WriteTo(*out, name, *net, name, m.identity, Formatted(m.bytes));
      } else {
        batch.Replace(*net, name, m.identity, Formatted(m.bytes));
      }
    }
    EXPECT_EQ(batch.Pending(), 3u);
    const std::vector<Outcome> outcomes = batch.Commit();
    ASSERT_EQ(outcomes.size(), 3u);
    for (const Outcome& o : outcomes) EXPECT_EQ(o.placement, Placement::Placed) << o.id;
    EXPECT_EQ(batch.Pending(), 0u);

    const std::string dir = writeTo ? "out" : "net";
    EXPECT_EQ(Entries(scratch.File(dir)), (std::vector<std::string>{"1.msg", "2.msg", "3.msg"}));
    if (writeTo) {
      // In WriteTo mode a placed copy means that the incoming file is gone. Entries would also
      // show a journal left in this directory.
      EXPECT_TRUE(Entries(scratch.File("net")).empty());
    }
    for (int i = 1; i <= 3; ++i) {
      const std::string name = dir + "/" + std::to_string(i) + ".msg";
      EXPECT_EQ(scratch.Read(name), Formatted("message " + std::to_string(i)));
      struct stat st {};
      ASSERT_EQ(::stat(scratch.File(name).c_str(), &st), 0);
      // The mask drops the file type bits from st_mode and keeps the permissions with the set-id
      // and sticky bits, so any extra bit fails the test as well.
      EXPECT_EQ(st.st_mode & 07777, modes[i - 1]) << i;
      if (root) {
        EXPECT_EQ(st.st_uid, static_cast<uid_t>(1000 + i));
        EXPECT_EQ(st.st_gid, static_cast<gid_t>(2000 + i));
      }
    }
  }
}

TEST_P(CommitBatchTest, AMessageChangedOrGoneSinceItWasReadIsLeftForTheNextRun) {
  Messages("net", 3);
  auto net = OpenDirectory("NET", GetParam());
  CommitBatch batch;
  std::map<std::size_t, std::string> nameOf;
  for (const char* name : {"1.msg", "2.msg", "3.msg"}) {
    const MessageFile m = net->ReadMessage(name);
    // Outcomes carry just the id that Replace returned, so the map leads back from it to the file
    // name.
    nameOf[batch.Replace(*net, name, m.identity, Formatted(m.bytes))] = name;
  }
  // Both changes come after Replace has taken the messages, so it is Commit that has to compare
  // the files with the identity read earlier. The longer 2.msg must keep its new text, and 3.msg
  // must not come back.
  std::ofstream(scratch.File("net/2.msg"), std::ios::app) << " and more";
  fs::remove(scratch.File("net/3.msg"));

  for (const Outcome& o : batch.Commit()) {
    EXPECT_EQ(o.placement, nameOf[o.id] == "1.msg" ? Placement::Placed : Placement::Changed)
        << nameOf[o.id];
  }
  EXPECT_EQ(Contents(scratch.File("net")),
            (std::map<std::string, std::string>{{"1.msg", Formatted("message 1")},
                                                {"2.msg", "message 2 and more"}}));
}

TEST_P(CommitBatchTest, WriteToTakesFreeNumbersOnlyAndDeletesTheIncomingFiles) {
  Messages("net", 4);
  // Three ways for a number to be in use. This one differs from the copy's name on disk, 2.msg,
  // just in case, so a file system that tells case apart would let both exist.
  scratch.Write("out/2.MSG", "older");
  // A directory takes the number as much as a file does.
  fs::create_directory(scratch.File("out/3.msg"));
  // The link's target does not exist, so a check that follows links would take the name for free.
  fs::create_symlink("nowhere", scratch.File("out/4.msg"));
  auto net = OpenDirectory("NET", GetParam());
  auto out = OpenDirectory("OUT", GetParam());
  CommitBatch batch;
  std::map<std::size_t, std::string> nameOf;
  for (int i = 1; i <= 4; ++i) {
    const std::string name = std::to_string(i) + ".msg";
    const MessageFile m = net->ReadMessage(name);
    nameOf[batch.WriteTo(*out, std::to_string(i) + ".MSG", *net, name, m.identity,
                         Formatted(m.bytes))] = name;
  }
  // Message 4 now has two obstacles, its own change and the link at its number. The outcome has to
  // be Changed, since a new number would not help it.
  std::ofstream(scratch.File("net/4.msg"), std::ios::app) << " changed";

  std::vector<std::size_t> taken;
  for (const Outcome& o : batch.Commit()) {
    const std::string& name = nameOf[o.id];
    if (name == "1.msg") {
      EXPECT_EQ(o.placement, Placement::Placed);
    }
    if (name == "2.msg" || name == "3.msg") {
      EXPECT_EQ(o.placement, Placement::NumberTaken) << name;
      taken.push_back(o.id);
    }
    if (name == "4.msg") {
      EXPECT_EQ(o.placement, Placement::Changed);
    }
  }
  ASSERT_EQ(taken.size(), 2u);
  // Messages whose number was taken stay in the batch under their ids and can be renamed and
  // committed again. The placed one and the changed one have left it, so the second Commit reports
  // two outcomes.
  EXPECT_EQ(batch.Pending(), 2u);
  int next = 5;
  for (std::size_t id : taken) batch.Rename(id, std::to_string(next++) + ".MSG");
  EXPECT_EQ(Count(batch.Commit()), (std::map<Placement, int>{{Placement::Placed, 2}}));

  EXPECT_EQ(Contents(scratch.File("net")),
            (std::map<std::string, std::string>{{"4.msg", "message 4 changed"}}));
  EXPECT_EQ(Entries(scratch.File("out")),
            (std::vector<std::string>{"1.msg", "2.MSG", "3.msg", "4.msg", "5.msg", "6.msg"}));
  EXPECT_EQ(scratch.Read("out/1.msg"), Formatted("message 1"));
  EXPECT_EQ(scratch.Read("out/2.MSG"), "older");
  // Which of the two gets number 5 depends on the order of the outcomes, so the texts are compared
  // as a set.
  std::set<std::string> moved = {scratch.Read("out/5.msg"), scratch.Read("out/6.msg")};
  EXPECT_EQ(moved, (std::set<std::string>{Formatted("message 2"), Formatted("message 3")}));
}

TEST_P(CommitBatchTest, ABatchDroppedBeforeItsCommitLeavesNothingBehind) {
  Messages("net", 2);
  fs::create_directory(scratch.File("out"));
  {
    auto net = OpenDirectory("NET", GetParam());
    auto out = OpenDirectory("OUT", GetParam());
    CommitBatch batch;
    const MessageFile one = net->ReadMessage("1.msg");
    batch.Replace(*net, "1.msg", one.identity, "x");
    const MessageFile two = net->ReadMessage("2.msg");
    const std::size_t id = batch.WriteTo(*out, "7.MSG", *net, "2.msg", two.identity, "y");
    // The checks that follow run while the batch still exists, so Drop itself has to leave "out"
    // empty. What Replace may have put into "net" has until the end of the block, when the batch
    // is destroyed before the directories it refers to.
    batch.Drop(id);
    EXPECT_EQ(batch.Pending(), 1u);
    EXPECT_TRUE(Entries(scratch.File("out")).empty());
  }
  EXPECT_EQ(Contents(scratch.File("net")),
            (std::map<std::string, std::string>{{"1.msg", "message 1"}, {"2.msg", "message 2"}}));
  EXPECT_TRUE(Entries(scratch.File("out")).empty());
}

INSTANTIATE_TEST_SUITE_P(Methods, CommitBatchTest,
                         ::testing::Values(SyncMethod::FileSystem, SyncMethod::EachFile),
                         [](const auto& info) {
                           // GoogleTest takes just letters, digits and underscores in these names.
                           return info.param == SyncMethod::FileSystem ? "FileSystem" : "EachFile";
                         });

// --- Killed at every step -----------------------------------------------------

constexpr int kMessages = 3;
// An exit status carries 0 to 255. This value has to stay clear of 1 for a failure and of the step
// codes, which start at 10.
constexpr int kCompleted = 100;

// In a child process: reads and commits every message, and dies at the
// `stopAt`-th step (counting from 1). Exits with 10 + the step it died at,
// kCompleted when the commit ended first, 1 on a failure.
[[noreturn]] void CommitAndDie(bool writeTo, int stopAt, const std::string& outDir) {
  // Stays 1 when anything throws. Both ways out use _exit, so the child never returns into the
  // parent's test run.
  int code = 1;
  try {
    auto net = OpenDirectory("NET");
    auto out = OpenDirectory(outDir);
    CommitBatch batch;
    int steps = 0;
    batch.SetStepHook([&](CommitStep step) {
      // _exit runs no destructors, so temporaries and the journal stay on disk as a killed process
      // would leave them. What was already written stays visible to the parent, so this stands for
      // a killed process and not for a power cut.
      if (++steps == stopAt) ::_exit(10 + static_cast<int>(step));
    });
    // Copies are numbered in the order List returns the names, so copy 1 need not belong to 1.msg.
    int number = 0;
    for (const std::string& name : net->List("*.MSG")) {
      const MessageFile m = net->ReadMessage(name);
      if (writeTo) {
        batch.WriteTo(*out, std::to_string(++number) + ".MSG", *net, name, m.identity,
                      Formatted(m.bytes));
      } else {
        batch.Replace(*net, name, m.identity, Formatted(m.bytes));
      }
    }
    batch.Commit();
    code = kCompleted;
  } catch (...) {
  }
  ::_exit(code);
}

int RunChild(bool writeTo, int stopAt, const std::string& outDir = "OUT") {
  const pid_t child = ::fork();
  if (child == 0) CommitAndDie(writeTo, stopAt, outDir);
  int status = 0;
  // A child ended by a signal has no exit status; -1 matches neither kCompleted nor a step code,
  // so the callers' checks fail.
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class KilledCommitTest : public ::testing::TestWithParam<bool> {};

TEST_P(KilledCommitTest, EveryMessageIsThereExactlyOnceAfterTheNextStart) {
  const bool writeTo = GetParam();
  std::set<int> stepsSeen;
  // Each round starts afresh and dies one step later than the last, until the commit ends before
  // the step is reached. The bound of 50 keeps a child that never completes from looping forever.
  for (int stopAt = 1;; ++stopAt) {
    ASSERT_LT(stopAt, 50) << "the commit never completed";
    testing::ScratchDir scratch;
    std::set<std::string> originals;
    for (int i = 1; i <= kMessages; ++i) {
      const std::string text = "message " + std::to_string(i);
      scratch.Write("net/" + std::to_string(i) + ".msg", text);
      originals.insert(text);
    }
    fs::create_directory(scratch.File("out"));

    const int exit = RunChild(writeTo, stopAt);
    ASSERT_TRUE(exit == kCompleted || exit >= 10) << "child ended " << exit;
    if (exit != kCompleted) stepsSeen.insert(exit - 10);

    // The next run's start.
    auto net = OpenDirectory("NET");
    auto out = OpenDirectory("OUT");
    // The order of a real start: the journal first, then the temporaries. Without FinishJournal, a
    // message whose copy was placed but whose incoming file was not yet deleted would be found
    // twice, once in each directory.
    FinishJournal(*net, out.get());
    net->RemoveTemporaries();
    out->RemoveTemporaries();

    // A multiset, because a message present twice has to show up as two entries; a set would hide
    // it.
    std::multiset<std::string> found;  // each message as it was or formatted
    int formattedCount = 0;
    for (const auto& dir : {"net", "out"}) {
      for (const auto& [name, bytes] : Contents(scratch.File(dir))) {
        EXPECT_NE(name[0], '.') << "left behind: " << dir << "/" << name;
        // For "message 1 formatted", 19 characters, the last ten are the suffix and "message 1"
        // goes into found. An unformatted text goes in whole, so both forms compare with the same
        // originals.
        const bool formatted = bytes.size() > 10 && bytes.substr(bytes.size() - 10) == " formatted";
        formattedCount += formatted;
        found.insert(formatted ? bytes.substr(0, bytes.size() - 10) : bytes);
      }
    }
    EXPECT_EQ(found, std::multiset<std::string>(originals.begin(), originals.end()))
        << "stopped at step " << stopAt;
    // The commit ran to its end, so now all messages must be formatted, and the directory that
    // should have been emptied, or never written to, has to be empty.
    if (exit == kCompleted) {
      EXPECT_EQ(formattedCount, kMessages);
      EXPECT_EQ(Entries(scratch.File(writeTo ? "net" : "out")).size(), 0u);
      break;
    }
  }
  // Guards the loop itself: if a step stopped calling the hook, the rounds above would still pass
  // without ever dying there. The journal and the deletions belong to WriteTo mode alone.
  std::set<int> expected = {static_cast<int>(CommitStep::FilesSynced),
                            static_cast<int>(CommitStep::Placed),
                            static_cast<int>(CommitStep::NamesSynced)};
  if (writeTo) {
    for (CommitStep s : {CommitStep::JournalWritten, CommitStep::IncomingDeleted,
                         CommitStep::DeletionsSynced, CommitStep::JournalRemoved}) {
      expected.insert(static_cast<int>(s));
    }
  }
  EXPECT_EQ(stepsSeen, expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, KilledCommitTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WriteTo" : "InPlace"; });

// A journal is finished only for incoming files that are still as copied and
// whose copy is still in place in this run's WriteTo directory.
TEST(JournalTest, RecoveryDeletesOnlyIncomingFilesWhoseCopyIsInPlace) {
  testing::ScratchDir scratch;
  for (int i = 1; i <= 3; ++i) {
    scratch.Write("net/" + std::to_string(i) + ".msg", "message " + std::to_string(i));
  }
  fs::create_directory(scratch.File("out"));
  // Killed once the copies were in place, before any incoming file went.
  ASSERT_EQ(RunChild(true, 1 + 1 + 3 + 1), 10 + static_cast<int>(CommitStep::NamesSynced));
  // The sum above counts the hook's calls: files synced, journal written, three placements, names
  // synced. The child thus dies at the sixth step, with all copies in place and all incoming files
  // still there.
  ASSERT_TRUE(scratch.Exists("net/.zephanor-journal"));

  std::map<std::string, std::string> copyOf;  // incoming text -> copy name
  // Finds a copy by its text, since its number depends on the order in which the child listed the
  // messages.
  for (const auto& [name, bytes] : Contents(scratch.File("out"))) copyOf[bytes] = name;
  // Message 2 now has no copy and message 3 is no longer the text that was copied. Deleting either
  // incoming file would lose something, so message 1 is the one that may go.
  fs::remove(scratch.File("out/" + copyOf[Formatted("message 2")]));
  std::ofstream(scratch.File("net/3.msg"), std::ios::app) << " changed";

  auto net = OpenDirectory("NET");
  auto out = OpenDirectory("OUT");
  const JournalReport report = FinishJournal(*net, out.get());
  ASSERT_EQ(report.finished.size(), 1u);
  EXPECT_EQ(report.finished[0].incoming, "1.msg");
  EXPECT_EQ(report.finished[0].copy, copyOf[Formatted("message 1")]);
  // A missing copy or a changed incoming file is a normal case and not a matter of distrust, so it
  // is not listed as refused.
  EXPECT_TRUE(report.refused.empty());
  EXPECT_EQ(
      Contents(scratch.File("net")),
      (std::map<std::string, std::string>{{"2.msg", "message 2"}, {"3.msg", "message 3 changed"}}));
  // The first call used up the journal, so a second finds nothing to do.
  EXPECT_TRUE(FinishJournal(*net, out.get()).empty());
}

// The journal names the copies' directory and files with "%" and control
// bytes escaped: a "%41" in a name is read back as written, not as "A".
TEST(JournalTest, RecoveryFindsCopiesUnderNamesThatNeedEscaping) {
  testing::ScratchDir scratch;
  for (int i = 1; i <= 3; ++i) {
    scratch.Write("net/" + std::to_string(i) + ".msg", "message " + std::to_string(i));
  }
  fs::create_directory(scratch.File("o%41t"));
  // The name "%41" would decode to. It exists so that a journal read back wrongly would lead to a
  // real directory, one that holds no copies.
  fs::create_directory(scratch.File("oAt"));
  ASSERT_EQ(RunChild(true, 1 + 1 + 3 + 1, "O%41T"), 10 + static_cast<int>(CommitStep::NamesSynced));
  ASSERT_EQ(Contents(scratch.File("o%41t")).size(), 3u);

  auto net = OpenDirectory("NET");
  auto out = OpenDirectory("O%41T");
  EXPECT_EQ(FinishJournal(*net, out.get()).finished.size(), 3u);
  EXPECT_EQ(Entries(scratch.File("net")).size(), 0u);
}

// A true journal left by a killed run is believed only with this run's
// WriteTo directory and only for copies whose bytes are still those written;
// what it does not believe it names, and deletes nothing for.
TEST(JournalTest, RecoveryBelievesOnlyThisRunsWriteToDirectoryAndCopiesAsWritten) {
  struct Case {
    const char* what;
    const char* writeTo;  // this run's, "" for none
    bool tamper;          // a copy's bytes changed, its identity kept
    std::size_t finished;
    // Where all three lines are finished, nothing is refused and the loop over the refusals does
    // not run, so the {} in those rows is never compared.
    Distrust why;  // of each line refused
  } cases[] = {
      {"this run's WriteTo directory", "OUT", false, 3, {}},
      {"the same directory by another name", "SAME", false, 3, {}},
      {"no WriteTo directory", "", false, 0, Distrust::NoWriteTo},
      {"another WriteTo directory", "OTHER", false, 0, Distrust::OtherDirectory},
      {"a copy's bytes changed", "OUT", true, 2, Distrust::CopyDiffers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchDir scratch;
    for (int i = 1; i <= 3; ++i) {
      scratch.Write("net/" + std::to_string(i) + ".msg", "message " + std::to_string(i));
    }
    fs::create_directory(scratch.File("out"));
    fs::create_directory(scratch.File("other"));
    // A second path to the same directory. It must be recognised as the one in the journal
    // although the names differ, so comparing paths would not do.
    fs::create_directory_symlink("out", scratch.File("same"));
    ASSERT_EQ(RunChild(true, 1 + 1 + 3 + 1), 10 + static_cast<int>(CommitStep::NamesSynced));
    if (c.tamper) {
      // Same size and times: only the bytes tell.
      const std::string copy = scratch.File("out/1.msg");
      struct stat before {};
      ASSERT_EQ(::stat(copy.c_str(), &before), 0);
      std::string bytes = scratch.Read("out/1.msg");
      // Flips the lowest bit of the first letter, m to l, which changes the text but not its
      // length.
      bytes[0] ^= 1;
      scratch.Write("out/1.msg", bytes);
      const timespec times[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
    }

    auto net = OpenDirectory("NET");
    std::unique_ptr<dosfs::Directory> to;
    // Without a directory the pointer stays null, and FinishJournal takes that as a run that has
    // no WriteTo directory.
    if (*c.writeTo != '\0') to = OpenDirectory(c.writeTo);
    const JournalReport report = FinishJournal(*net, to.get());
    EXPECT_EQ(report.finished.size(), c.finished);
    EXPECT_EQ(report.refused.size(), 3 - c.finished);
    for (const auto& r : report.refused) {
      EXPECT_EQ(r.why, c.why) << r.incoming;
      // The place is named just when the copies lie in another directory.
      EXPECT_EQ(r.where.empty(), c.why != Distrust::OtherDirectory) << r.where;
    }
    // Each refused message keeps its incoming file. Entries counts dot files too, so the number
    // also shows that the journal itself is gone. The copies stay in all cases, even the altered
    // one.
    EXPECT_EQ(Entries(scratch.File("net")).size(), 3 - c.finished);
    EXPECT_EQ(Entries(scratch.File("out")).size(), 3u);
  }
}

// A journal counts only as the run's own file: one another user could have
// written (theirs, open to others' writes, or a second name of a file) is
// not believed at all, and cleared away.
TEST(JournalTest, AJournalAnotherUserCouldHaveWrittenIsNotBelieved) {
  struct Case {
    const char* what;
    std::function<void(const std::string& journal)> make;
  };
  std::vector<Case> cases = {
      {"writable by the group", [](const std::string& j) { ::chmod(j.c_str(), 0620); }},
      {"writable by all", [](const std::string& j) { ::chmod(j.c_str(), 0602); }},
      {"a second name",
       [](const std::string& j) {
         // Puts the link beside "net", not in it, so the file count at the end of the test stays
         // true. The journal's own link count is what gives it away.
         fs::create_hard_link(j, fs::path(j).parent_path().parent_path() / "link");
       }},
  };
  // Only root can give a file away.
  if (::geteuid() == 0) {
    // ASSERT_EQ leaves just this lambda when it fails; the test itself goes on.
    cases.push_back({"another user's",
                     [](const std::string& j) { ASSERT_EQ(::chown(j.c_str(), 65534, 65534), 0); }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchDir scratch;
    for (int i = 1; i <= 3; ++i) {
      scratch.Write("net/" + std::to_string(i) + ".msg", "message " + std::to_string(i));
    }
    fs::create_directory(scratch.File("out"));
    ASSERT_EQ(RunChild(true, 1 + 1 + 3 + 1), 10 + static_cast<int>(CommitStep::NamesSynced));
    c.make(scratch.File("net/.zephanor-journal"));

    auto net = OpenDirectory("NET");
    auto out = OpenDirectory("OUT");
    const JournalReport report = FinishJournal(*net, out.get());
    EXPECT_EQ(report.journal, Distrust::NotOwn);
    EXPECT_TRUE(report.finished.empty());
    // The three incoming files and no fourth entry: nothing was deleted on the journal's word, and
    // the journal was removed.
    EXPECT_EQ(Entries(scratch.File("net")).size(), 3u);
  }
}

// A journal in the commit's way (put there since the start) is finished
// like one found at the start, and what it held is handed to the caller.
TEST(JournalTest, AJournalInTheWayOfACommitIsFinishedAndReported) {
  MemoryDirectory net("/net"), out("/out");
  net.PutFile("1.msg", "m1");
  // A header and no lines, so there is nothing to finish. SetForeign then makes the file count as
  // not the run's own.
  net.PutFile(std::string(kJournalName), std::string(kJournalHeader) + "\n");
  net.SetForeign(std::string(kJournalName));
  CommitBatch batch;
  const MessageFile m = net.ReadMessage("1.msg");
  batch.WriteTo(out, "1.MSG", net, "1.msg", m.identity, Formatted(m.bytes));
  EXPECT_EQ(Count(batch.Commit()), (std::map<Placement, int>{{Placement::Placed, 1}}));
  const std::vector<JournalReport> reports = batch.TakeJournalReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].journal, Distrust::NotOwn);
  // Taking the reports hands them over once and leaves the batch with none.
  EXPECT_TRUE(batch.TakeJournalReports().empty());
  EXPECT_EQ(out.FileBytes("1.msg"), Formatted("m1"));
  // Neither the incoming file nor any journal remains, the foreign one or the commit's own.
  EXPECT_EQ(net.HostNames(), std::vector<std::string>());
}

// --- Failures at each step ------------------------------------------------------

using Operation = MemoryDirectory::Operation;

// One injected failure and what must come of it. The nth call of op in the chosen directory fails
// with code; thrown says whether Commit passes that on as a DosError or notes it for the one
// message and carries on.
struct FailureCase {
  const char* what;
  bool writeTo;
  bool inNetmail;  // the failure hits the netmail directory, else WriteTo
  Operation op;
  int nth;
  int code;
  bool thrown;  // a failure of the disk, not of one message
  int placed;   // messages done
};

// With the second PlaceAs failing, a disk error stops the commit after one message, while
// kPathFileAccess costs just that message and the third is still placed. Once all copies are in
// place, a disk error still counts three as placed, because the journal lets the next start delete
// the incoming files. An incoming file that cannot be deleted for its own reasons leaves two
// placed: that message counts as failed and its copy is taken back.
constexpr FailureCase kFailures[] = {
    {"flushing the temporaries", true, false, Operation::SyncFiles, 1, dos::kIoError, true, 0},
    {"writing the journal", true, true, Operation::CreateNew, 1, dos::kDiskFull, true, 0},
    {"flushing the journal", true, true, Operation::SyncFiles, 1, dos::kIoError, true, 0},
    {"placing a copy: disk", true, false, Operation::PlaceAs, 2, dos::kIoError, true, 1},
    {"placing a copy: its own", true, false, Operation::PlaceAs, 2, dos::kPathFileAccess, false, 2},
    {"flushing the copies' names", true, false, Operation::SyncNames, 1, dos::kIoError, true, 3},
    {"deleting an incoming file: disk", true, true, Operation::Delete, 2, dos::kIoError, true, 3},
    {"deleting an incoming file: its own", true, true, Operation::Delete, 2, dos::kPathFileAccess,
     false, 2},
    {"flushing the deletions", true, true, Operation::SyncNames, 1, dos::kIoError, true, 3},
    {"flushing in place", false, true, Operation::SyncFiles, 1, dos::kDiskFull, true, 0},
    {"replacing: disk", false, true, Operation::ReplaceWith, 2, dos::kPermissionDenied, true, 1},
    {"replacing: its own", false, true, Operation::ReplaceWith, 2, dos::kPathFileAccess, false, 2},
    {"flushing the names in place", false, true, Operation::SyncNames, 1, dos::kIoError, true, 3},
};

// GoogleTest finds this by the argument's type and prints the case's description instead of its
// raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }

class CommitFailureTest : public ::testing::TestWithParam<FailureCase> {};

// Whatever fails, each message is afterwards either as it was or done (once
// the next start has finished the journal), and the outcome says which.
TEST_P(CommitFailureTest, EveryMessageEndsAsItWasOrDoneAsReported) {
  const FailureCase& c = GetParam();
  MemoryDirectory net("/net"), out("/out");
  for (int i = 1; i <= 3; ++i) net.PutFile(std::to_string(i) + ".msg", "m" + std::to_string(i));
  CommitBatch batch;
  std::map<std::size_t, std::string> nameOf;
  for (const std::string& name : net.List("*.MSG")) {
    const MessageFile m = net.ReadMessage(name);
    const std::size_t id =
        c.writeTo ? batch.WriteTo(out, "N" + name, net, name, m.identity, Formatted(m.bytes))
                  : batch.Replace(net, name, m.identity, Formatted(m.bytes));
    nameOf[id] = name;
  }
  (c.inNetmail ? net : out).FailNext(c.op, c.code, c.nth);
  // The failure is set after the batch is filled, so it strikes within Commit and not while
  // messages are read or queued.
  int thrown = 0;
  try {
    batch.Commit();
  } catch (const DosError& e) {
    thrown = e.code();
  }
  EXPECT_EQ(thrown, c.thrown ? c.code : 0);
  // The outcomes can be read from the batch even when Commit threw and returned nothing, and they
  // cover all three messages.
  ASSERT_EQ(batch.outcomes().size(), 3u);
  int placed = 0;
  for (const Outcome& o : batch.outcomes()) placed += o.placement == Placement::Placed;
  EXPECT_EQ(placed, c.placed);

  // Needed where the commit broke off after the copies were placed: those messages count as
  // Placed, but their incoming files go only now.
  FinishJournal(net, &out);  // the next start
  net.RemoveTemporaries();
  out.RemoveTemporaries();
  for (const Outcome& o : batch.outcomes()) {
    const std::string& name = nameOf[o.id];
    // Takes the digit from the name, "1.msg" to "m1", which works for up to nine messages.
    const std::string original = "m" + name.substr(0, 1);
    const auto incoming = net.FileBytes(name);
    // The copy was asked for as "N1.msg" and is stored in lower case, as "n1.msg".
    const auto copy = out.FileBytes("n" + name);
    if (o.placement == Placement::Placed) {
      EXPECT_EQ(c.writeTo ? copy : incoming, Formatted(original)) << name;
      if (c.writeTo) {
        EXPECT_EQ(incoming, std::nullopt) << name;
      }
    } else {
      EXPECT_EQ(o.placement, Placement::Failed) << name;
      // Messages the commit never got to carry the same code as the one that failed.
      EXPECT_EQ(o.code, c.code) << name;
      EXPECT_EQ(incoming, original) << name;
      // A failed message must not leave a copy behind, or it would exist twice.
      EXPECT_EQ(copy, std::nullopt) << name;
    }
  }
  // Temporaries and the journal have names that start with a dot, so none may be left in either
  // directory.
  for (const std::string& name : net.HostNames()) EXPECT_NE(name[0], '.') << name;
  for (const std::string& name : out.HostNames()) EXPECT_NE(name[0], '.') << name;
}

INSTANTIATE_TEST_SUITE_P(Steps, CommitFailureTest, ::testing::ValuesIn(kFailures));

}  // namespace
}  // namespace zephanor::store
