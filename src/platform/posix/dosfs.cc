// Where DOS paths lead on a POSIX system: drive letters mapped to host
// directories by ZEPHANOR_DRIVE_X (else the host root), the current
// directory among them, and failures as DOS error codes.

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "core/dos_error.h"
#include "core/dos_path.h"
#include "platform/file_system.h"
#include "platform/host.h"
#include "platform/posix/host.h"

namespace zephanor::platform {

using core::DosError;
namespace dos = core::dos;

int DosCodeForHostError(int err) {
  // What DOS would have said of it; anything else is an I/O error. ELOOP is
  // a link where none is followed; ENXIO a FIFO without a reader, a socket, a
  // device gone.
  static constexpr std::pair<int, int> kCodes[] = {
      {ENOENT, dos::kFileNotFound},    {ENOTDIR, dos::kPathNotFound},
      {EACCES, dos::kPathFileAccess},  {EPERM, dos::kPathFileAccess},
      {EISDIR, dos::kPathFileAccess},  {ELOOP, dos::kPathFileAccess},
      {ENXIO, dos::kPathFileAccess},   {ENODEV, dos::kPathFileAccess},
      {ETXTBSY, dos::kPathFileAccess}, {EROFS, dos::kPermissionDenied},
      {EMFILE, dos::kTooManyFiles},    {ENFILE, dos::kTooManyFiles},
      {ENOSPC, dos::kDiskFull},        {EDQUOT, dos::kDiskFull},
      {EFBIG, dos::kDiskFull},         {ENAMETOOLONG, dos::kBadFileName},
      {EEXIST, dos::kFileExists},
  };
  for (const auto& [host, code] : kCodes) {
    if (host == err) return code;
  }
  return dos::kIoError;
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

}  // namespace

std::string CurrentDirectory() { return core::CurrentDosDirectory(Current(Drives())); }

std::string WalkDosPath(const std::string& dosPath, const FindEntry& find) {
  if (dosPath.find('\0') != std::string::npos) Fail(dos::kBadFileName, "NUL in path");
  const core::DriveMap drives = Drives();
  return core::ResolveDosPath(dosPath, drives, Current(drives), find);
}

DosSpelling DosSpellingOf(const std::string& hostPath) {
  const std::string full =
      !hostPath.empty() && hostPath.front() == '/' ? hostPath : HostCwd() + "/" + hostPath;
  return {core::DosPathOfHost(full, Drives(), hostPath), full};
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

std::optional<std::string> DeviceIn(std::string_view) { return std::nullopt; }

char HostSeparator() { return '/'; }

}  // namespace zephanor::platform
