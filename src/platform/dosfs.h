#pragma once
// The DOS view of the host file system. Paths are DOS paths: an optional
// drive letter, "\" or "/" as separators, names matched without regard to
// case. Every failure throws DosError with the DOS error code. No operation
// waits on a file that is not a regular file (it fails with 75), and files
// are written and appended to without following a symbolic link. The run
// works in its directories through Directory handles (directory.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory.h"

namespace zephanor::platform {

// The current directory the DOS way: "C:\HOME\FIDO" (upper case).
std::string CurrentDirectory();

// The DOS path that names a host path given by the sysop ("/var/spool/ftn",
// "../out", "C:\\Fido" on Windows), the DOS way: drive letter, colon and
// the names below the drive's host directory, "\"-separated, upper case.
// Nothing needs to exist. Throws DosError (76) when no drive reaches it.
std::string DosPathOf(const std::string& hostPath);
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
// Opens the directory of the file a DOS path names ("C:\FIDO\OUT",
// "ZEPHANOR.CTL", "X:NAME"). A path without a file name or with a wildcard
// fails with 64, a missing directory on the way with 76.
FileInDirectory OpenFileDirectory(const std::string& dosPath);

// Reads a file opened for reading (shared) from its start, handing its bytes
// to take a piece at a time until take returns false or the file ends: only
// one piece is held, whatever the size of the file.
void ReadFilePieces(const std::string& dosPath, const std::function<bool(std::string_view)>& take);
// A file this process holds locked until it deletes it or ends (killed
// too), so that others can tell a live holder from a file left behind.
class HeldFile {
 public:
  virtual ~HeldFile() = default;
  // Removes the file, then lets go of the lock. Throws DosError when the
  // file cannot be removed (the lock goes all the same).
  virtual void Delete() = 0;
};
enum class Claim {
  Taken,  // the file is now this process's (or, only looking, there is none)
  Live,   // a live process holds the file
  Left,   // the file is there, and nobody holds it
};
struct ClaimResult {
  Claim claim = Claim::Taken;
  std::unique_ptr<HeldFile> held;  // with Taken when creating
};
// Creates the file with the given contents only when none of that name
// exists, already locked when it appears (written under a temporary name,
// locked, then linked into place). With create false it only looks. An
// existing file is tested with a lock attempt that never waits and never
// hinders its holder.
ClaimResult ClaimFile(const std::string& dosPath, const std::string& bytes, bool create);
// Appends to a file (shared), creating it when missing.
void AppendFile(const std::string& dosPath, const std::string& bytes);
// The last byte of a regular file; nothing when the file is empty, missing
// or cannot be read. Never fails.
std::optional<char> LastByte(const std::string& dosPath);
// Opens a file for appending (creating it when missing) and returns its
// length in bytes.
std::int64_t AppendLength(const std::string& dosPath);
void DeleteFile(const std::string& dosPath);

}  // namespace zephanor::platform
