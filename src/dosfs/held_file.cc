#include "dosfs/held_file.h"

#include <utility>
#include <vector>

#include "core/dos_error.h"

namespace zephanor::dosfs {

using core::DosError;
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
  std::unique_ptr<HostDirectory> dir_;  // its own handle: the file outlives the run's
  std::string name_;
  std::unique_ptr<HostFile> file_;
  std::unique_ptr<HostFile> named_;  // the lock taken through the name, where it needs one
};

}  // namespace

std::unique_ptr<platform::HeldFile> CreateHeld(HostDirectory& host, const std::string& name,
                                               const std::string& what, const std::string& bytes,
                                               const HostDirectory::FreshName& fresh) {
  if (host.HeldFromCreation()) return host.CreateHeld(name, bytes);
  Temporary temp = CreateTemporary(host, fresh);
  Cleanup cleanup(host);
  cleanup.Add(temp.name);
  try {
    temp.file->Write(bytes);
  } catch (const DosError& e) {
    throw DosError(e.code(), what, e.Cause());
  }
  // Where the file system has no locks, the file still works by its
  // existence; others then cannot tell and take it as a live run's.
  temp.file->TryLock(true);
  switch (host.LinkNew(temp.name, name)) {
    case HostDirectory::Link::Taken:
      return nullptr;
    case HostDirectory::Link::Moved:
      cleanup.Keep();
      break;
    case HostDirectory::Link::Linked:
      break;
  }
  std::unique_ptr<HostDirectory> dir;
  try {
    dir = host.Duplicate();
  } catch (const DosError&) {
    Cleanup named(host);
    named.Add(name);
    throw;
  }
  // Others test the lock through the name. Some file systems (FUSE: bindfs)
  // do not show there a lock taken on the file before it had the name: it is
  // taken through the name as well. Where the first lock is seen, this one
  // fails, and only the first is kept.
  std::unique_ptr<HostFile> named = OpenNamed(host, name);
  if (named && named->TryLock(true) != FileLock::Taken) named.reset();
  return std::make_unique<LinkedHeldFile>(std::move(dir), name, std::move(temp.file),
                                          std::move(named));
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
