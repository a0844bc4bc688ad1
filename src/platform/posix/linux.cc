// The calls only Linux (or only some POSIX systems) has, each beside the
// POSIX way used elsewhere: where a port to another POSIX system starts.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/posix/host.h"

// A build for another POSIX system can be tried here: ZEPHANOR_POSIX_FALLBACKS
// takes the fallbacks beside every Linux-only call.
#if defined(__linux__) && !defined(ZEPHANOR_POSIX_FALLBACKS)
#define ZEPHANOR_LINUX_CALLS 1
#else
#define ZEPHANOR_LINUX_CALLS 0
#endif

namespace zephanor::platform::posix {

#if ZEPHANOR_LINUX_CALLS
const SyncMethod kBatchSync = SyncMethod::FileSystem;
#else
const SyncMethod kBatchSync = SyncMethod::EachFile;
#endif

bool SyncFileSystem([[maybe_unused]] int fd, [[maybe_unused]] const std::string& what) {
#if ZEPHANOR_LINUX_CALLS
  while (::syncfs(fd) != 0) {
    if (errno != EINTR) FailErrno(what);
  }
  return true;
#else
  return false;
#endif
}

int SyncData(int fd) {
#if defined(_POSIX_SYNCHRONIZED_IO) && _POSIX_SYNCHRONIZED_IO > 0
  return ::fdatasync(fd);
#else
  return ::fsync(fd);
#endif
}

bool StatEntry(int dirFd, const std::string& name, struct stat& st) {
  return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int StatOpen(int fd, struct stat& st) {
#if ZEPHANOR_LINUX_CALLS && defined(AT_EMPTY_PATH)
  return ::fstatat(fd, "", &st, AT_EMPTY_PATH);
#else
  return ::fstat(fd, &st);
#endif
}

bool RenameNoReplace(int dirFd, const std::string& from, const std::string& to) {
#if ZEPHANOR_LINUX_CALLS && defined(RENAME_NOREPLACE)
  if (::renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
#endif
  // A second name that fails where the name is taken, then the first goes.
  if (::linkat(dirFd, from.c_str(), dirFd, to.c_str(), 0) != 0) return false;
  ::unlinkat(dirFd, from.c_str(), 0);
  return true;
}

std::int64_t ModifiedNanos(const struct stat& st) {
#ifdef __APPLE__
  const struct timespec& t = st.st_mtimespec;
#else
  const struct timespec& t = st.st_mtim;
#endif
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

namespace {

// The value of a "Name:  1234 kB" line of /proc/meminfo, in bytes; -1 when
// there is none.
std::int64_t MemInfoBytes(const std::string& field) {
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, field.size() + 1, field + ":") != 0) continue;
    std::istringstream value(line.substr(field.size() + 1));
    std::int64_t kb = -1;
    if (value >> kb) return kb * 1024;
  }
  return -1;
}

}  // namespace

std::int64_t AvailableMemory() {
  // What Linux could give without swapping; else the free pages.
  const std::int64_t available = ZEPHANOR_LINUX_CALLS ? MemInfoBytes("MemAvailable") : -1;
  if (available >= 0) return available;
#ifdef _SC_AVPHYS_PAGES
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  if (pages > 0) return static_cast<std::int64_t>(pages) * ::sysconf(_SC_PAGESIZE);
#endif
  return -1;
}

std::int64_t VirtualSize() {
  std::ifstream in("/proc/self/statm");
  std::int64_t pages = 0;
  if (!(in >> pages)) return 0;
  return pages * ::sysconf(_SC_PAGESIZE);
}

}  // namespace zephanor::platform::posix
