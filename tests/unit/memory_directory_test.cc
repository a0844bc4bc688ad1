/*
 * Runs one set of assertions on names, listings, errors and batch commits against a directory on
 * the disk and one in memory, so that a difference between the two shows as a failing case. A test
 * parameter picks the place; the test first fills it, then opens it and works through the
 * Directory interface alone. The last tests use the memory directory directly, since they read its
 * flush counts and set locks held elsewhere.
 */
#include "memory_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/dos_error.h"
#include "store/commit_batch.h"
#include "test_host.h"
#include "test_support.h"

namespace zephanor::dosfs {

namespace dos = core::dos;
using store::CommitBatch;
using store::Outcome;
using store::Placement;
namespace {

namespace fs = std::filesystem;
using testing::DosCodeOf;
using testing::Sorted;
using Object = MemoryDirectory::Object;

// The same directory made on the disk or in memory, so that one test shows
// that the host directory in memory keeps the rules of the real host under
// the same DOS view.
class Place {
 public:
  virtual ~Place() = default;
  virtual void File(const std::string& name, const std::string& bytes) = 0;
  virtual void Put(const std::string& name, Object object) = 0;
  // The directory, once everything is put in place.
  virtual Directory& Open() = 0;
};

// The files go into "d" below the scratch directory, while Open() asks for "D": the relative name
// depends on scratch_ having made its directory the current one, and on the DOS view ignoring
// case.
class DiskPlace : public Place {
 public:
  void File(const std::string& name, const std::string& bytes) override {
    scratch_.Write("d/" + name, bytes);
  }
  void Put(const std::string& name, Object object) override {
    fs::create_directories(scratch_.File("d"));
    const std::string path = scratch_.File("d/" + name);
    if (object == Object::Directory) fs::create_directory(path);
    // The target does not exist, so reading through the link fails with file not found, not with
    // the path error that the directory and the FIFO give.
    if (object == Object::Link) fs::create_symlink("nowhere", path);
    if (object == Object::Fifo) testing::MakeFifo(path);
  }
  Directory& Open() override {
    fs::create_directories(scratch_.File("d"));
    dir_ = OpenDirectory("D");
    return *dir_;
  }

 private:
  // Declared before dir_ so that it is destroyed after it: the open directory goes away before its
  // files are removed.
  testing::ScratchDir scratch_;
  std::unique_ptr<Directory> dir_;
};

class MemoryPlace : public Place {
 public:
  void File(const std::string& name, const std::string& bytes) override {
    dir_.PutFile(name, bytes);
  }
  void Put(const std::string& name, Object object) override { dir_.PutObject(name, object); }
  Directory& Open() override { return dir_; }

