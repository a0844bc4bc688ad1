#pragma once
// The host's file system as the DOS view above it (dosfs/) uses it: a
// directory opened by its host path, operations on one exact host name in
// it, the files opened there, and where a DOS path leads on this host. Each
// system's half (posix/directory.cc and dosfs.cc, the same in win32/)
// implements it; unit tests put a directory in memory in its place. Names
// here are host names, found exactly or not at all: the DOS rules (case,
// wildcards, the index, new names in lower case) are the view's. Failures
// throw DosError with the DOS code of the host's error.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/dos_error.h"

namespace zephanor::platform {

// What tells that a file is still the one that was read: any write,
// replacement, change of owner or mode changes it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified = 0;  // modification time, nanoseconds since 1970
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t mode = 0;  // permission bits (on Windows the attributes)
  bool operator==(const FileIdentity&) const = default;
};

// What stands under a name.
enum class EntryKind : unsigned char { Regular, Dir, Link, Other };

// An entry as the host spells it: on a host that finds names without regard
// to case, not always as asked.
struct HostEntry {
  std::string name;
  EntryKind kind = EntryKind::Other;
};

enum class RunLock {
  Taken,  // this handle now holds the directory for the run
  Held,   // another run, or another handle of this directory, holds it
};

// How a directory makes written files durable: one flush of the whole file
// system (syncfs: on Linux, and there the cheapest for a batch by far), or a
// flush of each file written (fdatasync), then of the directory.
enum class SyncMethod { FileSystem, EachFile };
// The way this host makes a batch durable unless told otherwise.
SyncMethod BatchSync();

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

// The hidden file a directory's run lock may take (and the DOS view then
// knows to be there).
inline constexpr std::string_view kLockFileName = ".zephanor-lock";

// What a try for a file's lock (flock) found.
enum class FileLock {
  Taken,  // this handle now holds it
  Held,   // another holder has it
  None,   // no such lock here (the file system has none, or the host holds files otherwise)
};

// A file opened in a host directory. Reads and writes never wait on
// anything but the disk.
class HostFile {
 public:
  virtual ~HostFile() = default;
  // The file's identity as it was opened (not for a file just created).
  virtual const FileIdentity& Opened() const = 0;
  // Its identity now.
  virtual FileIdentity Now() = 0;
  // Reads at most `size` bytes from the position: how many, 0 at the end.
  virtual std::size_t Read(char* into, std::size_t size) = 0;
  // The same from an offset.
  virtual std::size_t ReadAt(std::int64_t offset, char* into, std::size_t size) = 0;
  // Writes all the bytes.
  virtual void Write(std::string_view bytes) = 0;
  // Why another process is still at work on the file, by the locks that
  // tell it ("in use (flock)"); nothing when none holds one.
  virtual std::optional<std::string> LockedElsewhere() = 0;
  // Takes the file's lock, exclusive or shared, without waiting.
  virtual FileLock TryLock(bool /*exclusive*/) { return FileLock::None; }
  // Gives the file the owner (where allowed), group and permission bits of
  // `like`, never set-ID, sticky or execute bits (on Windows its archive,
  // hidden and system attributes); its identity after.
  virtual FileIdentity TakeOn(const FileIdentity& like) = 0;
  // Makes the contents durable.
  virtual void Flush() = 0;
  // Closes now, so that a failure of the last write-back is reported.
  virtual void Close() = 0;
};

// A directory of the host, kept open: names in it are reached through the
// open directory itself, never through a path walked again.
class HostDirectory {
 public:
  virtual ~HostDirectory() = default;

  // The host path it was opened by, for texts.
  virtual const std::string& Path() const = 0;
  // Its device and number on it, what tells it from any other; nothing when
  // it cannot be told.
  virtual std::optional<std::pair<std::uint64_t, std::uint64_t>> Itself() const = 0;
  // Fails as creating a file here would, without creating one.
  virtual void CheckWritable() const = 0;
  // Takes the directory for the run without waiting, for this object's life
  // (perhaps by a hidden file kLockFileName in it).
  virtual RunLock LockForRun() = 0;

  // Hands `take` every entry but "." and "..", in the order the host lists
  // them. A listing that fails part-way has handed what it found and
  // returns the failure.
  using TakeEntry = std::function<void(const std::string& name, EntryKind kind)>;
  virtual std::optional<core::DosError> List(const TakeEntry& take) = 0;
  // What stands under the name now, links not followed; nothing only when
  // nothing does (any other failure reads as something there).
  virtual std::optional<HostEntry> Probe(const std::string& name) const = 0;
  // The identity of what stands under the name, links not followed;
  // nothing when nothing does.
  virtual std::optional<FileIdentity> Identity(const std::string& name) = 0;
  // The same, only for a regular file with no second name that nobody but
  // this run's user or the administrator can have written (where files have
  // no owners: any regular file with one name).
  virtual std::optional<FileIdentity> OwnFile(const std::string& name) = 0;

