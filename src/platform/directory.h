#pragma once
// A directory the run works in (netmail, WriteTo, main, log directory),
// resolved from its DOS path once and then kept open, with an index of its
// entries by name without regard to case. Every operation names a file of
// the directory itself, never a path: a listed host name is used as it is.
// Failures throw DosError with the DOS error code.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zephanor::platform {

// The largest file read whole; a larger one is refused with DOS error 7, as
// if it did not fit in memory, and TooLargeCause as its cause.
inline constexpr std::size_t kReadLimit = std::size_t{64} << 20;
std::string TooLargeCause(std::size_t limit);

// What tells that a file is still the one that was read: any write,
// replacement, change of owner or mode changes it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified = 0;  // modification time, nanoseconds since 1970
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t mode = 0;  // permission bits
  bool operator==(const FileIdentity&) const = default;
};

// A message as read: its bytes and the identity of the file they came from.
struct MessageFile {
  std::string bytes;
  FileIdentity identity;
};

// A temporary file written by the run: its name in the directory and its
// identity (which a name given to it later keeps).
struct Temporary {
  std::string name;
  FileIdentity identity;
};

enum class RunLock {
  Taken,  // this handle now holds the directory for the run
  Held,   // another run, or another handle of this directory, holds it
};

// How a directory makes written files durable: one flush of the whole file
// system (syncfs: on Linux, and there the cheapest for a batch by far), or a
// flush of each file written (fdatasync), then of the directory.
enum class SyncMethod { FileSystem, EachFile };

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
  Taken,    // the file is now this process's (or, only looking, there is none)
  Live,     // a live process holds the file
  Left,     // the file is there, and nobody holds it
  Unknown,  // the file is there; whether anyone holds it cannot be told here
};
// What stands under a name, as far as removing it goes.
enum class FileKind {
  Plain,
  ReadOnly,  // a plain file this user may not write (rm would ask; DOS's del refuses)
  Directory,
  Link,     // a symbolic link (on Windows, a reparse point that is no directory)
  Special,  // a FIFO, socket or device
};
struct ClaimResult {
  Claim claim = Claim::Taken;
  FileKind kind = FileKind::Plain;  // of what stands there, when not Taken
  std::unique_ptr<HeldFile> held;   // with Taken when creating
};

// Names given to a Directory operation are single DOS names ("5.MSG",
// "zephanor.log"): found exactly first, then without regard to case; a name
// that does not exist is created in lower case. A name that is not one file
// name (empty, ".", "..", a separator, a colon, a control byte, a wildcard)
// fails with 64. No operation waits on a file that is not a regular file:
// it fails with 75 (access denied), a symbolic link where a file is read
// with 53 (not found), where one is written with 75.
class Directory {
 public:
  virtual ~Directory() = default;

  // The host path of the directory, for texts and the journal.
  virtual const std::string& Where() const = 0;
  // True when both handles are the same directory.
  virtual bool SameAs(const Directory& other) const = 0;
  // What tells this directory from any other (its device and number on
  // it), kept in the journal; nothing when it cannot be told.
  virtual std::optional<std::pair<std::uint64_t, std::uint64_t>> Itself() const = 0;

  // --- The index -------------------------------------------------------
  // The host name a DOS name means here; nothing when there is none.
  virtual std::optional<std::string> Find(std::string_view name) const = 0;
  // Appends the regular files matching a pattern such as "*.MSG", in the
  // order the host listed them, spelled as on the host. Hidden names, names
  // no DOS name can spell, directories, links and other objects are left
  // out. When the listing the index was built from failed part-way, the
  // names found are appended and then its DosError is thrown.
  virtual void List(std::string_view pattern, std::vector<std::string>& names) const = 0;
  std::vector<std::string> List(std::string_view pattern) const;
  // Builds the index again from a new listing (what other programs made or
  // removed since the handle was opened).
  virtual void Rescan() = 0;