 private:
  MemoryDirectory dir_;
};

class SameRulesTest : public ::testing::TestWithParam<bool> {
 protected:
  SameRulesTest() {
    if (GetParam()) {
      place = std::make_unique<MemoryPlace>();
    } else {
      place = std::make_unique<DiskPlace>();
    }
  }
  std::unique_ptr<Place> place;
};

TEST_P(SameRulesTest, NamesListingAndErrors) {
  // An empty path makes nothing and only asks whether the host has FIFOs; the memory run needs
  // none and is not skipped.
  if (!GetParam() && !testing::MakeFifo("")) {
    GTEST_SKIP() << "FIFOs and the links std::filesystem makes are Unix objects (under wine "
                    "a link shows as its target): DirectoryWin32Test has the Windows ones";
  }
  place->File("5.msg", "five");
  place->File("AB.MSG", "upper");
  place->File(".hidden.msg", "h");
  place->File("a\\b.msg", "x");
  place->File("note.txt", "n");
  place->Put("dir.msg", Object::Directory);
  place->Put("link.msg", Object::Link);
  place->Put("fifo.msg", Object::Fifo);
  Directory& d = place->Open();

  // The hidden file, the name with a backslash, the other extension and the three objects that are
  // not regular files stay out of the listing.
  EXPECT_EQ(Sorted(d.List("*.MSG")), (std::vector<std::string>{"5.msg", "AB.MSG"}));
  EXPECT_EQ(d.Find("ab.msg"), "AB.MSG");
  EXPECT_EQ(d.ReadMessage("5.MSG").bytes, "five");
  EXPECT_FALSE(d.CreateNew("ab.Msg", "no"));
  EXPECT_TRUE(d.CreateNew("NEW.MSG", "new"));
  EXPECT_EQ(d.Find("new.msg"), "new.msg");
  d.Append("AB.MSG", "+");
  EXPECT_EQ(d.Read("ab.msg"), "upper+");
  // Asking for the append length of an absent file gives 0 and leaves the file in existence, under
  // a lower-case name.
  EXPECT_EQ(d.AppendLength("LOG"), 0);
  EXPECT_EQ(d.Find("log"), "log");
  const platform::FileIdentity before = *d.Identity("5.msg");
  d.Append("5.msg", "!");
  EXPECT_NE(d.Identity("5.msg"), before);

  EXPECT_EQ(DosCodeOf([&] { d.ReadMessage("DIR.MSG"); }), dos::kPathFileAccess);
  EXPECT_EQ(DosCodeOf([&] { d.ReadMessage("FIFO.MSG"); }), dos::kPathFileAccess);
  EXPECT_EQ(DosCodeOf([&] { d.ReadMessage("LINK.MSG"); }), dos::kFileNotFound);
  // The append above made the file five bytes long, over the limit of 2.
  EXPECT_EQ(DosCodeOf([&] { d.ReadMessage("5.msg", 2); }), dos::kOutOfMemory);
  EXPECT_EQ(DosCodeOf([&] { d.Delete("NONE"); }), dos::kFileNotFound);
  EXPECT_EQ(DosCodeOf([&] { d.MakeDirectory("DIR.MSG"); }), dos::kPathFileAccess);
  EXPECT_EQ(DosCodeOf([&] { d.Read("a\\b.msg"); }), dos::kBadFileName);
  d.Delete("5.MSG");
  EXPECT_EQ(d.Find("5.msg"), std::nullopt);
}

TEST_P(SameRulesTest, ABatchCommitsInPlaceAndToNewNames) {
  place->File("1.msg", "one");
  place->File("2.msg", "two");
  place->File("3.MSG", "taken");
  Directory& d = place->Open();
  CommitBatch batch;
  const MessageFile one = d.ReadMessage("1.msg");
  const MessageFile two = d.ReadMessage("2.msg");
  batch.Replace(d, "1.msg", one.identity, "ONE");
  // 3.MSG on the host already holds this name, so the first commit places only 1.msg. The returned
  // number lets the refused entry be renamed and tried again.
  const std::size_t copy = batch.WriteTo(d, "3.msg", d, "2.msg", two.identity, "TWO");
  const std::vector<Outcome> first = batch.Commit();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].placement, Placement::Placed);
  EXPECT_EQ(first[1].placement, Placement::NumberTaken);
  batch.Rename(copy, "4.MSG");
  // Only the entry left over is committed this time, hence one outcome; 2.msg then disappears
  // because its replacement text is now in 4.msg.
  ASSERT_EQ(batch.Commit().size(), 1u);
  EXPECT_EQ(batch.outcomes()[0].placement, Placement::Placed);
  EXPECT_EQ(Sorted(d.List("*")), (std::vector<std::string>{"1.msg", "3.MSG", "4.msg"}));
  EXPECT_EQ(d.Read("1.msg"), "ONE");
  EXPECT_EQ(d.Read("4.msg"), "TWO");
  EXPECT_EQ(d.Find(".zephanor-journal"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Both, SameRulesTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Memory" : "Disk"; });

// Durability costs a fixed number of flushes per batch, not one per message.
TEST(MemoryDirectoryTest, ABatchFlushesEachDirectoryOnceWhateverItsSize) {
  MemoryDirectory net("/net"), out("/out");
  for (int i = 1; i <= 50; ++i) net.PutFile(std::to_string(i) + ".msg", "m");
  CommitBatch inPlace;
  for (const std::string& name : net.List("*.MSG")) {
    inPlace.Replace(net, name, net.ReadMessage(name).identity, "formatted");
  }
  // The counters keep running from one batch to the next, so the assertions compare against these
  // values.
  const int filesBefore = net.fileSyncs(), namesBefore = net.nameSyncs();
  inPlace.Commit();
  EXPECT_EQ(net.fileSyncs() - filesBefore, 1);
  EXPECT_EQ(net.nameSyncs() - namesBefore, 1);

  CommitBatch writeTo;
  int number = 0;
  for (const std::string& name : net.List("*.MSG")) {
    writeTo.WriteTo(out, std::to_string(++number) + ".MSG", net, name,
                    net.ReadMessage(name).identity, "copy");
  }
  writeTo.Commit();
  EXPECT_EQ(out.List("*.MSG").size(), 50u);
  // HostNames() lists hidden entries too, so this also shows that no journal or temporary file is
  // left behind.
  EXPECT_TRUE(net.HostNames().empty());
  EXPECT_EQ(out.fileSyncs(), 1);
  EXPECT_EQ(out.nameSyncs(), 1);
  // The journal and the deletions: one flush each.
  EXPECT_EQ(net.fileSyncs() - filesBefore, 2);
  // Still measured from the first baseline: 1 flush by the in-place batch plus 1 by this one makes
  // 2.
  EXPECT_EQ(net.nameSyncs() - namesBefore, 2);
}

TEST(MemoryDirectoryTest, AMessageLockedElsewhereAndARunHeldElsewhere) {
  MemoryDirectory net;
  net.PutFile("1.msg", "x");
  net.SetLockedElsewhere("1.msg", true);
  EXPECT_EQ(DosCodeOf([&] { net.ReadMessage("1.MSG"); }), dos::kPermissionDenied);
  net.SetHeldElsewhere(true);
  EXPECT_EQ(net.LockForRun(), platform::RunLock::Held);
}

}  // namespace
}  // namespace zephanor::dosfs
