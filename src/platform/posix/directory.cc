// A host directory on a POSIX system: an open directory descriptor, every
// file operation relative to it by exact host name (openat, renameat,
// linkat, unlinkat, fstatat); locks by flock, and fcntl where flock cannot.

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
#include "platform/file_system.h"
#include "platform/host.h"
#include "platform/posix/host.h"

namespace zephanor::platform {

using core::DosError;
namespace dos = core::dos;

namespace {

using posix::Fail;
using posix::FailErrno;
using posix::Fd;

// openat, again when a signal cuts it short; -1 with errno on failure.
int OpenAt(int dirFd, const std::string& name, int flags, unsigned mode = 0666) {
  int fd;
  do {
    fd = ::openat(dirFd, name.c_str(), flags, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void WriteAll(int fd, std::string_view bytes, const std::string& what) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno(what);
    }
    if (n == 0) Fail(dos::kDiskFull, what + ": nothing written");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// fsync; a file system that cannot sync (EINVAL) is taken as synced.
void SyncOrFail(int fd, const std::string& what) {
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    if (errno == EINVAL) return;
    FailErrno(what);
  }
}

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity id;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.inode = static_cast<std::uint64_t>(st.st_ino);
  id.size = static_cast<std::int64_t>(st.st_size);
  id.modified = posix::ModifiedNanos(st);
  id.owner = static_cast<std::uint32_t>(st.st_uid);
  id.group = static_cast<std::uint32_t>(st.st_gid);
  id.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  return id;
}

// flock without waiting (LOCK_NB added), again when a signal cuts it short.
int FlockNow(int fd, int op) {
  int rc;
  do {
    rc = ::flock(fd, op | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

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

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::Regular;
  if (S_ISDIR(mode)) return EntryKind::Dir;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Other;
}

// A message needs only to be read and written: set-ID, sticky and execute
// bits of the file it stands for are never carried onto a file of the run.
constexpr mode_t kMessageBits = 0666;

class PosixFile final : public HostFile {
 public:
  PosixFile(Fd fd, std::string what, const struct stat* st)
      : fd_(std::move(fd)), what_(std::move(what)) {
    if (st != nullptr) opened_ = IdentityOf(*st);
  }

  const FileIdentity& Opened() const override { return opened_; }
  FileIdentity Now() override {
    struct stat st {};
    if (posix::StatOpen(fd_.get(), st) != 0) FailErrno(what_);
    return IdentityOf(st);
  }
  std::size_t Read(char* into, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::read(fd_.get(), into, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) FailErrno(what_);
    }
  }
  std::size_t ReadAt(std::int64_t offset, char* into, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::pread(fd_.get(), into, size, static_cast<off_t>(offset));
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) FailErrno(what_);
    }
  }
  void Write(std::string_view bytes) override { WriteAll(fd_.get(), bytes, what_); }
  std::optional<std::string> LockedElsewhere() override {
    // Only a conflict counts; a file system without locks reads as unlocked.
    if (FlockNow(fd_.get(), LOCK_SH) != 0 && errno == EWOULDBLOCK) return "in use (flock)";
    if (SetLock(fd_.get(), F_RDLCK) != 0 && LockConflict(errno)) return "in use (fcntl lock)";
    return std::nullopt;
  }
  FileLock TryLock(bool exclusive) override {
    if (FlockNow(fd_.get(), exclusive ? LOCK_EX : LOCK_SH) == 0) return FileLock::Taken;
    return errno == EWOULDBLOCK ? FileLock::Held : FileLock::None;
  }
  FileIdentity TakeOn(const FileIdentity& like) override;
  void Flush() override { SyncOrFail(fd_.get(), what_); }
  void Close() override { fd_.Close(what_); }

