// The DOS view of a POSIX file system: drive letters mapped to host
// directories, "\" and "/" as separators, names found without regard to case
// and new names created in lower case, failures as DOS error codes.

#include "platform/dosfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dos_error.h"
#include "core/dos_names.h"
#include "core/dos_path.h"
#include "platform/directory.h"
#include "platform/host.h"
#include "platform/posix/host.h"

namespace zephanor::platform {

using core::DosError;
namespace dos = core::dos;
using core::SameIgnoringCase;

int DosCodeForHostError(int err) {
  switch (err) {
    case ENOENT:
      return dos::kFileNotFound;
    case ENOTDIR:
      return dos::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP:  // a symbolic link where none is followed
    case ENXIO:  // a FIFO without reader, a socket, a device gone
    case ENODEV:
    case ETXTBSY:
      return dos::kPathFileAccess;
    case EROFS:
      return dos::kPermissionDenied;
    case EMFILE:
    case ENFILE:
      return dos::kTooManyFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return dos::kDiskFull;
    case ENAMETOOLONG:
      return dos::kBadFileName;
    case EEXIST:
      return dos::kFileExists;
    default:
      return dos::kIoError;
  }
}

namespace {

using posix::Access;
using posix::Fail;
using posix::FailErrno;
using posix::Fd;
using posix::FlockNow;

std::string HostCwd() {
  std::string buf(256, '\0');
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) {
      buf.resize(std::strlen(buf.c_str()));
      return buf;
    }
    if (errno != ERANGE) FailErrno("current directory");
    buf.resize(buf.size() * 2);
  }
}

// The host directories of the drive letters: ZEPHANOR_DRIVE_X for each one
// that is mapped, symbolic links in it resolved so that it compares with
// getcwd().
core::DriveMap Drives() {
  core::DriveMap drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string var = std::string("ZEPHANOR_DRIVE_") + letter;
    const char* value = ::getenv(var.c_str());
    if (value == nullptr || *value == '\0') continue;
    std::string dir = value;
    if (dir.front() != '/') dir = HostCwd() + "/" + dir;
    if (char* real = ::realpath(dir.c_str(), nullptr)) {
      dir = real;
      ::free(real);
    }
    drives.roots[letter - 'A'] = core::SplitHostPath(dir);
  }
  return drives;
}

core::CurrentPlace Current(const core::DriveMap& drives) {
  return core::PlaceOf(drives, core::SplitHostPath(HostCwd()));
}

// The names of a directory, listed once and listed again only when the
// directory itself changed (its inode or modification time): a path that is
// resolved again and again (the semaphore's, the control files') costs a stat, not a
// listing, each time.
const std::vector<std::string>& ListingOf(const std::string& dir) {
  struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t modified = 0;
    std::vector<std::string> names;
  };
  static std::map<std::string, Listing> listings;
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) FailErrno(dir);
  Listing& l = listings[dir];
  if (!l.names.empty() && l.device == st.st_dev && l.inode == st.st_ino &&
      l.modified == posix::ModifiedNanos(st)) {
    return l.names;
  }
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) FailErrno(dir);
  l = Listing{st.st_dev, st.st_ino, posix::ModifiedNanos(st), {}};
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d);
    if (e == nullptr) break;
    l.names.emplace_back(e->d_name);
  }
  // A listing cut short by an I/O error is that error, not a missing name.
  if (errno != 0) {
    const int err = errno;
    ::closedir(d);
    l.names.clear();
    errno = err;
    FailErrno(dir);
  }
  ::closedir(d);
  return l.names;
}

// The entry of a directory that a DOS name means: the exact name, else the
// first entry equal without regard to case; "" when there is none.
std::string FindEntry(const std::string& dir, const std::string& name) {
  const std::string exact = dir == "/" ? "/" + name : dir + "/" + name;
  struct stat st {};
  if (::lstat(exact.c_str(), &st) == 0) return name;
  if (errno != ENOENT) FailErrno(exact);
  for (const std::string& entry : ListingOf(dir)) {
    if (SameIgnoringCase(entry, name)) return entry;
  }
  return "";
}

// Resolves a DOS path to a host path. Every directory on the way must exist;
// a missing last name is given in lower case.
std::string Resolve(const std::string& dosPath) {
  if (dosPath.find('\0') != std::string::npos) Fail(dos::kBadFileName, "NUL in path");
  const core::DriveMap drives = Drives();
  return core::ResolveDosPath(dosPath, drives, Current(drives), FindEntry);
}

// A file is named by one name: no wildcard, not a directory.
std::string ResolveFile(const std::string& dosPath) {
  core::RefuseWildcard(dosPath);
  if (core::ParseDosPath(dosPath).names.empty()) {
    Fail(dos::kBadFileName, "no file name in " + dosPath);
  }
  return Resolve(dosPath);
}

std::string DirectoryOf(const std::string& host) {
  const std::size_t slash = host.rfind('/');
  return slash == 0 ? "/" : host.substr(0, slash);
}

