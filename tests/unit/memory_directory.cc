/*
 * Keeps a directory in memory for tests, with planned failures and counts of syncs. A
 * MemoryDirectory hands its base class a MemoryHost, and both share one MemoryFiles, which owns
 * the entries, the dirty flags and the failures. Calls from the base class reach the entries
 * through MemoryHost, and reads and writes through the MemoryFile it opens. The test's own setters
 * change the same entries directly; PutFile and PutObject then call Rescan, since they add names
 * behind the base class.
 */
#include "memory_directory.h"

#include <algorithm>
#include <utility>

#include "core/dos_error.h"
#include "dosfs/directory_index.h"

namespace zephanor::dosfs {

using core::DosError;
namespace dos = core::dos;

// The state of one directory. Pointers and references to entries hold only until an entry is added
// or erased, as the vector may then move them.
class MemoryFiles {
 public:
  using Operation = MemoryDirectory::Operation;
  struct Entry {
    std::string name;
    platform::EntryKind kind = platform::EntryKind::Regular;
    std::string bytes;
    platform::FileIdentity identity;
    // Belongs to the entry, not the name: replacing the file by NewEntry clears it. The same holds
    // for foreign.
    bool lockedElsewhere = false;
    bool foreign = false;
  };

  explicit MemoryFiles(std::string where) : where_(std::move(where)) {}

  const std::string& Where() const { return where_; }
  std::string What(const std::string& name) const { return where_ + "/" + name; }
  // Each directory is a device of its own, so no two files share an identity.
  std::uint64_t Device() const { return reinterpret_cast<std::uintptr_t>(this); }

  Entry* Lookup(std::string_view name) {
    for (Entry& e : entries_) {
      if (e.name == name) return &e;
    }
    return nullptr;
  }
  Entry& Existing(const std::string& name) {
    Entry* e = Lookup(name);
    if (e == nullptr) throw DosError(dos::kFileNotFound, What(name));
    return *e;
  }
  // Erases any entry of that name first, so names stay unique and a replaced file gets a new
  // inode. Size and modification time keep their defaults until Changed is called.
  Entry& NewEntry(const std::string& name, platform::EntryKind kind) {
    Erase(name);
    entries_.push_back(Entry{name, kind, "", {}, false, false});
    Entry& e = entries_.back();
    e.identity.device = Device();
    e.identity.inode = nextInode_++;
    e.identity.mode = 0644;
    namesDirty_ = true;
    return e;
  }
  // Must follow each change of bytes, or the size goes stale. The clock moves one step per change,
  // so two writes are told apart even when the size is the same.
  void Changed(Entry& e) {
    e.identity.size = static_cast<std::int64_t>(e.bytes.size());
    e.identity.modified = ++clock_;
    filesDirty_ = true;
  }
  void Erase(const std::string& name) {
    if (std::erase_if(entries_, [&](const Entry& e) { return e.name == name; }) > 0) {
      namesDirty_ = true;
    }
  }
  void Renamed() { namesDirty_ = true; }

  void FailNext(Operation op, int code, int nth) { failures_.push_back(Failure{op, code, nth}); }
  // Counts down the planned failures of this operation until one reaches zero. With nth 3 two
  // calls pass and the third throws; with nth 0 it does not fire. A throw ends the loop, so two
  // failures planned with nth 1 hit two successive calls.
  void MaybeFail(Operation op) {
    for (auto it = failures_.begin(); it != failures_.end(); ++it) {
      if (it->op == op && --it->callsLeft == 0) {
        // Copied first, because the erase destroys the failure that holds it.
        const int code = it->code;
        failures_.erase(it);
        throw DosError(code, where_ + ": injected failure");
      }
    }
  }

  // Counts a sync only when something is pending, and settles names too: after a write, SyncFiles
  // and then SyncNames give one file sync and no name sync. An injected failure throws before the
  // flags are cleared, so the changes stay pending.
  bool SyncFiles() {
    MaybeFail(Operation::SyncFiles);
    if (filesDirty_ || namesDirty_) ++fileSyncs_;
    filesDirty_ = namesDirty_ = false;
    return true;
  }
  void SyncNames() {
    MaybeFail(Operation::SyncNames);
    if (namesDirty_) ++nameSyncs_;
    namesDirty_ = false;
  }

