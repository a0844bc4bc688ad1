#pragma once
// What the files of the POSIX half share: failures as DOS errors, a
// descriptor closed with its owner, and the calls only some systems have.
// Not used outside it.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace zephanor::platform::posix {

[[noreturn]] void Fail(int code, const std::string& what);
// Fails with the DOS code of errno.
[[noreturn]] void FailErrno(const std::string& what);

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd();
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now, so that a failure of the last write-back is reported.
  void Close(const std::string& what);

 private:
  int fd_;
};

// --- What only some systems offer (linux.cc) ----------------------------
// Each call below uses a Linux call where it is there and otherwise the
// POSIX way, or says that there is none; a port to another POSIX system
// starts here.

// How a directory flushes a batch by default: one flush of the file system
// where there is one.
extern const SyncMethod kBatchSync;
// Flushes the file system the descriptor is on; false when the system has
// no such call (then each file is flushed by itself).
bool SyncFileSystem(int fd, const std::string& what);
// Flushes a file's contents (fdatasync where the system has it, else
// fsync); 0, or -1 with errno.
int SyncData(int fd);
// The entry's status without following a link; false with errno.
bool StatEntry(int dirFd, const std::string& name, struct stat& st);
// An open file's status by the same call as StatEntry() where the system
// has one (fstatat with AT_EMPTY_PATH), so that identities taken either way
// compare: a preloaded clock such as libfaketime rewrites the times fstat
// gives and not those of fstatat. 0, or -1 with errno.
int StatOpen(int fd, struct stat& st);
// Gives `from` the name `to` only when nothing has it; false with errno
// (EEXIST: taken).
bool RenameNoReplace(int dirFd, const std::string& from, const std::string& to);
// The modification time in nanoseconds since 1970.
std::int64_t ModifiedNanos(const struct stat& st);
// Bytes of memory the system has available; -1 when it cannot tell.
std::int64_t AvailableMemory();
// The process's virtual size in bytes; 0 when unknown.
std::int64_t VirtualSize();

}  // namespace zephanor::platform::posix
