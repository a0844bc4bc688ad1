#pragma once
// The DOS view of the host file system. Paths are DOS paths: an optional
// drive letter, "\" or "/" as separators, names matched without regard to
// case. Every failure throws DosError with the DOS error code. No operation
// waits on a file that is not a regular file (it fails with 75), and files
// are written and appended to without following a symbolic link. The run
// works in its directories through Directory handles (directory.h).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dosfs/directory.h"
#include "dosfs/directory_index.h"
#include "platform/file_system.h"

namespace zephanor::dosfs {

// The DOS path that names a host path given by the sysop ("/var/spool/ftn",
// "../out", "C:\\Fido" on Windows), the DOS way: drive letter, colon and
// the names below the drive's host directory, "\"-separated, upper case.
// Nothing needs to exist. Throws DosError (76) when no drive reaches it, or
// when its DOS path leads to a name beside it that differs only in case.
std::string DosPathOf(const std::string& hostPath);
// The host path a DOS path names: every existing component found in its
// directory exactly or else without regard to case; a missing last component
// in lower case. Throws DosError (76) when a directory on the way is missing.
std::string HostPath(const std::string& dosPath);
// The host path as the user would type it in a shell (on Windows without the
// long-path prefix), for messages to the user.
std::string DisplayPath(const std::string& dosPath);

// A file named by a DOS path: the directory it stands in, opened, and its
// name there as the host spells it (a missing one in lower case).
struct FileInDirectory {
  std::unique_ptr<Directory> directory;
  std::string name;
};
// Opens the directory of the file a DOS path names ("C:\FIDO\OUT",
// "ZEPHANOR.CTL", "X:NAME"). A path without a file name or with a wildcard
// fails with 64, a missing directory on the way with 76.
FileInDirectory OpenFileDirectory(const std::string& dosPath);

// The directories a run looks into: those of its own files (the
// configuration, the control files, the semaphore), each opened, and listed,
// once for the run and shared by every file named in it; and those its
// paths are resolved through, each listed at most once, and only where a
// name is not found as it is spelt.
class RunDirectories {
 public:
  struct File {
    Directory& directory;
    std::string name;  // as the host spells it, a missing one in lower case
  };
  // The directory of the file a DOS path names, opened at the first file
  // named in it; fails as OpenFileDirectory does.
  File Place(const std::string& dosPath);
  // What the free functions of the same names do, through the run's
  // directories.
  std::string HostPath(const std::string& dosPath) const;
  std::string DisplayPath(const std::string& dosPath) const;
  std::unique_ptr<Directory> OpenDirectory(
      const std::string& dosPath, platform::SyncMethod method = platform::BatchSync()) const;
  FileInDirectory OpenFileDirectory(const std::string& dosPath) const;

 private:
  struct Open {
    std::string host;  // the directory's host path
    std::unique_ptr<Directory> directory;
  };
  // A directory a path was resolved through; listed at its first name not
  // found as spelt, or as the run opened it. Opened for look-ups when needed.
  struct Looked {
    std::string host;
    std::unique_ptr<platform::HostDirectory> directory;
    std::optional<DirectoryIndex> index;
    std::optional<core::DosError> listingFailure;
  };
  // The entry of a host directory that a DOS name means; "" for none.
  std::string Entry(const std::string& dir, const std::string& name) const;
  Looked& LookInto(const std::string& dir) const;

  std::vector<Open> open_;
  // What resolving paths found: it changes no answer, only saves listings.
  mutable std::vector<Looked> looked_;
};

}  // namespace zephanor::dosfs