  std::vector<Entry>& entries() { return entries_; }
  bool heldElsewhere = false;
  int fileSyncs() const { return fileSyncs_; }
  int nameSyncs() const { return nameSyncs_; }

 private:
  struct Failure {
    Operation op;
    int code;
    // The call that brings this to zero is the one that fails.
    int callsLeft;
  };
  std::string where_;
  std::vector<Entry> entries_;
  std::uint64_t nextInode_ = 1;
  std::int64_t clock_ = 0;  // modification times
  bool filesDirty_ = false;
  bool namesDirty_ = false;
  int fileSyncs_ = 0;
  int nameSyncs_ = 0;
  std::vector<Failure> failures_;
};

namespace {

using Operation = MemoryDirectory::Operation;

// A file open in memory, by the name it had when opened.
class MemoryFile final : public platform::HostFile {
 public:
  MemoryFile(MemoryFiles& files, std::string name, bool opened)
      : files_(files), name_(std::move(name)) {
    // A file from Open remembers its identity at that moment; one from Create keeps a default
    // identity here.
    if (opened) opened_ = Entry().identity;
  }
  const platform::FileIdentity& Opened() const override { return opened_; }
  platform::FileIdentity Now() override { return Entry().identity; }
  std::size_t Read(char* into, std::size_t size) override {
    const std::size_t n = ReadAt(static_cast<std::int64_t>(position_), into, size);
    position_ += n;
    return n;
  }
  std::size_t ReadAt(std::int64_t offset, char* into, std::size_t size) override {
    const std::string& bytes = Entry().bytes;
    // An offset past the end is clamped and reads nothing. With 10 bytes, offset 8 and size 4 the
    // result is 2 bytes.
    const std::size_t at = std::min(static_cast<std::size_t>(offset), bytes.size());
    const std::size_t n = std::min(size, bytes.size() - at);
    std::copy_n(bytes.data() + at, n, into);
    return n;
  }
  // Appends at the end, whatever the read position. An empty write returns early, so it neither
  // moves the modification time nor marks the files dirty.
  void Write(std::string_view bytes) override {
    if (bytes.empty()) return;
    MemoryFiles::Entry& e = Entry();
    e.bytes += bytes;
    files_.Changed(e);
  }
  std::optional<std::string> LockedElsewhere() override {
    if (Entry().lockedElsewhere) return "in use";
    return std::nullopt;
  }
  platform::FileIdentity TakeOn(const platform::FileIdentity& like) override {
    platform::FileIdentity& id = Entry().identity;
    id.owner = like.owner;
    id.group = like.group;
    // Keeps only the read and write bits: 0755 becomes 0644.
    id.mode = like.mode & 0666;
    return id;
  }
  // Write has already put the bytes into the entry, so neither call has anything left to do.
  void Flush() override {}
  void Close() override {}

 private:
  // Looked up anew on each call, because a kept pointer could dangle. After a rename or removal
  // the old name throws kFileNotFound; if another file has taken the name, that one is used.
  MemoryFiles::Entry& Entry() { return files_.Existing(name_); }

  MemoryFiles& files_;
  std::string name_;
  platform::FileIdentity opened_;
  std::size_t position_ = 0;
};

// The host's side: exact names only, no case rules, no index.
class MemoryHost final : public platform::HostDirectory {
 public:
  explicit MemoryHost(std::shared_ptr<MemoryFiles> files) : files_(std::move(files)) {}