 private:
  Fd fd_;
  std::string what_;
  FileIdentity opened_;
};

FileIdentity PosixFile::TakeOn(const FileIdentity& like) {
  struct stat st {};
  if (posix::StatOpen(fd_.get(), st) != 0) FailErrno(what_);
  mode_t mode = static_cast<mode_t>(like.mode) & kMessageBits;
  bool changed = false;
  // Owner first: a change of owner clears set-id bits of the mode.
  if (st.st_uid != like.owner || st.st_gid != like.group) {
    // Not allowed to give the file away: keep at least the group; where
    // not even that is allowed, the group bits would open the message to
    // another group, so they go.
    if (::fchown(fd_.get(), like.owner, like.group) != 0 &&
        ::fchown(fd_.get(), static_cast<uid_t>(-1), like.group) != 0) {
      mode &= ~static_cast<mode_t>(S_IRWXG);
    }
    changed = true;
  }
  if (changed || (st.st_mode & 07777) != mode) {
    if (::fchmod(fd_.get(), mode) != 0) FailErrno(what_);
    st.st_mode = (st.st_mode & ~static_cast<mode_t>(07777)) | mode;
  }
  // Only a change of owner calls for a second look: a new mode is known.
  if (changed && posix::StatOpen(fd_.get(), st) != 0) FailErrno(what_);
  return IdentityOf(st);
}

class PosixDirectory final : public HostDirectory {
 public:
  PosixDirectory(std::string path, Fd fd) : path_(std::move(path)), fd_(std::move(fd)) {}