  // Opens a plain file on a disk, checked on the opened file before a byte
  // is read or written. What stands there and is not one (a directory, a
  // link not followed, a FIFO, a device) is not used: nothing, with its
  // kind in `found`.
  enum class Use {
    Read,     // to read from the start, links followed (a configuration file)
    Message,  // to read, no link followed; in use elsewhere where the host tells so at once
    Inspect,  // to read, no link followed
    Append,   // to append to, created when missing, no link followed
  };
  virtual std::unique_ptr<HostFile> Open(const std::string& name, Use use, EntryKind& found) = 0;
  // Creates the file for writing, never through a link, only when nothing
  // of that name is there: nullptr when something is. An `own` file is for
  // the run's user alone; one made `like` an existing file (see
  // HostFile::TakeOn) starts as private; any other gets the usual bits.
  virtual std::unique_ptr<HostFile> Create(const std::string& name, bool own,
                                           const FileIdentity* like) = 0;
  virtual void Remove(const std::string& name) = 0;
  // Removes what a killed run left: false when it is gone or may not be
  // removed (in use, not a file); throws for any other failure.
  virtual bool RemoveLeftover(const std::string& name) = 0;
  // False when something of that name is there.
  virtual bool MakeDirectory(const std::string& name) = 0;
  // Renames, replacing the target; or without replacing, false when the
  // target name is taken.
  virtual void RenameOver(const std::string& from, const std::string& to) = 0;
  virtual bool RenameNew(const std::string& from, const std::string& to) = 0;

  // Flushes the whole file system the directory is on; false where the
  // host has no such call.
  virtual bool SyncFileSystem() = 0;
  // Makes the contents of the file durable; a file gone since is nothing to do.
  virtual void SyncFile(const std::string& name) = 0;
  // Makes the names created, renamed and deleted here durable.
  virtual void SyncNames() = 0;
  // True when a file created for the run's batch is to be flushed while it
  // is still open (Windows: reopening a file to flush it costs more).
  virtual bool FlushWhileWriting() const { return false; }

  // --- The semaphore ------------------------------------------------------
  // A fresh hidden name for a file of the semaphore's own, each call another.
  using FreshName = std::function<std::string()>;
  // True where a file is held from its creation (on Windows by the share
  // mode of the handle that makes it), and CreateHeld() makes it; elsewhere
  // the DOS view makes it under a hidden name, locks it (HostFile::TryLock)
  // and then gives it its name (LinkNew).
  virtual bool HeldFromCreation() const { return false; }
  // Creates the file with the bytes, held from before anyone can see it
  // and without replacing anything; nullptr when something of that name is
  // there.
  virtual std::unique_ptr<HeldFile> CreateHeld(const std::string& name, const std::string&) {
    throw core::DosError(core::dos::kIoError, Path() + ": " + name + " held only once made");
  }
  // Gives the file `from` the name `to` too, never replacing anything: Moved
  // where the file system has no second names and it was renamed instead,
  // Taken when something has that name.
  enum class Link { Linked, Moved, Taken };
  virtual Link LinkNew(const std::string& /*from*/, const std::string& to) {
    throw core::DosError(core::dos::kIoError, Path() + ": " + to + " cannot be linked");
  }
  // Another handle of this directory, for a held file that outlives this one.
  virtual std::unique_ptr<HostDirectory> Duplicate() const {
    throw core::DosError(core::dos::kIoError, Path() + ": no second handle");
  }
  // True when something of that name is there; any other failure throws.
  virtual bool NameTaken(const std::string& name) = 0;
  // Who holds what stands under that name, and what it is, where files are
  // held from their creation (elsewhere the DOS view tells it by the lock);
  // nothing when it went (or was replaced) while it was looked at.
  struct Holder {
    platform::Claim claim;
    FileKind kind;
  };
  virtual std::optional<Holder> HolderOf(const std::string& name) {
    throw core::DosError(core::dos::kIoError, Path() + ": " + name + " held only once made");
  }
  // What stands under the name, as far as removing it goes, and its
  // identity, links not followed; nothing when nothing does.
  struct Found {
    FileKind kind;
    FileIdentity identity;
  };
  virtual std::optional<Found> Removal(const std::string& name) {
    throw core::DosError(core::dos::kIoError, Path() + ": " + name + " not looked at here");
  }
};

// Opens the directory at a host path (as HostPath() or Path() gave it). A
// missing one, or a file, fails with 76.
std::unique_ptr<HostDirectory> OpenHostDirectory(const std::string& host);

// --- Where DOS paths lead on this host (each half's dosfs.cc) ---------------

// The entry of a host directory that a DOS name means; "" when none does.
using FindEntry = std::function<std::string(const std::string& dir, const std::string& name)>;
// The host path a DOS path names from where the run stands, each name found
// in its directory through `find`, a missing last name in lower case; the
// drive letters as this host has them (on POSIX by ZEPHANOR_DRIVE_X, else
// the root; on Windows the system's own). Throws DosError (76) when a
// directory on the way is missing, (64) for a name no path may hold.
std::string WalkDosPath(const std::string& dosPath, const FindEntry& find);
// The current directory the DOS way: "C:\HOME\FIDO" (upper case).
std::string CurrentDirectory();
// The DOS path of a host path as the drives reach it, nothing looked up:
// drive letter, colon, the names "\"-separated, upper case. Also the host
// path made full, when its last name is to be compared with what the DOS
// path leads to ("" when the host finds every name without regard to case).
struct DosSpelling {
  std::string dosPath;
  std::string fullHostPath;
};
DosSpelling DosSpellingOf(const std::string& hostPath);
// The shell command that removes what stands at a displayed path, of that
// kind, without a question asked (rm -f, del /f for a read-only file; rmdir,
// which removes only an empty directory, for a directory).
std::string RemoveCommand(const std::string& displayPath, FileKind kind = FileKind::Plain);
// Why a path or name leads to a device rather than a file ("COM5 is a
// device"): on Windows NUL, CON, COM1 and the like, and paths into the
// system's objects ("\\.\", "\\?\", "\??\"); nothing when it does not,
// and always on POSIX.
std::optional<std::string> DeviceIn(std::string_view dosPath);
// The host's separator of the names in a path.
char HostSeparator();

}  // namespace zephanor::platform
