#include "platform/posix/host.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/dos_error.h"
#include "platform/host.h"

namespace zephanor::platform::posix {

void Fail(int code, const std::string& what) { throw core::DosError(code, what); }

void FailErrno(const std::string& what) {
  const int err = errno;
  throw core::DosError(DosCodeForHostError(err), what, std::strerror(err));
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

void Fd::Close(const std::string& what) {
  const int fd = Release();
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) FailErrno(what);
}

int OpenAt(int dirFd, const std::string& name, int flags, unsigned mode) {
  int fd;
  do {
    fd = ::openat(dirFd, name.c_str(), flags, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return fd;
}

Fd OpenRegular(int dirFd, const std::string& name, int flags, Access access,
               const std::string& what, struct stat* st) {
  const int fd = OpenAt(dirFd, name, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // O_NOFOLLOW met a symbolic link.
    if (errno == ELOOP && (flags & O_NOFOLLOW)) {
      Fail(access == Access::Read ? core::dos::kFileNotFound : core::dos::kPathFileAccess,
           what + ": a symbolic link");
    }
    FailErrno(what);
  }
  Fd file(fd);
  if (StatOpen(fd, *st) != 0) FailErrno(what);
  if (!S_ISREG(st->st_mode)) Fail(core::dos::kPathFileAccess, what + ": not a regular file");
  return file;
}

void WriteAll(int fd, std::string_view bytes, const std::string& what) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno(what);
    }
    if (n == 0) Fail(core::dos::kDiskFull, what + ": nothing written");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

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
  id.modified = ModifiedNanos(st);
  id.owner = static_cast<std::uint32_t>(st.st_uid);
  id.group = static_cast<std::uint32_t>(st.st_gid);
  id.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  return id;
}

int FlockNow(int fd, int op) {
  int rc;
  do {
    rc = ::flock(fd, op | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

}  // namespace zephanor::platform::posix