  const std::string& Path() const override { return path_; }
  std::optional<std::pair<std::uint64_t, std::uint64_t>> Itself() const override {
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) return std::nullopt;
    return std::pair<std::uint64_t, std::uint64_t>(st.st_dev, st.st_ino);
  }
  void CheckWritable() const override {
    if (::faccessat(fd_.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) FailErrno(path_);
  }
  RunLock LockForRun() override;

  std::optional<DosError> List(const TakeEntry& take) override;
  std::optional<HostEntry> Probe(const std::string& name) const override {
    struct stat st {};
    if (::fstatat(fd_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      return HostEntry{name, KindOf(st.st_mode)};
    }
    if (errno == ENOENT) return std::nullopt;
    return HostEntry{name, EntryKind::Other};
  }
  std::optional<FileIdentity> Identity(const std::string& name) override {
    // By the call family the identity of a message read comes from, so that
    // the two compare (see StatOpen).
    struct stat st {};
    if (!posix::StatEntry(fd_.get(), name, st)) {
      if (errno == ENOENT) return std::nullopt;
      FailErrno(What(name));
    }
    return IdentityOf(st);
  }
  std::optional<FileIdentity> OwnFile(const std::string& name) override {
    struct stat st {};
    if (!posix::StatEntry(fd_.get(), name, st)) {
      if (errno == ENOENT) return std::nullopt;
      FailErrno(What(name));
    }
    // A second name would let whoever made it change what it names.
    const bool own = S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                     (st.st_uid == ::geteuid() || st.st_uid == 0) &&
                     (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    if (!own) return std::nullopt;
    return IdentityOf(st);
  }

  std::unique_ptr<HostFile> Open(const std::string& name, Use use, EntryKind& found) override {
    static constexpr int kFlags[] = {O_RDONLY, O_RDONLY | O_NOFOLLOW, O_RDONLY | O_NOFOLLOW,
                                     O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW};
    const int flags = kFlags[static_cast<int>(use)];
    const int raw = OpenAt(fd_.get(), name, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (raw < 0) {
      // O_NOFOLLOW met a symbolic link.
      if (errno == ELOOP && (flags & O_NOFOLLOW)) {
        found = EntryKind::Link;
        return nullptr;
      }
      FailErrno(What(name));
    }
    Fd file(raw);
    struct stat st {};
    if (posix::StatOpen(raw, st) != 0) FailErrno(What(name));
    found = KindOf(st.st_mode);
    if (found != EntryKind::Regular) return nullptr;
    return std::make_unique<PosixFile>(std::move(file), What(name), &st);
  }
  std::unique_ptr<HostFile> Create(const std::string& name, bool own,
                                   const FileIdentity* like) override {
    // A copy stays private until it has the owner, group and mode of the
    // file it stands for; one born with that owner and group takes the mode
    // at once, and is changed later only where the umask took bits away.
    const unsigned mode = own ? 0600 : like != nullptr ? CopyMode(*like) : 0666;
    const int raw = OpenAt(fd_.get(), name,
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (raw < 0) {
      if (errno == EEXIST) return nullptr;
      FailErrno(What(name));
    }
    return std::make_unique<PosixFile>(Fd(raw), What(name), nullptr);
  }
  void Remove(const std::string& name) override {
    if (::unlinkat(fd_.get(), name.c_str(), 0) != 0) FailErrno(What(name));
  }
  bool RemoveLeftover(const std::string& name) override {
    if (::unlinkat(fd_.get(), name.c_str(), 0) == 0) return true;
    if (errno != ENOENT && errno != EACCES && errno != EPERM && errno != EISDIR) {
      FailErrno(What(name));
    }
    return false;
  }
  bool MakeDirectory(const std::string& name) override {
    if (::mkdirat(fd_.get(), name.c_str(), 0777) == 0) return true;
    if (errno == EEXIST) return false;
    FailErrno(What(name));
  }
  void RenameOver(const std::string& from, const std::string& to) override {
    if (::renameat(fd_.get(), from.c_str(), fd_.get(), to.c_str()) != 0) FailErrno(What(to));
  }
  bool RenameNew(const std::string& from, const std::string& to) override {
    if (posix::RenameNoReplace(fd_.get(), from, to)) return true;
    if (errno == EEXIST) return false;
    FailErrno(What(to));
  }

  bool SyncFileSystem() override { return posix::SyncFileSystem(fd_.get(), path_); }
  void SyncFile(const std::string& name) override {
    const int raw = OpenAt(fd_.get(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (raw < 0) {
      if (errno == ENOENT) return;  // dropped since
      FailErrno(What(name));
    }
    const Fd file(raw);
    while (posix::SyncData(file.get()) != 0) {
      if (errno == EINTR) continue;
      if (errno == EINVAL) break;
      FailErrno(What(name));
    }
  }
  void SyncNames() override { SyncOrFail(fd_.get(), path_); }

  Link LinkNew(const std::string& from, const std::string& to) override;
  std::unique_ptr<HostDirectory> Duplicate() const override {
    const int dup = ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
    if (dup < 0) FailErrno(path_);
    return std::make_unique<PosixDirectory>(path_, Fd(dup));
  }
  bool NameTaken(const std::string& name) override {
    struct stat st {};
    if (::fstatat(fd_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
    if (errno != ENOENT) FailErrno(What(name));
    return false;
  }
  std::optional<Found> Removal(const std::string& name) override {
    struct stat st {};
    if (::fstatat(fd_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return std::nullopt;
      FailErrno(What(name));
    }
    return Found{RemovalKind(name, st), IdentityOf(st)};
  }

 private:
  std::string What(const std::string& name) const {
    return !path_.empty() && path_.back() == '/' ? path_ + name : path_ + "/" + name;
  }
  // The permission bits a copy standing for `like` is created with.
  unsigned CopyMode(const FileIdentity& like) {
    // A file made here is ours and of our group when the directory is of
    // our group too, whether new files take the directory's group or ours.
    if (!newOwner_) {
      struct stat st {};
      newOwner_.emplace();
      if (::fstat(fd_.get(), &st) == 0 && st.st_gid == ::getegid()) {
        *newOwner_ = std::pair<uid_t, gid_t>(::geteuid(), st.st_gid);
      }
    }
    const bool born =
        *newOwner_ && like.owner == (*newOwner_)->first && like.group == (*newOwner_)->second;
    return born ? (like.mode & kMessageBits) : 0600;
  }
  // What the entry is, for the command that removes it.
  FileKind RemovalKind(const std::string& name, const struct stat& st) const;

  std::string path_;
  Fd fd_;
  // The owner and group every file made here gets, when certain; asked at
  // the first copy made.
  std::optional<std::optional<std::pair<uid_t, gid_t>>> newOwner_;
  Fd lockFile_;
  bool locked_ = false;
};

std::optional<DosError> PosixDirectory::List(const TakeEntry& take) {
  const int dup = ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
  if (dup < 0) FailErrno(path_);
  DIR* d = ::fdopendir(dup);
  if (d == nullptr) {
    ::close(dup);
    FailErrno(path_);
  }
  struct Closer {
    DIR* d;
    ~Closer() { ::closedir(d); }
  } closer{d};
  // The copy shares the read position of the directory's descriptor.
  ::rewinddir(d);
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d);
    if (e == nullptr) {
      if (errno == 0) return std::nullopt;
      const int err = errno;
      return DosError(DosCodeForHostError(err), path_ + ": " + std::strerror(err));
    }
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // The kind the listing tells, else the entry's own status.
    struct stat st {};
    st.st_mode = DTTOIF(e->d_type);
    if (e->d_type == DT_UNKNOWN &&
        ::fstatat(fd_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      st.st_mode = 0;
    }
    take(name, KindOf(st.st_mode));
  }
}

RunLock PosixDirectory::LockForRun() {
  if (locked_) return RunLock::Taken;
  if (FlockNow(fd_.get(), LOCK_EX) == 0) {
    locked_ = true;
    return RunLock::Taken;
  }
  if (errno == EWOULDBLOCK) return RunLock::Held;
  // No flock on this file system: lock a hidden file in the directory.
  const std::string lockName(kLockFileName);
  Fd file(OpenAt(fd_.get(), lockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (file.get() < 0 || posix::StatOpen(file.get(), st) != 0) FailErrno(What(lockName));
  if (!S_ISREG(st.st_mode)) Fail(dos::kPathFileAccess, What(lockName) + ": not a regular file");
  if (SetLock(file.get(), F_WRLCK) != 0) {
    if (LockConflict(errno)) return RunLock::Held;
    FailErrno(What(lockName));
  }
  lockFile_ = std::move(file);
  locked_ = true;
  return RunLock::Taken;
}

HostDirectory::Link PosixDirectory::LinkNew(const std::string& from, const std::string& to) {
  if (::linkat(fd_.get(), from.c_str(), fd_.get(), to.c_str(), 0) == 0) return Link::Linked;
  int err = errno;
  // Some file systems have no hard links; a rename that refuses to replace
  // does the same there.
  if (err == EPERM || err == EOPNOTSUPP || err == ENOSYS) {
    if (posix::RenameNoReplace(fd_.get(), from, to)) return Link::Moved;
    if (errno != EINVAL && errno != ENOSYS) err = errno;
  }
  if (err == EEXIST) return Link::Taken;
  errno = err;
  FailErrno(What(to));
}

FileKind PosixDirectory::RemovalKind(const std::string& name, const struct stat& st) const {
  if (S_ISDIR(st.st_mode)) return FileKind::Directory;
  if (S_ISLNK(st.st_mode)) return FileKind::Link;
  if (!S_ISREG(st.st_mode)) return FileKind::Special;
  // As rm judges it: a file this user may not write makes it ask first.
  const bool writable =
      (st.st_mode & 0222) != 0 && ::faccessat(fd_.get(), name.c_str(), W_OK, AT_EACCESS) == 0;
  return writable ? FileKind::Plain : FileKind::ReadOnly;
}

}  // namespace

SyncMethod BatchSync() { return posix::kBatchSync; }

std::unique_ptr<HostDirectory> OpenHostDirectory(const std::string& host) {
  const int fd = OpenAt(AT_FDCWD, host, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) Fail(dos::kPathNotFound, host + ": no directory");
    FailErrno(host);
  }
  return std::make_unique<PosixDirectory>(host, Fd(fd));
}

}  // namespace zephanor::platform