  // --- Files -------------------------------------------------------------
  // The whole file (a configuration or control file; links are followed).
  virtual std::string Read(std::string_view name, std::size_t limit = kReadLimit) = 0;
  // The same file from its start, handed to take 64 KiB at a time until take
  // returns false or the file ends: only one piece is held, whatever its size.
  virtual void ReadPieces(std::string_view name,
                          const std::function<bool(std::string_view)>& take) = 0;
  // A message: never through a link, and only when no other process holds
  // a lock on it (flock or fcntl); a message in use fails with 70 and is
  // left for a later run. The bytes come with the file's identity.
  virtual MessageFile ReadMessage(std::string_view name, std::size_t limit = kReadLimit) = 0;
  // Creates the file with the given bytes only when no file of that name
  // exists (without regard to case), in one operation. False when it exists.
  virtual bool CreateNew(std::string_view name, std::string_view bytes) = 0;
  // The same for a record of the run's own (the journal): only this run's
  // user may read or write the new file, whatever the umask.
  virtual bool CreateOwn(std::string_view name, std::string_view bytes) = 0;
  // The identity of the file of that name when nobody but this run's user
  // or the administrator can have written it: a regular file one of them
  // owns, that nobody else may write, with no second name. Nothing for
  // anything else or nothing there. Where files have no owners, a regular
  // file that is not a link.
  virtual std::optional<FileIdentity> OwnFile(std::string_view name) = 0;
  // Appends to the file, creating it when missing.
  virtual void Append(std::string_view name, std::string_view bytes) = 0;
  // Opens the file for appending (creating it when missing); its length.
  virtual std::int64_t AppendLength(std::string_view name) = 0;
  // The last byte of a regular file; nothing when the file is empty, missing
  // or cannot be read. Never fails.
  virtual std::optional<char> LastByte(std::string_view name) = 0;
  // The identity of the file of that name as it is now; nothing when there
  // is no such entry (a link or directory has an identity of its own).
  virtual std::optional<FileIdentity> Identity(std::string_view name) = 0;
  virtual void Delete(std::string_view name) = 0;
  // Creates a subdirectory; one that exists fails with 75, as on DOS.
  virtual void MakeDirectory(std::string_view name) = 0;
  // Fails as creating a file here would (75 access denied, 70 read-only
  // file system), without creating one: a dry run's probe.
  virtual void CheckWritable() const = 0;

  // --- The run -----------------------------------------------------------
  // Takes the directory for the run without waiting, for the handle's life.
  // Another handle of the same directory finds it Held, in this process too:
  // open each directory once (see SameAs()).
  virtual RunLock LockForRun() = 0;
  // Removes the hidden temporary files (".zephanor-*.tmp") a killed run left.
  // Call it holding the lock. Returns how many went.
  virtual std::size_t RemoveTemporaries() = 0;
  // The semaphore: creates the file with the given bytes only when none of
  // that name exists, already locked when it appears, and held until
  // deleted (the HeldFile outlives the handle). With create false it only
  // looks. An existing file is tested with a lock attempt that never waits
  // and never hinders its holder; where this file system does not show a
  // lock taken before the file got its name (FUSE), one that looks unheld is
  // Unknown when creating (only looking writes nothing to find that out).
  virtual ClaimResult Claim(std::string_view name, const std::string& bytes, bool create) = 0;

  // --- Building blocks of CommitBatch ------------------------------------
  // Writes a new hidden temporary file ".zephanor-XXXXXX.tmp" completely;
  // with `like`, it gets that file's owner (where allowed), group and mode.
  // On failure nothing is left behind.
  virtual Temporary WriteTemporary(std::string_view bytes, const FileIdentity* like) = 0;
  // Removes a temporary file; never fails.
  virtual void DropTemporary(const std::string& temp) noexcept = 0;
  // Gives a temporary file the name of an existing file, replacing it.
  virtual void ReplaceWith(const std::string& temp, std::string_view name) = 0;
  // Gives a temporary file a new name without replacing anything: false,
  // with the temporary kept, when the name (any case) is taken by anything.
  // Sets the host name taken.
  virtual bool PlaceAs(const std::string& temp, std::string_view name, std::string& hostName) = 0;
  // Makes the contents of every file written through this handle since the
  // last call durable, with their names.
  virtual void SyncFiles() = 0;
  // Makes the names created, renamed and deleted here durable.
  virtual void SyncNames() = 0;
};

// Opens the directory a DOS path names ("C:\FIDO\NETMAIL", "NETMAIL\", "",
// "X:") and lists it once. A missing directory fails with 76.
std::unique_ptr<Directory> OpenDirectory(const std::string& dosPath);
std::unique_ptr<Directory> OpenDirectory(const std::string& dosPath, SyncMethod method);

}  // namespace zephanor::platform
