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

using posix::Fail;
using posix::FailErrno;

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

// The entry of a directory that a DOS name means: the exact name, else the
// first entry equal without regard to case; "" when there is none.
std::string FindEntry(const std::string& dir, const std::string& name) {
  const std::string exact = dir == "/" ? "/" + name : dir + "/" + name;
  struct stat st {};
  if (::lstat(exact.c_str(), &st) == 0) return name;
  if (errno != ENOENT) FailErrno(exact);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) FailErrno(dir);
  std::string found;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d);
    if (e == nullptr) break;
    if (SameIgnoringCase(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  // A listing cut short by an I/O error is that error, not a missing name.
  const int err = errno;
  ::closedir(d);
  if (found.empty() && err != 0) {
    errno = err;
    FailErrno(dir);
  }
  return found;
}

// Resolves a DOS path to a host path. Every directory on the way must exist;
// a missing last name is given in lower case.
std::string Resolve(const std::string& dosPath) {
  if (dosPath.find('\0') != std::string::npos) Fail(dos::kBadFileName, "NUL in path");
  const core::DriveMap drives = Drives();
  return core::ResolveDosPath(dosPath, drives, Current(drives), FindEntry);
}

}  // namespace

std::string CurrentDirectory() { return core::CurrentDosDirectory(Current(Drives())); }

std::string DosPathOf(const std::string& hostPath) {
  if (hostPath.find('\0') != std::string::npos) Fail(dos::kBadFileName, "NUL in path");
  const std::string full =
      !hostPath.empty() && hostPath.front() == '/' ? hostPath : HostCwd() + "/" + hostPath;
  const std::string dosPath = core::DosPathOfHost(full, Drives(), hostPath);
  // Names differing only in case are one DOS name, found exactly first: with
  // "MAIL" beside "Mail", the DOS path of "Mail" would lead to "MAIL".
  struct stat given {};
  struct stat led {};
  if (::stat(full.c_str(), &given) == 0 &&
      (::stat(Resolve(dosPath).c_str(), &led) != 0 || led.st_dev != given.st_dev ||
       led.st_ino != given.st_ino)) {
    throw DosError(dos::kPathNotFound, hostPath,
                   "its DOS path " + dosPath + " leads to a name beside it that differs only in case");
  }
  return dosPath;
}

std::string RemoveCommand(const std::string& displayPath, FileKind kind) {
  std::string quoted = "'";
  for (const char c : displayPath) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  switch (kind) {
    case FileKind::ReadOnly:
      return "rm -f " + quoted;
    case FileKind::Directory:
      return "rmdir " + quoted;
    default:
      return "rm " + quoted;
  }
}

std::string HostPath(const std::string& dosPath) { return Resolve(dosPath); }

std::optional<std::string> DeviceIn(std::string_view) { return std::nullopt; }

}  // namespace zephanor::platform