// Gives a complete file its final name, never replacing a file of that name.
void PlaceWithoutReplacing(const std::string& temp, const std::string& host) {
  if (::link(temp.c_str(), host.c_str()) == 0) {
    ::unlink(temp.c_str());
    return;
  }
  int err = errno;
#ifdef RENAME_NOREPLACE
  // Some file systems have no hard links; a rename that refuses to replace
  // does the same there.
  if (err == EPERM || err == EOPNOTSUPP || err == ENOSYS) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, host.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno != EINVAL && errno != ENOSYS) err = errno;
  }
#endif
  if (err == EEXIST) Fail(dos::kFileExists, host + " exists");
  errno = err;
  FailErrno(host);
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

class PosixHeldFile final : public HeldFile {
 public:
  PosixHeldFile(std::string host, Fd fd) : host_(std::move(host)), fd_(std::move(fd)) {}
  void Delete() override {
    // Removed while still locked, so nobody finds it unheld in between.
    const Fd held = std::move(fd_);
    if (::unlink(host_.c_str()) != 0) FailErrno(host_);
  }

 private:
  std::string host_;
  Fd fd_;
};

// Who holds the file at the path; nothing when it went (or was replaced)
// while it was looked at.
std::optional<Claim> Holder(const std::string& host) {
  const int raw = posix::OpenAt(AT_FDCWD, host, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (raw < 0) {
    if (errno == ENOENT) return std::nullopt;
    // A link or some other object is nobody's lock; a file this user may
    // not read may well be a live run's.
    return errno == ELOOP ? Claim::Left : Claim::Live;
  }
  const Fd fd(raw);
  struct stat held {};
  if (::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode)) return Claim::Left;
  // A shared lock: it fails while the holder lives and never stands in
  // the way of anyone.
  if (FlockNow(fd.get(), LOCK_SH) != 0) return Claim::Live;
  struct stat now {};
  if (::lstat(host.c_str(), &now) != 0 || now.st_ino != held.st_ino || now.st_dev != held.st_dev) {
    return std::nullopt;
  }
  return Claim::Left;
}

// A locked hidden file with the contents, beside the path.
Fd LockedTemporary(const std::string& host, const std::string& bytes, std::string& temp) {
  const std::string dir = DirectoryOf(host);
  // Not a ".zephanor-*.tmp" name: a run cleaning its netmail directory
  // (which may be this one) must not take it.
  temp = (dir == "/" ? "" : dir) + "/.zephanor.sem.XXXXXX";
  int raw;
  do {
    raw = ::mkostemps(temp.data(), 0, O_CLOEXEC);
  } while (raw < 0 && errno == EINTR);
  if (raw < 0) {
    temp.clear();
    FailErrno(dir);
  }
  Fd fd(raw);
  ::fchmod(fd.get(), NewFileMode());
  posix::WriteAll(fd.get(), bytes, host);
  // Where the file system has no locks, the file still works by its
  // existence; others then cannot tell and take it as a live run's.
  FlockNow(fd.get(), LOCK_EX);
  return fd;
}

}  // namespace

ClaimResult ClaimFile(const std::string& dosPath, const std::string& bytes, bool create) {
  const std::string host = ResolveFile(dosPath);
  std::string temp;
  Fd fd;
  struct Cleanup {
    std::string& temp;
    ~Cleanup() {
      if (!temp.empty()) ::unlink(temp.c_str());
    }
  } cleanup{temp};
  if (create) fd = LockedTemporary(host, bytes, temp);
  // A holder that ends while it is looked at is looked at again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (create) {
      try {
        PlaceWithoutReplacing(temp, host);
        temp.clear();
        return {Claim::Taken, std::make_unique<PosixHeldFile>(host, std::move(fd))};
      } catch (const DosError& e) {
        if (e.code() != dos::kFileExists) throw;
      }
    } else {
      struct stat st {};
      if (::lstat(host.c_str(), &st) != 0) {
        if (errno == ENOENT) return {Claim::Taken, nullptr};
        FailErrno(host);
      }
    }
    if (const std::optional<Claim> claim = Holder(host)) return {*claim, nullptr};
  }
  return {Claim::Live, nullptr};
}

std::string CurrentDirectory() { return core::CurrentDosDirectory(Current(Drives())); }

std::string DosPathOf(const std::string& hostPath) {
  if (hostPath.find('\0') != std::string::npos) Fail(dos::kBadFileName, "NUL in path");
  const std::string full =
      !hostPath.empty() && hostPath.front() == '/' ? hostPath : HostCwd() + "/" + hostPath;
  return core::DosPathOfHost(full, Drives(), hostPath);
}

std::string RemoveCommand(const std::string& displayPath) { return "rm '" + displayPath + "'"; }

std::string HostPath(const std::string& dosPath) { return Resolve(dosPath); }

bool NamesDevice(std::string_view) { return false; }

}  // namespace zephanor::platform
