/*
 * Turns failed system calls into DosError exceptions and gives each descriptor one owner that
 * closes it.
 */
#include "platform/posix/host.h"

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
  // Released first, so that the destructor does not close the number again when this throws; an
  // interrupted close is not retried.
  const int fd = Release();
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) FailErrno(what);
}

}  // namespace zephanor::platform::posix