  const std::string& Path() const override { return files_->Where(); }
  // File inodes start at 1, so 0 cannot collide with a file in this directory.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> Itself() const override {
    return std::pair<std::uint64_t, std::uint64_t>(files_->Device(), 0);
  }
  void CheckWritable() const override {}
  platform::RunLock LockForRun() override {
    return files_->heldElsewhere ? platform::RunLock::Held : platform::RunLock::Taken;
  }
  // Walks the live vector, so take must not add or remove entries.
  std::optional<DosError> List(const TakeEntry& take) override {
    for (const MemoryFiles::Entry& e : files_->entries()) take(e.name, e.kind);
    return std::nullopt;
  }
  std::optional<platform::HostEntry> Probe(const std::string& name) const override {
    if (const MemoryFiles::Entry* e = files_->Lookup(name))
      return platform::HostEntry{e->name, e->kind};
    return std::nullopt;
  }
  std::optional<platform::FileIdentity> Identity(const std::string& name) override {
    if (const MemoryFiles::Entry* e = files_->Lookup(name)) return e->identity;
    return std::nullopt;
  }
  // Directories, links, other objects and files marked by SetForeign all give nothing, whereas
  // Identity answers for any entry.
  std::optional<platform::FileIdentity> OwnFile(const std::string& name) override {
    const MemoryFiles::Entry* e = files_->Lookup(name);
    if (e == nullptr || e->kind != platform::EntryKind::Regular || e->foreign) return std::nullopt;
    return e->identity;
  }

  std::unique_ptr<platform::HostFile> Open(const std::string& name, Use use,
                                           platform::EntryKind& found) override {
    MemoryFiles::Entry* e = files_->Lookup(name);
    if (e == nullptr && use == Use::Append)
      e = &files_->NewEntry(name, platform::EntryKind::Regular);
    // The links here lead nowhere: followed, nothing is found.
    if (e == nullptr || (e->kind == platform::EntryKind::Link && use == Use::Read)) {
      throw DosError(dos::kFileNotFound, files_->What(name));
    }
    // Anything but a regular file yields null rather than an exception, and found tells the caller
    // which kind was met.
    found = e->kind;
    if (found != platform::EntryKind::Regular) return nullptr;
    return std::make_unique<MemoryFile>(*files_, name, true);
  }
  std::unique_ptr<platform::HostFile> Create(const std::string& name, bool,
                                             const platform::FileIdentity*) override {
    // Temporary names are left out, so they do not use up the count of a planned CreateNew
    // failure.
    if (!IsTemporaryName(name)) files_->MaybeFail(Operation::CreateNew);
    if (files_->Lookup(name) != nullptr) return nullptr;
    files_->NewEntry(name, platform::EntryKind::Regular);
    return std::make_unique<MemoryFile>(*files_, name, false);
  }
  void Remove(const std::string& name) override {
    files_->MaybeFail(Operation::Delete);
    const MemoryFiles::Entry& e = files_->Existing(name);
    if (e.kind == platform::EntryKind::Dir)
      throw DosError(dos::kPathFileAccess, files_->What(name));
    files_->Erase(name);
  }
  // Unlike Remove, it reports a missing name or a directory as false and passes no injection
  // point.
  bool RemoveLeftover(const std::string& name) override {
    const MemoryFiles::Entry* e = files_->Lookup(name);
    if (e == nullptr || e->kind == platform::EntryKind::Dir) return false;
    files_->Erase(name);
    return true;
  }
  bool MakeDirectory(const std::string& name) override {
    if (files_->Lookup(name) != nullptr) return false;
    files_->NewEntry(name, platform::EntryKind::Dir);
    return true;
  }
  // The target must exist. It takes over the source's bytes, identity and flags: inode 5 renamed
  // over inode 2 leaves the target name with inode 5. Both lookups come before any change, so a
  // missing name leaves everything as it was.
  void RenameOver(const std::string& from, const std::string& to) override {
    files_->MaybeFail(Operation::ReplaceWith);
    MemoryFiles::Entry moved = files_->Existing(from);
    MemoryFiles::Entry& target = files_->Existing(to);
    moved.name = to;
    target = std::move(moved);
    files_->Erase(from);
    files_->Renamed();
  }
  // A taken target gives false, a missing source throws. The entry keeps its inode and its place
  // in the list.
  bool RenameNew(const std::string& from, const std::string& to) override {
    files_->MaybeFail(Operation::PlaceAs);
    if (files_->Lookup(to) != nullptr) return false;
    files_->Existing(from).name = to;
    files_->Renamed();
    return true;
  }
  bool SyncFileSystem() override { return files_->SyncFiles(); }
  // Does nothing and is not counted; fileSyncs rises only through SyncFileSystem.
  void SyncFile(const std::string&) override {}
  void SyncNames() override { files_->SyncNames(); }

