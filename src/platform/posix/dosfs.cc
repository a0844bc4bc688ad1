// The DOS view of a POSIX file system: drive letters mapped to host
// directories, "\" and "/" as separators, names found without regard to case
// and new names created in lower case, failures as DOS error codes.

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/dos_error.h"
#include "core/dos_names.h"
#include "platform/directory.h"
#include "platform/dosfs.h"
#include "platform/posix/host.h"
#include "platform/host.h"

namespace zephanor::platform {

using core::DosError;
namespace dos = core::dos;
using core::AsciiUpper;
using core::LowerCaseName;
using core::SameIgnoringCase;
using core::WildcardMatch;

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

// ---------------------------------------------------------------------------
// Host paths

std::vector<std::string> SplitHost(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string JoinHost(const std::vector<std::string>& parts) {
  if (parts.empty()) return "/";
  std::string path;
  for (const std::string& p : parts) path += "/" + p;
  return path;
}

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

// The host directory of a drive letter: ZEPHANOR_DRIVE_X, else the host root.
// Symbolic links in it are resolved so that it compares with getcwd().
std::vector<std::string> DriveRoot(char letter) {
  const std::string var = std::string("ZEPHANOR_DRIVE_") + AsciiUpper(letter);
  const char* value = ::getenv(var.c_str());
  if (value == nullptr || *value == '\0') return {};
  std::string dir = value;
  if (dir.front() != '/') dir = HostCwd() + "/" + dir;
  if (char* real = ::realpath(dir.c_str(), nullptr)) {
    dir = real;
    ::free(real);
  }
  return SplitHost(dir);
}

bool IsMapped(char letter) {
  const std::string var = std::string("ZEPHANOR_DRIVE_") + letter;
  const char* value = ::getenv(var.c_str());
  return value != nullptr && *value != '\0';
}

bool Below(const std::vector<std::string>& path, const std::vector<std::string>& root) {
  if (root.size() > path.size()) return false;
  for (std::size_t i = 0; i < root.size(); ++i) {
    if (path[i] != root[i]) return false;
  }
  return true;
}

struct CurrentPlace {
  char drive = 'C';
  std::vector<std::string> root;  // the drive's host directory
  std::vector<std::string> cwd;   // the host current directory
};

CurrentPlace Current() {
  CurrentPlace place;
  place.cwd = SplitHost(HostCwd());
  bool found = false;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!IsMapped(letter)) continue;
    std::vector<std::string> root = DriveRoot(letter);
    if (!Below(place.cwd, root)) continue;
    if (!found || root.size() > place.root.size()) {
      place.drive = letter;
      place.root = std::move(root);
      found = true;
    }
  }
  if (!found) {
    place.drive = 'C';
    place.root = DriveRoot('C');
  }
  return place;
}

struct DosPath {
  char drive = 0;  // 0: the current drive
  bool rooted = false;
  std::vector<std::string> names;
};

DosPath ParseDos(std::string_view path) {
  DosPath parsed;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    parsed.drive = AsciiUpper(path[0]);
    path.remove_prefix(2);
  }
  parsed.rooted = !path.empty() && (path[0] == '\\' || path[0] == '/');
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parsed.names.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parsed;
}

// The entry of a directory that a DOS name means: the exact name, else the
// first entry equal without regard to case; "" when there is none.
// The names of a directory, listed once and listed again only when the
// directory itself changed (its inode or modification time): a path that is
// resolved again and again (the log's, the semaphore's) costs a stat, not a
// listing, each time.
const std::vector<std::string>& ListingOf(const std::string& dir) {
  struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec modified {};
    std::vector<std::string> names;
  };
  static std::map<std::string, Listing> listings;
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) FailErrno(dir);
  Listing& l = listings[dir];
  if (!l.names.empty() && l.device == st.st_dev && l.inode == st.st_ino &&
      l.modified.tv_sec == st.st_mtim.tv_sec && l.modified.tv_nsec == st.st_mtim.tv_nsec) {
    return l.names;
  }
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) FailErrno(dir);
  l = Listing{st.st_dev, st.st_ino, st.st_mtim, {}};
  while (const dirent* e = ::readdir(d)) l.names.emplace_back(e->d_name);
  ::closedir(d);
  return l.names;
}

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
  const DosPath dos = ParseDos(dosPath);
  const CurrentPlace here = Current();
  const char drive = dos.drive ? dos.drive : here.drive;

  std::vector<std::string> host;
  std::size_t floor = 0;  // ".." never climbs above the drive's directory
  if (dos.rooted || drive != here.drive) {
    host = drive == here.drive ? here.root : DriveRoot(drive);
    floor = host.size();
  } else {
    host = here.cwd;
    floor = Below(here.cwd, here.root) ? here.root.size() : 0;
  }

  for (std::size_t i = 0; i < dos.names.size(); ++i) {
    const std::string& name = dos.names[i];
    if (name == ".") continue;
    if (name == "..") {
      if (host.size() > floor) host.pop_back();
      continue;
    }
    const bool last = i + 1 == dos.names.size();
    std::string entry;
    try {
      entry = FindEntry(JoinHost(host), name);
    } catch (const DosError& e) {
      // ENOTDIR: a file stands where a directory should be.
      if (e.code() == dos::kFileNotFound || e.code() == dos::kPathNotFound) {
        Fail(dos::kPathNotFound, e.what());
      }
      throw;
    }
    if (entry.empty()) {
      if (!last) Fail(dos::kPathNotFound, JoinHost(host) + "/" + name);
      entry = LowerCaseName(name);
    }
    host.push_back(std::move(entry));
  }
  return JoinHost(host);
}

}  // namespace

std::string CurrentDirectory() {
  const CurrentPlace here = Current();
  std::string dos(1, here.drive);
  dos += ":";
  const std::size_t skip = Below(here.cwd, here.root) ? here.root.size() : 0;
  for (std::size_t i = skip; i < here.cwd.size(); ++i) {
    dos += "\\";
    for (char c : here.cwd[i]) dos += AsciiUpper(c);
  }
  if (dos.size() == 2) dos += "\\";
  return dos;
}

std::string DisplayPath(const std::string& dosPath) { return HostPath(dosPath); }

std::string RemoveCommand(const std::string& displayPath) { return "rm '" + displayPath + "'"; }

std::string HostPath(const std::string& dosPath) { return Resolve(dosPath); }

bool NamesDevice(std::string_view) { return false; }

}  // namespace zephanor::platform
