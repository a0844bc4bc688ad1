#include "dosfs/held_file.h"

#include <utility>
#include <vector>

#include "core/dos_error.h"

namespace zephanor::dosfs {

using core::DosError;
using platform::FileKind;
using platform::FileLock;
using platform::HostDirectory;
using platform::HostFile;

namespace {

// A file of the semaphore's own under a fresh hidden name.
struct Temporary {
  std::string name;
  std::unique_ptr<HostFile> file;
};

Temporary CreateTemporary(HostDirectory& host, const HostDirectory::FreshName& fresh) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    Temporary temp{fresh(), nullptr};
    try {
      temp.file = host.Create(temp.name, false, nullptr);
    } catch (const DosError& e) {
      throw DosError(e.code(), host.Path(), e.Cause());
    }
    if (temp.file) return temp;
  }
  throw DosError(core::dos::kTooManyFiles, host.Path() + ": no free temporary name");
}

// Removes the names when it goes, whatever became of them.
class Cleanup {
 public:
  explicit Cleanup(HostDirectory& host) : host_(host) {}
  ~Cleanup() {
    for (const std::string& name : names_) {
      try {
        host_.Remove(name);
      } catch (const DosError&) {
        // Gone already, or another name of a file that has its own.
      }
    }
  }
  Cleanup(const Cleanup&) = delete;
  Cleanup& operator=(const Cleanup&) = delete;
  void Add(const std::string& name) { names_.push_back(name); }
  void Keep() { names_.clear(); }

 private:
  HostDirectory& host_;
  std::vector<std::string> names_;
};

// Where its name is opened again, the lock that name shows; nothing when it
// cannot be opened.
std::unique_ptr<HostFile> OpenNamed(HostDirectory& host, const std::string& name) {
  platform::EntryKind found{};
  try {
    return host.Open(name, HostDirectory::Use::Inspect, found);
  } catch (const DosError&) {
    return nullptr;
  }
}

class LinkedHeldFile final : public platform::HeldFile {
 public:
  LinkedHeldFile(std::unique_ptr<HostDirectory> dir, std::string name,
                 std::unique_ptr<HostFile> file, std::unique_ptr<HostFile> named)
      : dir_(std::move(dir)),
        name_(std::move(name)),
        file_(std::move(file)),
        named_(std::move(named)) {}
  void Delete() override {
    // Removed while still locked, so nobody finds it unheld in between.
    const std::unique_ptr<HostFile> held = std::move(file_);
    const std::unique_ptr<HostFile> named = std::move(named_);
    dir_->Remove(name_);
  }

 private:
  std::unique_ptr<HostDirectory> dir_;  // its own handle: it outlives the run's
  std::string name_;
  std::unique_ptr<HostFile> file_;
  std::unique_ptr<HostFile> named_;  // the lock taken through the name, where it needs one
};

bool SameFile(const platform::FileIdentity& a, const platform::FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode;
}

}  // namespace

std::unique_ptr<platform::HeldFile> CreateHeld(HostDirectory& host, const std::string& name,
                                               const std::string& what, const std::string& bytes,
                                               const HostDirectory::FreshName& fresh) {
  if (host.HeldFromCreation()) return host.CreateHeld(name, bytes);
  // The held file's own handle of the directory, which it outlives, and the
  // files opened through it with it.
  std::unique_ptr<HostDirectory> dir = host.Duplicate();
  Temporary temp = CreateTemporary(*dir, fresh);
  Cleanup cleanup(*dir);
  cleanup.Add(temp.name);
  try {
    temp.file->Write(bytes);
  } catch (const DosError& e) {
    throw DosError(e.code(), what, e.Cause());
  }
  // Where the file system has no locks, the file still works by its
  // existence; others then cannot tell and take it as a live run's.
  temp.file->TryLock(true);
  switch (dir->LinkNew(temp.name, name)) {
    case HostDirectory::Link::Taken:
      return nullptr;
    case HostDirectory::Link::Moved:
      cleanup.Keep();
      break;
    case HostDirectory::Link::Linked:
      break;
  }
  // Others test the lock through the name. Some file systems (FUSE: bindfs)
  // do not show there a lock taken on the file before it had the name: it is
  // taken through the name as well. Where the first lock is seen, this one
  // fails, and only the first is kept.
  std::unique_ptr<HostFile> named = OpenNamed(*dir, name);
  if (named && named->TryLock(true) != FileLock::Taken) named.reset();
  return std::make_unique<LinkedHeldFile>(std::move(dir), name, std::move(temp.file),
                                          std::move(named));
}

std::optional<HostDirectory::Holder> HolderOf(HostDirectory& host, const std::string& name) {
  if (host.HeldFromCreation()) return host.HolderOf(name);
  using platform::Claim;
  using Holder = HostDirectory::Holder;
  // Looked at before it is opened: nothing but a plain file is a run's
  // semaphore, and no FIFO or device is opened to find that out.
  std::optional<HostDirectory::Found> seen;
  try {
    seen = host.Removal(name);
  } catch (const DosError&) {
    return Holder{Claim::Unknown, FileKind::Plain};
  }
  if (!seen) return std::nullopt;
  const FileKind kind = seen->kind;
  if (kind != FileKind::Plain && kind != FileKind::ReadOnly) return Holder{Claim::Left, kind};
  std::unique_ptr<HostFile> file;
  try {
    platform::EntryKind found{};
    file = host.Open(name, HostDirectory::Use::Inspect, found);
  } catch (const DosError& e) {
    // Gone meanwhile: looked at again. A file this user may not open may
    // well be a live run's.
    if (e.code() == core::dos::kFileNotFound) return std::nullopt;
    return Holder{Claim::Unknown, kind};
  }
  // Replaced meanwhile (by a link too): looked at again.
  if (!file || !SameFile(file->Opened(), seen->identity)) return std::nullopt;
  // A shared lock: it fails while the holder lives and never stands in
  // the way of anyone. A file system without locks cannot tell.
  switch (file->TryLock(false)) {
    case FileLock::Held:
      return Holder{Claim::Live, kind};
    case FileLock::None:
      return Holder{Claim::Unknown, kind};
    case FileLock::Taken:
      break;
  }
  std::optional<platform::FileIdentity> now;
  try {
    now = host.Identity(name);
  } catch (const DosError&) {
    return std::nullopt;
  }
  if (!now || !SameFile(*now, file->Opened())) return std::nullopt;
  return Holder{Claim::Left, kind};
}

bool LockShownThroughLink(HostDirectory& host, const HostDirectory::FreshName& fresh) {
  if (host.HeldFromCreation()) return true;
  // The semaphore's own flow on two files of our own: one locked, then
  // linked under a second name, and the lock tried through that name.
  try {
    Temporary first = CreateTemporary(host, fresh);
    Cleanup cleanup(host);
    cleanup.Add(first.name);
    if (first.file->TryLock(true) != FileLock::Taken) return false;
    std::string second;
    for (int attempt = 0; attempt < 100 && second.empty(); ++attempt) {
      const std::string name = fresh();
      if (host.LinkNew(first.name, name) != HostDirectory::Link::Taken) second = name;
    }
    if (second.empty()) return true;
    cleanup.Add(second);
    const std::unique_ptr<HostFile> named = OpenNamed(host, second);
    return named && named->TryLock(false) == FileLock::Held;
  } catch (const DosError&) {
    // No file can be made here to find it out: the lock's test stands.
    return true;
  }
}

}  // namespace zephanor::dosfs
