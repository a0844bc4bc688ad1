// A directory handle on a POSIX system: an open directory descriptor, every
// file operation relative to it by exact host name (openat, renameat,
// linkat, unlinkat, fstatat); the names, the index and the flows are the
// portable DirectoryBase's.

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "core/dos_error.h"
#include "platform/directory_base.h"
#include "platform/dosfs.h"
#include "platform/host.h"
#include "platform/posix/host.h"

namespace zephanor::platform {

using core::DosError;
namespace dos = core::dos;

namespace {

using posix::Access;
using posix::Fail;
using posix::FailErrno;
using posix::Fd;
using posix::FlockNow;

// Where flock() cannot lock a directory (some network file systems), a
// hidden file in it is locked instead.
constexpr const char* kLockFileName = ".zephanor-lock";

// A lock test that fails only when another holder conflicts.
bool LockConflict(int err) { return err == EWOULDBLOCK || err == EAGAIN || err == EACCES; }

int SetLock(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
  // Locks of the open file, not of the process: a second handle of this
  // process conflicts too, and closing some other descriptor keeps it.
  const int cmd = F_OFD_SETLK;
#else
  const int cmd = F_SETLK;
#endif
  int rc;
  do {
    rc = ::fcntl(fd, cmd, &fl);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

DirectoryIndex::Kind KindOf(mode_t mode) {
  using Kind = DirectoryIndex::Kind;
  if (S_ISREG(mode)) return Kind::Regular;
  if (S_ISDIR(mode)) return Kind::Dir;
  if (S_ISLNK(mode)) return Kind::Link;
  return Kind::Other;
}

class PosixDirectory final : public DirectoryBase {
 public:
  PosixDirectory(std::string where, Fd fd, SyncMethod method)
      : DirectoryBase(std::move(where), '/', method), fd_(std::move(fd)) {
    // A file made here is ours and of our group when the directory is of
    // our group too, whether new files take the directory's group or ours.
    struct stat st {};
    if (::fstat(fd_.get(), &st) == 0 && st.st_gid == ::getegid()) {
      newOwner_ = {::geteuid(), st.st_gid};
    }
    Rescan();
  }

  std::optional<std::pair<std::uint64_t, std::uint64_t>> Itself() const override {
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) return std::nullopt;
    return std::pair<std::uint64_t, std::uint64_t>(st.st_dev, st.st_ino);
  }

  void CheckWritable() const override {
    if (::faccessat(fd_.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) FailErrno(Where());
  }

  RunLock LockForRun() override;
  void SyncNames() override { posix::SyncOrFail(fd_.get(), Where()); }

 protected:
  std::optional<DosError> ListInto(DirectoryIndex& index) override;

  std::optional<Kind> Probe(const std::string& host) const override {
    struct stat st {};
    if (::fstatat(fd_.get(), host.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return KindOf(st.st_mode);
    if (errno == ENOENT) return std::nullopt;
    return Kind::Other;
  }

  void OpenToRead(const std::string& host,
                  const std::function<void(const ReadSome&, std::int64_t)>& use) override {
    struct stat st {};
    Fd file = posix::OpenRegular(fd_.get(), host, O_RDONLY, Access::Read, What(host), &st);
    use(posix::ReaderOf(file.get(), What(host)), st.st_size);
  }

  MessageFile ReadMessageFile(const std::string& host, std::size_t limit) override;
  bool WriteNewFile(const std::string& host, std::string_view bytes, const FileIdentity* like,
                    FileIdentity* identity, bool own) override;

  std::int64_t AppendTo(const std::string& host, std::string_view bytes, bool wantLength) override {
    struct stat st {};
    Fd file = posix::OpenRegular(fd_.get(), host, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW,
                                 Access::Write, What(host), &st);
    Add(host, Kind::Regular);
    posix::WriteAll(file.get(), bytes, What(host));
    if (wantLength && ::fstat(file.get(), &st) != 0) FailErrno(What(host));
    file.Close(What(host));
    return static_cast<std::int64_t>(st.st_size);
  }

  std::optional<char> LastByteOf(const std::string& host) override {
    struct stat st {};
    Fd file =
        posix::OpenRegular(fd_.get(), host, O_RDONLY | O_NOFOLLOW, Access::Read, What(host), &st);
    char last = 0;
    if (st.st_size > 0 && ::pread(file.get(), &last, 1, st.st_size - 1) == 1) return last;
    return std::nullopt;
  }

  std::optional<FileIdentity> IdentityOf(const std::string& host) override {
    // By the call family the identity of a message read comes from, so that
    // the two compare (see StatOpen).
    struct stat st {};
    if (!posix::StatEntry(fd_.get(), host, st)) {
      if (errno == ENOENT) return std::nullopt;
      FailErrno(What(host));
    }
    return posix::IdentityOf(st);
  }

  std::optional<FileIdentity> OwnFileOf(const std::string& host) override {
    struct stat st {};
    if (!posix::StatEntry(fd_.get(), host, st)) {
      if (errno == ENOENT) return std::nullopt;
      FailErrno(What(host));
    }
    // A second name would let whoever made it change what it names.
    const bool own = S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                     (st.st_uid == ::geteuid() || st.st_uid == 0) &&
                     (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    if (!own) return std::nullopt;
    return posix::IdentityOf(st);
  }

  void RemoveFile(const std::string& host) override {
    if (::unlinkat(fd_.get(), host.c_str(), 0) != 0) FailErrno(What(host));
  }

  bool RemoveLeftover(const std::string& host) override {
    if (::unlinkat(fd_.get(), host.c_str(), 0) == 0) return true;
    if (errno != ENOENT && errno != EACCES && errno != EPERM && errno != EISDIR) {
      FailErrno(What(host));
    }
    return false;
  }

  bool MakeSubdirectory(const std::string& host) override {
    if (::mkdirat(fd_.get(), host.c_str(), 0777) == 0) return true;
    if (errno == EEXIST) return false;
    FailErrno(What(host));
  }

  void RenameOver(const std::string& from, const std::string& to) override {
    if (::renameat(fd_.get(), from.c_str(), fd_.get(), to.c_str()) != 0) FailErrno(What(to));
  }

  bool RenameNew(const std::string& from, const std::string& to) override {
    if (posix::RenameNoReplace(fd_.get(), from, to)) return true;
    if (errno == EEXIST) return false;
    FailErrno(What(to));
  }

  void FlushFiles(const std::vector<std::string>& hosts) override;

  std::unique_ptr<HeldFile> CreateHeld(const std::string& host, const std::string& bytes) override;

  bool NameTaken(const std::string& host) override {
    struct stat st {};
    if (::fstatat(fd_.get(), host.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
    if (errno != ENOENT) FailErrno(What(host));
    return false;
  }

  std::optional<Holder> HolderOf(const std::string& host) override;
  bool LockShownThroughLink() override;

 private:
  // Creates a new hidden file for the semaphore's flow, open for reading
  // and writing; returns its name.
  std::string CreateSemTemporary(Fd& file);
  // Gives the file `temp` the name `host` too, never replacing anything
  // (moved there where the file system has no hard links: `moved` tells);
  // 0 or the errno of the failure (EEXIST: the name is taken).
  int LinkNew(const std::string& temp, const std::string& host, bool& moved) const;
  // What the entry is, for the command that removes it.
  FileKind RemovalKind(const std::string& host, const struct stat& st) const;

  // Gives a new file the owner, group and mode of `like` where they differ
  // from `st`, its status now, which gets the new mode; true when the owner
  // or group changed (then `st` is out of date).
  bool TakeOn(int fd, const FileIdentity& like, struct stat& st, const std::string& what) const;

  // The permission bits a copy standing for `like` is created with.
  unsigned CopyMode(const FileIdentity& like) const {
    const bool born =
        newOwner_ && like.owner == newOwner_->first && like.group == newOwner_->second;
    return born ? (like.mode & kMessageBits) : 0600;
  }

  // A message needs only to be read and written: set-ID, sticky and execute
  // bits of the file it stands for are never carried onto a file of the run.
  static constexpr mode_t kMessageBits = 0666;

  Fd fd_;
  // The owner and group every file made here gets, when certain.
  std::optional<std::pair<uid_t, gid_t>> newOwner_;
  Fd lockFile_;
  bool locked_ = false;
};

std::optional<DosError> PosixDirectory::ListInto(DirectoryIndex& index) {
  const int dup = ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
  if (dup < 0) FailErrno(Where());
  DIR* d = ::fdopendir(dup);
  if (d == nullptr) {
    ::close(dup);
    FailErrno(Where());
  }
  struct Closer {
    DIR* d;
    ~Closer() { ::closedir(d); }
  } closer{d};
  // The copy shares the read position of the handle's descriptor.
  ::rewinddir(d);
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d);
    if (e == nullptr) {
      if (errno == 0) return std::nullopt;
      const int err = errno;
      return DosError(DosCodeForHostError(err), Where() + ": " + std::strerror(err));
    }
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    Kind kind = Kind::Other;
    switch (e->d_type) {
      case DT_REG:
        kind = Kind::Regular;
        break;
      case DT_DIR:
        kind = Kind::Dir;
        break;
      case DT_LNK:
        kind = Kind::Link;
        break;
      case DT_UNKNOWN: {
        struct stat st {};
        if (::fstatat(fd_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
          kind = KindOf(st.st_mode);
        }
        break;
      }
      default:
        break;
    }
    index.Add(name, kind);
  }
}

MessageFile PosixDirectory::ReadMessageFile(const std::string& host, std::size_t limit) {
  const std::string what = What(host);
  struct stat st {};
  Fd file = posix::OpenRegular(fd_.get(), host, O_RDONLY | O_NOFOLLOW, Access::Read, what, &st);
  // A writer holding a lock is still at work: leave the message for later.
  // Only a conflict counts; a file system without locks reads as unlocked.
  if (FlockNow(file.get(), LOCK_SH) != 0 && errno == EWOULDBLOCK) {
    Fail(dos::kPermissionDenied, what + ": in use (flock)");
  }
  if (SetLock(file.get(), F_RDLCK) != 0 && LockConflict(errno)) {
    Fail(dos::kPermissionDenied, what + ": in use (fcntl lock)");
  }
  MessageFile message;
  message.bytes = ReadBounded(posix::ReaderOf(file.get(), what), limit, st.st_size, what);
  // A read that ended at the size found is the file as it was then; a change
  // within the same size moves the time of the identity kept, which the
  // commit compares before it replaces or removes the file.
  if (message.bytes.size() != static_cast<std::size_t>(st.st_size)) {
    Fail(dos::kPermissionDenied, what + ": changed while read");
  }
  message.identity = posix::IdentityOf(st);
  return message;
}

bool PosixDirectory::WriteNewFile(const std::string& host, std::string_view bytes,
                                  const FileIdentity* like, FileIdentity* identity, bool own) {
  // A copy stays private until it has the owner, group and mode of the
  // file it stands for; one born with that owner and group takes the mode
  // at once, and is changed below only where the umask took bits away.
  const unsigned mode = own ? 0600 : like != nullptr ? CopyMode(*like) : 0666;
  const int raw = posix::OpenAt(
      fd_.get(), host, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  if (raw < 0) {
    if (errno == EEXIST) return false;
    FailErrno(What(host));
  }
  Fd file(raw);
  try {
    posix::WriteAll(file.get(), bytes, What(host));
    if (like != nullptr || identity != nullptr) {
      struct stat st {};
      if (posix::StatOpen(file.get(), st) != 0) FailErrno(What(host));
      // Only a change of owner calls for a second look: a new mode is known.
      if (like != nullptr && TakeOn(file.get(), *like, st, What(host)) &&
          posix::StatOpen(file.get(), st) != 0) {
        FailErrno(What(host));
      }
      if (identity != nullptr) *identity = posix::IdentityOf(st);
    }
    file.Close(What(host));
  } catch (const DosError&) {
    // A half-written file of ours would block every later run.
    ::unlinkat(fd_.get(), host.c_str(), 0);
    throw;
  }
  return true;
}

bool PosixDirectory::TakeOn(int fd, const FileIdentity& like, struct stat& st,
                            const std::string& what) const {
  mode_t mode = static_cast<mode_t>(like.mode) & kMessageBits;
  bool changed = false;
  // Owner first: a change of owner clears set-id bits of the mode.
  if (st.st_uid != like.owner || st.st_gid != like.group) {
    // Not allowed to give the file away: keep at least the group; where
    // not even that is allowed, the group bits would open the message to
    // another group, so they go.
    if (::fchown(fd, like.owner, like.group) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), like.group) != 0) {
      mode &= ~static_cast<mode_t>(S_IRWXG);
    }
    changed = true;
  }
  if (changed || (st.st_mode & 07777) != mode) {
    if (::fchmod(fd, mode) != 0) FailErrno(what);
    st.st_mode = (st.st_mode & ~static_cast<mode_t>(07777)) | mode;
  }
  return changed;
}

RunLock PosixDirectory::LockForRun() {
  if (locked_) return RunLock::Taken;
  if (FlockNow(fd_.get(), LOCK_EX) == 0) {
    locked_ = true;
    return RunLock::Taken;
  }
  if (errno == EWOULDBLOCK) return RunLock::Held;
  // No flock on this file system: lock a hidden file in the directory.
  struct stat st {};
  Fd file = posix::OpenRegular(fd_.get(), kLockFileName, O_RDWR | O_CREAT | O_NOFOLLOW,
                               Access::Write, What(kLockFileName), &st);
  if (SetLock(file.get(), F_WRLCK) != 0) {
    if (LockConflict(errno)) return RunLock::Held;
    FailErrno(What(kLockFileName));
  }
  Add(kLockFileName, Kind::Regular);
  lockFile_ = std::move(file);
  locked_ = true;
  return RunLock::Taken;
}

void PosixDirectory::FlushFiles(const std::vector<std::string>& hosts) {
  // One flush of the whole file system writes every file of the batch.
  if (Method() == SyncMethod::FileSystem && posix::SyncFileSystem(fd_.get(), Where())) return;
  for (const std::string& host : hosts) {
    const int raw = posix::OpenAt(fd_.get(), host, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (raw < 0) {
      if (errno == ENOENT) continue;  // dropped since
      FailErrno(What(host));
    }
    Fd file(raw);
    while (posix::SyncData(file.get()) != 0) {
      if (errno == EINTR) continue;
      if (errno == EINVAL) break;
      FailErrno(What(host));
    }
  }
  posix::SyncOrFail(fd_.get(), Where());
}

class PosixHeldFile final : public HeldFile {
 public:
  PosixHeldFile(Fd dir, std::string host, std::string what, Fd fd, Fd named)
      : dir_(std::move(dir)),
        host_(std::move(host)),
        what_(std::move(what)),
        fd_(std::move(fd)),
        named_(std::move(named)) {}
  void Delete() override {
    // Removed while still locked, so nobody finds it unheld in between.
    const Fd held = std::move(fd_);
    const Fd named = std::move(named_);
    if (::unlinkat(dir_.get(), host_.c_str(), 0) != 0) FailErrno(what_);
  }

 private:
  Fd dir_;  // the directory's own descriptor: the file outlives the handle
  std::string host_;
  std::string what_;
  Fd fd_;
  Fd named_;  // the lock taken through the file's name, where it needs one
};

std::string PosixDirectory::CreateSemTemporary(Fd& file) {
  // Not a ".zephanor-*.tmp" name: a run cleaning its netmail directory
  // (which may be this one) must not take it.
  return CreateUnderFreeName(".zephanor.sem.", "", [&](const std::string& name) {
    const int raw =
        posix::OpenAt(fd_.get(), name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
    if (raw < 0 && errno != EEXIST) FailErrno(Where());
    file = Fd(raw);
    return raw >= 0;
  });
}

int PosixDirectory::LinkNew(const std::string& temp, const std::string& host, bool& moved) const {
  moved = false;
  if (::linkat(fd_.get(), temp.c_str(), fd_.get(), host.c_str(), 0) == 0) return 0;
  const int err = errno;
  // Some file systems have no hard links; a rename that refuses to replace
  // does the same there.
  if (err == EPERM || err == EOPNOTSUPP || err == ENOSYS) {
    if (posix::RenameNoReplace(fd_.get(), temp, host)) {
      moved = true;
      return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) return errno;
  }
  return err;
}

FileKind PosixDirectory::RemovalKind(const std::string& host, const struct stat& st) const {
  if (S_ISDIR(st.st_mode)) return FileKind::Directory;
  if (S_ISLNK(st.st_mode)) return FileKind::Link;
  if (!S_ISREG(st.st_mode)) return FileKind::Special;
  // As rm judges it: a file this user may not write makes it ask first.
  const bool writable =
      (st.st_mode & 0222) != 0 && ::faccessat(fd_.get(), host.c_str(), W_OK, AT_EACCESS) == 0;
  return writable ? FileKind::Plain : FileKind::ReadOnly;
}

std::unique_ptr<HeldFile> PosixDirectory::CreateHeld(const std::string& host,
                                                     const std::string& bytes) {
  // Written and locked under a hidden name first, so that it is never there
  // unlocked.
  Fd file;
  const std::string temp = CreateSemTemporary(file);
  struct Cleanup {
    int dir;
    const std::string* temp;
    ~Cleanup() {
      if (temp != nullptr) ::unlinkat(dir, temp->c_str(), 0);
    }
  } cleanup{fd_.get(), &temp};
  posix::WriteAll(file.get(), bytes, What(host));
  // Where the file system has no locks, the file still works by its
  // existence; others then cannot tell and take it as a live run's.
  FlockNow(file.get(), LOCK_EX);
  // Linked into place, never replacing a file of that name.
  bool moved = false;
  if (const int err = LinkNew(temp, host, moved)) {
    if (err == EEXIST) return nullptr;
    errno = err;
    FailErrno(What(host));
  }
  if (moved) cleanup.temp = nullptr;
  const int dir = ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
  if (dir < 0) {
    const int err = errno;
    ::unlinkat(fd_.get(), host.c_str(), 0);
    errno = err;
    FailErrno(Where());
  }
  // Others test the lock through the name. Some file systems (FUSE: bindfs)
  // do not show there a lock taken on the file before it had the name: it is
  // taken through the name as well. Where the first lock is seen, this one
  // fails, and only the first is kept.
  Fd named(posix::OpenAt(fd_.get(), host, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (named.get() >= 0 && FlockNow(named.get(), LOCK_EX) != 0) named = Fd();
  return std::make_unique<PosixHeldFile>(Fd(dir), host, What(host), std::move(file),
                                         std::move(named));
}

std::optional<DirectoryBase::Holder> PosixDirectory::HolderOf(const std::string& host) {
  // Looked at before it is opened: nothing but a plain file is a run's
  // semaphore, and no FIFO or device is opened to find that out.
  struct stat seen {};
  if (::fstatat(fd_.get(), host.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return Holder{platform::Claim::Unknown, FileKind::Plain};
  }
  const FileKind kind = RemovalKind(host, seen);
  if (!S_ISREG(seen.st_mode)) return Holder{platform::Claim::Left, kind};
  const int raw = posix::OpenAt(fd_.get(), host, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (raw < 0) {
    // Gone or replaced meanwhile: looked at again.
    if (errno == ENOENT || errno == ELOOP) return std::nullopt;
    // A file this user may not open may well be a live run's.
    return Holder{platform::Claim::Unknown, kind};
  }
  const Fd file(raw);
  struct stat held {};
  if (::fstat(file.get(), &held) != 0 || held.st_ino != seen.st_ino || held.st_dev != seen.st_dev) {
    return std::nullopt;
  }
  // A shared lock: it fails while the holder lives and never stands in
  // the way of anyone. A file system without locks cannot tell.
  if (FlockNow(file.get(), LOCK_SH) != 0) {
    return Holder{errno == EWOULDBLOCK ? platform::Claim::Live : platform::Claim::Unknown, kind};
  }
  struct stat now {};
  if (::fstatat(fd_.get(), host.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
      now.st_ino != held.st_ino || now.st_dev != held.st_dev) {
    return std::nullopt;
  }
  return Holder{platform::Claim::Left, kind};
}

bool PosixDirectory::LockShownThroughLink() {
  // The semaphore's own flow on two files of our own: one locked, then
  // linked under a second name, and the lock tried through that name.
  try {
    Fd file;
    const std::string first = CreateSemTemporary(file);
    std::vector<std::string> made = {first};
    struct Cleanup {
      int dir;
      const std::vector<std::string>& names;
      ~Cleanup() {
        for (const std::string& name : names) ::unlinkat(dir, name.c_str(), 0);
      }
    } cleanup{fd_.get(), made};
    if (FlockNow(file.get(), LOCK_EX) != 0) return false;
    bool moved = false;
    const std::string second =
        CreateUnderFreeName(".zephanor.sem.", "", [&](const std::string& name) {
          const int err = LinkNew(first, name, moved);
          if (err != 0 && err != EEXIST) {
            errno = err;
            FailErrno(What(name));
          }
          return err == 0;
        });
    made.push_back(second);
    const Fd named(
        posix::OpenAt(fd_.get(), second, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (named.get() < 0) return false;
    return FlockNow(named.get(), LOCK_SH) != 0 && errno == EWOULDBLOCK;
  } catch (const DosError&) {
    // No file can be made here to find it out: the lock's test stands.
    return true;
  }
}

Fd OpenDirectoryFd(const std::string& host) {
  const int fd = posix::OpenAt(AT_FDCWD, host, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) Fail(dos::kPathNotFound, host + ": no directory");
    FailErrno(host);
  }
  return Fd(fd);
}

}  // namespace

SyncMethod BatchSync() { return posix::kBatchSync; }

std::unique_ptr<Directory> OpenHostDirectory(const std::string& host, SyncMethod method) {
  return std::make_unique<PosixDirectory>(host, OpenDirectoryFd(host), method);
}

}  // namespace zephanor::platform
