#pragma once
// The DOS view of the host file system. Paths are DOS paths: an optional
// drive letter, "\" or "/" as separators, names matched without regard to
// case. A path is resolved once, to a directory handle (directory.h) and a
// name in it; every operation on a file goes through the handle. Failures
// throw DosError with the DOS error code.

#include <memory>
#include <string>

#include "platform/directory.h"

namespace zephanor::platform {

// The current directory the DOS way: "C:\HOME\FIDO" (upper case).
std::string CurrentDirectory();

// The host path a DOS path names: every existing component found in its
// directory exactly or else without regard to case; a missing last component
// in lower case. Throws DosError (76) when a directory on the way is missing.
std::string HostPath(const std::string& dosPath);
// The host path as the user would type it in a shell (on Windows without the
// long-path prefix), for messages to the user.
std::string DisplayPath(const std::string& dosPath);
// The shell command that removes the file at a displayed path.
std::string RemoveCommand(const std::string& displayPath);

// A file named by a DOS path: the directory it stands in, opened, and its
// name there as the host spells it (a missing one in lower case).
struct FileInDirectory {
  std::unique_ptr<Directory> directory;
  std::string name;
};
// Opens the directory of the file a DOS path names ("C:\FIDO\ZEPHANOR.LOG",
// "ZEPHANOR.SEM", "X:NAME"). A path without a file name or with a wildcard
// fails with 64, a missing directory on the way with 76.
FileInDirectory OpenFileDirectory(const std::string& dosPath);

}  // namespace zephanor::platform