  // No file is held by a process in memory: the semaphore is tested on the
  // real directories.
  bool HeldFromCreation() const override { return true; }
  std::unique_ptr<platform::HeldFile> CreateHeld(const std::string& name,
                                                 const std::string&) override {
    throw DosError(dos::kPathFileAccess, files_->What(name) + ": no locks here");
  }
  // CreateHeld always throws here, so this and HolderOf end in its kPathFileAccess and return no
  // answer.
  bool NameTaken(const std::string& name) override { return CreateHeld(name, "") != nullptr; }
  std::optional<Holder> HolderOf(const std::string& name) override {
    CreateHeld(name, "");
    return std::nullopt;
  }

 private:
  std::shared_ptr<MemoryFiles> files_;
};

}  // namespace

MemoryDirectory::MemoryDirectory(std::string where)
    : MemoryDirectory(std::make_shared<MemoryFiles>(std::move(where))) {}

// The base class needs the host before files_ is initialised, so the shared pointer comes in as a
// parameter: copied for the host first, then moved into the member.
MemoryDirectory::MemoryDirectory(std::shared_ptr<MemoryFiles> files)
    : Directory(std::make_unique<MemoryHost>(files), platform::SyncMethod::FileSystem),
      files_(std::move(files)) {}

// Leaves files and names dirty, so the next sync is counted even if the code under test has
// written nothing.
void MemoryDirectory::PutFile(const std::string& hostName, std::string_view bytes) {
  MemoryFiles::Entry& e = files_->NewEntry(hostName, platform::EntryKind::Regular);
  e.bytes = std::string(bytes);
  files_->Changed(e);
  Rescan();
}

void MemoryDirectory::PutObject(const std::string& hostName, Object object) {
  files_->NewEntry(hostName, object == Object::Directory ? platform::EntryKind::Dir
                             : object == Object::Link    ? platform::EntryKind::Link
                                                         : platform::EntryKind::Other);
  Rescan();
}

// An unknown name is ignored without a word, so the file must be put in place first; SetForeign
// behaves the same.
void MemoryDirectory::SetLockedElsewhere(const std::string& hostName, bool locked) {
  if (MemoryFiles::Entry* e = files_->Lookup(hostName)) e->lockedElsewhere = locked;
}

void MemoryDirectory::SetForeign(const std::string& hostName) {
  if (MemoryFiles::Entry* e = files_->Lookup(hostName)) e->foreign = true;
}

void MemoryDirectory::SetHeldElsewhere(bool held) { files_->heldElsewhere = held; }

void MemoryDirectory::FailNext(Operation op, int code, int nth) { files_->FailNext(op, code, nth); }

// An empty regular file gives an empty string; a missing name, directory or link gives nothing.
// The name must match in case.
std::optional<std::string> MemoryDirectory::FileBytes(std::string_view hostName) const {
  const MemoryFiles::Entry* e = files_->Lookup(hostName);
  if (e == nullptr || e->kind != platform::EntryKind::Regular) return std::nullopt;
  return e->bytes;
}

// Lists entries of every kind, directories and links included, in stored order rather than sorted.
std::vector<std::string> MemoryDirectory::HostNames() const {
  std::vector<std::string> names;
  for (const MemoryFiles::Entry& e : files_->entries()) names.push_back(e.name);
  return names;
}

int MemoryDirectory::fileSyncs() const { return files_->fileSyncs(); }
int MemoryDirectory::nameSyncs() const { return files_->nameSyncs(); }

}  // namespace zephanor::dosfs
