// A directory handle on a POSIX system: an open directory descriptor, every
// file operation relative to it by exact host name (openat, renameat,
// linkat, unlinkat, fstatat), and an index of the entries from one listing.

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <random>

#include "core/dos_error.h"
#include "core/dos_names.h"
#include "platform/directory.h"
#include "platform/directory_index.h"
#include "platform/dosfs.h"
#include "platform/posix/host.h"
#include "platform/host_error.h"

namespace zephanor::platform {

using core::DosError;
namespace dos = core::dos;
using core::LowerCaseName;
using core::SingleFileName;

namespace {

using posix::Access;
using posix::Fail;
using posix::FailErrno;
using posix::Fd;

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

int FlockNow(int fd, int op) {
  int rc;
  do {
    rc = ::flock(fd, op | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

class PosixDirectory final : public Directory {
 public:
  PosixDirectory(std::string where, Fd fd, SyncMethod method)
      : where_(std::move(where)),
        fd_(std::move(fd)),
        method_(method),
        random_(std::random_device{}()) {
    Rescan();
  }

  const std::string& Where() const override { return where_; }

  bool SameAs(const Directory& other) const override {
    const auto* o = dynamic_cast<const PosixDirectory*>(&other);
    if (o == nullptr) return false;
    struct stat a {};
    struct stat b {};
    return ::fstat(fd_.get(), &a) == 0 && ::fstat(o->fd_.get(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
  }

  std::optional<std::string> Find(std::string_view name) const override {
    CheckName(name);
    if (const Entry* e = Lookup(name)) return e->name;
    return std::nullopt;
  }

  void List(std::string_view pattern, std::vector<std::string>& names) const override {
    index_.ListRegular(pattern, names);
    if (listingCode_ != 0) Fail(listingCode_, listingDetail_);
  }

  void Rescan() override;

  std::string Read(std::string_view name, std::size_t limit) override {
    const std::string host = HostName(name);
    struct stat st {};
    Fd file = posix::OpenRegular(fd_.get(), host, O_RDONLY, Access::Read, What(host), &st);
    return posix::ReadBounded(file.get(), limit, st.st_size, What(host));
  }

  MessageFile ReadMessage(std::string_view name, std::size_t limit) override;

  bool CreateNew(std::string_view name, std::string_view bytes) override {
    CheckName(name);
    if (StillThere(name)) return false;
    const std::string host = LowerCaseName(name);
    const int raw = posix::OpenAt(
        fd_.get(), host, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (raw < 0) {
      // Anything of that name counts, a dangling link too (never followed).
      if (errno == EEXIST) {
        Learn(host);
        return false;
      }
      FailErrno(What(host));
    }
    Fd file(raw);
    try {
      posix::WriteAll(file.get(), bytes, What(host));
      file.Close(What(host));
    } catch (const DosError&) {
      // A half-written file of ours would block every later run.
      ::unlinkat(fd_.get(), host.c_str(), 0);
      throw;
    }
    Add(host, Kind::Regular);
    Written(host);
    return true;
  }

  void Append(std::string_view name, std::string_view bytes) override {
    const std::string host = NameToCreate(name);
    Fd file = OpenForAppend(host);
    posix::WriteAll(file.get(), bytes, What(host));
    file.Close(What(host));
    Written(host);
  }

  std::int64_t AppendLength(std::string_view name) override {
    const std::string host = NameToCreate(name);
    Fd file = OpenForAppend(host);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) FailErrno(What(host));
    file.Close(What(host));
    return static_cast<std::int64_t>(st.st_size);
  }

  std::optional<FileIdentity> Identity(std::string_view name) override {
    const std::string host = HostName(name);
    // Through a descriptor, as the identity of a message read was taken, so
    // that both come from the same call (a preloaded clock such as
    // libfaketime may rewrite the times of one call and not another's).
    int raw = -1;
    do {
      raw = ::openat(fd_.get(), host.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    } while (raw < 0 && errno == EINTR);
    if (raw < 0) {
      if (errno == ENOENT) return std::nullopt;
      FailErrno(What(host));
    }
    Fd file(raw);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) FailErrno(What(host));
    return posix::IdentityOf(st);
  }

  void Delete(std::string_view name) override {
    const std::string host = HostName(name);
    const int rc = ::unlinkat(fd_.get(), host.c_str(), 0);
    const int err = errno;
    if (rc == 0 || err == ENOENT) Remove(host);
    if (rc != 0) {
      errno = err;
      FailErrno(What(host));
    }
  }

  void MakeDirectory(std::string_view name) override {
    CheckName(name);
    if (StillThere(name)) Fail(dos::kPathFileAccess, What(std::string(name)) + " exists");
    const std::string host = LowerCaseName(name);
    if (::mkdirat(fd_.get(), host.c_str(), 0777) != 0) {
      if (errno == EEXIST) {
        Learn(host);
        Fail(dos::kPathFileAccess, What(host) + " exists");
      }
      FailErrno(What(host));
    }
    Add(host, Kind::Dir);
  }

  void CheckWritable() const override {
    if (::faccessat(fd_.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) FailErrno(where_);
  }

  RunLock LockForRun() override;
  std::size_t RemoveTemporaries() override;

  Temporary WriteTemporary(std::string_view bytes, const FileIdentity* like) override;

  void DropTemporary(const std::string& temp) noexcept override {
    ::unlinkat(fd_.get(), temp.c_str(), 0);
    try {
      Remove(temp);
    } catch (const std::bad_alloc&) {
      // Only the index keeps the name: a lookup of it finds nothing on disk.
    }
    unsynced_.Forget(temp);
  }

  void ReplaceWith(const std::string& temp, std::string_view name) override {
    const std::string host = HostName(name);
    if (::renameat(fd_.get(), temp.c_str(), fd_.get(), host.c_str()) != 0) FailErrno(What(host));
    Remove(temp);
    Add(host, Kind::Regular);
    Renamed(temp, host);
  }

  bool PlaceAs(const std::string& temp, std::string_view name, std::string& hostName) override;

  void SyncFiles() override;

  void SyncNames() override { posix::SyncOrFail(fd_.get(), where_); }

  std::unique_ptr<Directory> OpenWhere(const std::string& where) const override;

 private:
  using Kind = DirectoryIndex::Kind;
  using Entry = DirectoryIndex::Entry;

  std::string What(const std::string& host) const {
    return where_ == "/" ? "/" + host : where_ + "/" + host;
  }

  static void CheckName(std::string_view name) {
    if (!SingleFileName(name)) Fail(dos::kBadFileName, "not a file name: " + std::string(name));
  }

  const Entry* Lookup(std::string_view name) const { return index_.Lookup(name); }

  // True when the index holds an entry of that name that is still on the
  // disk; one another program removed since the listing leaves the index.
  bool StillThere(std::string_view name) {
    const Entry* e = Lookup(name);
    if (e == nullptr) return false;
    struct stat st {};
    if (::fstatat(fd_.get(), e->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
      return true;
    }
    Remove(std::string(e->name));
    return StillThere(name);
  }

  // The host name of an existing file: from the index, else the name as
  // given (made since the listing, or not there at all).
  std::string HostName(std::string_view name) const {
    CheckName(name);
    if (const Entry* e = Lookup(name)) return e->name;
    return std::string(name);
  }

  // The host name to open or create: an existing entry keeps its spelling,
  // a new name is lower case.
  std::string NameToCreate(std::string_view name) const {
    CheckName(name);
    if (const Entry* e = Lookup(name)) return e->name;
    return LowerCaseName(name);
  }

  Fd OpenForAppend(const std::string& host) {
    struct stat st {};
    Fd file = posix::OpenRegular(fd_.get(), host, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW,
                                 Access::Write, What(host), &st);
    Add(host, Kind::Regular);
    return file;
  }

  static Kind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return Kind::Regular;
    if (S_ISDIR(mode)) return Kind::Dir;
    if (S_ISLNK(mode)) return Kind::Link;
    return Kind::Other;
  }

  void Add(const std::string& host, Kind kind) { index_.Add(host, kind); }

  // Takes an entry found on the disk (not made by this handle) into the index.
  void Learn(const std::string& host) {
    struct stat st {};
    Add(host, ::fstatat(fd_.get(), host.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? KindOf(st.st_mode)
                                                                                : Kind::Other);
  }

  void Remove(const std::string& host) { index_.Remove(host); }

  // A file whose contents the next SyncFiles() makes durable.
  void Written(const std::string& host) { unsynced_.Written(host); }
  void Renamed(const std::string& from, const std::string& to) { unsynced_.Renamed(from, to); }

  std::string where_;
  Fd fd_;
  SyncMethod method_;
  std::mt19937_64 random_;

  DirectoryIndex index_;
  int listingCode_ = 0;  // a listing that failed part-way
  std::string listingDetail_;

  UnsyncedFiles unsynced_;
  bool locked_ = false;
  Fd lockFile_;
};

void PosixDirectory::Rescan() {
  index_.Clear();
  listingCode_ = 0;
  const int dup = ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
  if (dup < 0) FailErrno(where_);
  DIR* d = ::fdopendir(dup);
  if (d == nullptr) {
    ::close(dup);
    FailErrno(where_);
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
      if (errno != 0) {
        const int err = errno;
        listingCode_ = DosCodeForHostError(err);
        listingDetail_ = where_ + ": " + std::strerror(err);
      }
      return;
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
    Add(name, kind);
  }
}

MessageFile PosixDirectory::ReadMessage(std::string_view name, std::size_t limit) {
  const std::string host = HostName(name);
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
  message.bytes = posix::ReadBounded(file.get(), limit, st.st_size, what);
  struct stat after {};
  if (::fstat(file.get(), &after) != 0) FailErrno(what);
  message.identity = posix::IdentityOf(after);
  if (message.identity != posix::IdentityOf(st) ||
      message.bytes.size() != static_cast<std::size_t>(after.st_size)) {
    Fail(dos::kPermissionDenied, what + ": changed while read");
  }
  return message;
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

std::size_t PosixDirectory::RemoveTemporaries() {
  const std::vector<std::string> stale = index_.Temporaries();
  std::size_t removed = 0;
  for (const std::string& name : stale) {
    if (::unlinkat(fd_.get(), name.c_str(), 0) == 0) {
      ++removed;
    } else if (errno != ENOENT && errno != EACCES && errno != EPERM && errno != EISDIR) {
      FailErrno(What(name));
    }
    Remove(name);
  }
  return removed;
}

Temporary PosixDirectory::WriteTemporary(std::string_view bytes, const FileIdentity* like) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  Temporary temp;
  int raw = -1;
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    temp.name = kTempPrefix;
    for (int i = 0; i < 6; ++i) temp.name += kLetters[random_() % (sizeof kLetters - 1)];
    temp.name += kTempSuffix;
    raw = posix::OpenAt(fd_.get(), temp.name,
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                        like != nullptr ? 0600 : 0666);
    if (raw < 0 && errno != EEXIST) FailErrno(What(temp.name));
  }
  if (raw < 0) Fail(dos::kTooManyFiles, What(temp.name) + ": no free temporary name");
  Fd file(raw);
  try {
    if (like != nullptr) {
      struct stat st {};
      if (::fstat(file.get(), &st) != 0) FailErrno(What(temp.name));
      // Owner first: a change of owner clears set-id bits of the mode.
      mode_t mode = static_cast<mode_t>(like->mode);
      if (st.st_uid != like->owner || st.st_gid != like->group) {
        // Not allowed to give the file away: keep at least the group; where
        // not even that is allowed, the group bits would open the message
        // to another group, so they go.
        if (::fchown(file.get(), like->owner, like->group) != 0 &&
            ::fchown(file.get(), static_cast<uid_t>(-1), like->group) != 0) {
          mode &= ~static_cast<mode_t>(S_IRWXG);
        }
      }
      if (::fchmod(file.get(), mode) != 0) FailErrno(What(temp.name));
    }
    posix::WriteAll(file.get(), bytes, What(temp.name));
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) FailErrno(What(temp.name));
    temp.identity = posix::IdentityOf(st);
    file.Close(What(temp.name));
  } catch (const DosError&) {
    ::unlinkat(fd_.get(), temp.name.c_str(), 0);
    throw;
  }
  Add(temp.name, Kind::Regular);
  Written(temp.name);
  return temp;
}

bool PosixDirectory::PlaceAs(const std::string& temp, std::string_view name,
                             std::string& hostName) {
  CheckName(name);
  if (StillThere(name)) return false;
  const std::string host = LowerCaseName(name);
  bool placed = false;
#ifdef RENAME_NOREPLACE
  if (::renameat2(fd_.get(), temp.c_str(), fd_.get(), host.c_str(), RENAME_NOREPLACE) == 0) {
    placed = true;
  } else if (errno == EEXIST) {
    Learn(host);
    return false;
  } else if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
    FailErrno(What(host));
  }
#endif
  if (!placed) {
    // A second name that fails where the name is taken, then the
    // temporary name goes.
    if (::linkat(fd_.get(), temp.c_str(), fd_.get(), host.c_str(), 0) != 0) {
      if (errno == EEXIST) {
        Learn(host);
        return false;
      }
      FailErrno(What(host));
    }
    ::unlinkat(fd_.get(), temp.c_str(), 0);
  }
  Remove(temp);
  Add(host, Kind::Regular);
  Renamed(temp, host);
  hostName = host;
  return true;
}

void PosixDirectory::SyncFiles() {
  if (unsynced_.empty()) return;
#ifdef __linux__
  if (method_ == SyncMethod::FileSystem) {
    // One flush of the whole file system writes every file of the batch.
    while (::syncfs(fd_.get()) != 0) {
      if (errno != EINTR) FailErrno(where_);
    }
    unsynced_.clear();
    return;
  }
#endif
  for (const std::string& host : unsynced_.Names()) {
    const int raw = posix::OpenAt(fd_.get(), host, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (raw < 0) {
      if (errno == ENOENT) continue;  // dropped since
      FailErrno(What(host));
    }
    Fd file(raw);
    while (::fdatasync(file.get()) != 0) {
      if (errno == EINTR) continue;
      if (errno == EINVAL) break;
      FailErrno(What(host));
    }
  }
  posix::SyncOrFail(fd_.get(), where_);
  unsynced_.clear();
}

Fd OpenDirectoryFd(const std::string& host) {
  const int fd = posix::OpenAt(AT_FDCWD, host, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) Fail(dos::kPathNotFound, host + ": no directory");
    FailErrno(host);
  }
  return Fd(fd);
}

SyncMethod DefaultSyncMethod() {
#ifdef __linux__
  return SyncMethod::FileSystem;
#else
  return SyncMethod::EachFile;
#endif
}

std::unique_ptr<Directory> PosixDirectory::OpenWhere(const std::string& where) const {
  return std::make_unique<PosixDirectory>(where, OpenDirectoryFd(where), method_);
}

}  // namespace

std::unique_ptr<Directory> OpenDirectory(const std::string& dosPath) {
  return OpenDirectory(dosPath, DefaultSyncMethod());
}

std::unique_ptr<Directory> OpenDirectory(const std::string& dosPath, SyncMethod method) {
  std::string host;
  try {
    host = HostPath(dosPath);
  } catch (const DosError& e) {
    if (e.code() == dos::kFileNotFound) Fail(dos::kPathNotFound, e.what());
    throw;
  }
  return std::make_unique<PosixDirectory>(host, OpenDirectoryFd(host), method);
}

}  // namespace zephanor::platform
