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

// True when the file is a regular file that can be opened for reading.
bool FileExists(const std::string& dosPath);
// The whole contents of a file opened for reading (shared); a file larger
// than kReadLimit fails with 7.
std::string ReadFile(const std::string& dosPath);
// Reads a file opened for reading (shared) from its start, handing its bytes
// to take a piece at a time until take returns false or the file ends: only
// one piece is held, whatever the size of the file.
void ReadFilePieces(const std::string& dosPath, const std::function<bool(std::string_view)>& take);
// Creates or replaces a file with the given contents.
void WriteFile(const std::string& dosPath, const std::string& bytes);
// Creates the file with the given contents only when no file of that name
// exists, in one operation. Returns false when it exists.
bool CreateNewFile(const std::string& dosPath, const std::string& bytes);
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
// Writes the file completely and flushed to a temporary file in its
// directory, then renames it into place. With replace false an existing file
// of that name is never replaced (DosError 58).
void WriteFileSafely(const std::string& dosPath, const std::string& bytes, bool replace);
// Appends to a file (shared), creating it when missing.
void AppendFile(const std::string& dosPath, const std::string& bytes);
// The last byte of a regular file; nothing when the file is empty, missing
// or cannot be read. Never fails.
std::optional<char> LastByte(const std::string& dosPath);
// Opens a file for appending (creating it when missing) and returns its
// length in bytes.
std::int64_t AppendLength(const std::string& dosPath);
void DeleteFile(const std::string& dosPath);
// Creates one directory level (its parent must exist).
void MakeDirectory(const std::string& dosPath);
// The regular files matching a pattern such as "C:\MAIL\*.MSG", in the order
// the host lists them, spelled as on the host. Hidden names (".x"), names no
// DOS name can spell, directories, symbolic links and other objects are left
// out. A missing directory gives an empty list.
std::vector<std::string> ListFiles(const std::string& dosPattern);
// The same, appending to names as they are found, so that a listing that
// fails part-way keeps what it had found.
void ListFiles(const std::string& dosPattern, std::vector<std::string>& names);

}  // namespace zephanor::platform
