#pragma once
// A directory the run works in (netmail, WriteTo, main, log directory),
// resolved from its DOS path once and then kept open, with an index of its
// entries by name without regard to case. Every operation names a file of
// the directory itself, never a path: a listed host name is used as it is.
// The DOS rules are here: the checks of names, the index and its
// bookkeeping, the choice of a host name, the create, place, read and claim
// flows and the temporary-name loop; the host's directory underneath only
// works on exact host names. Failures throw DosError with the DOS error code.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dosfs/directory_index.h"
#include "platform/file_system.h"

namespace zephanor::dosfs {

// The largest file read whole; a larger one is refused with DOS error 7, as
// if it did not fit in memory, and TooLargeCause as its cause.
inline constexpr std::size_t kReadLimit = std::size_t{64} << 20;
std::string TooLargeCause(std::size_t limit);

// A message as read: its bytes and the identity of the file they came from.
struct MessageFile {
  std::string bytes;
  platform::FileIdentity identity;
};

// A temporary file written by the run: its name in the directory and its
// identity (which a name given to it later keeps).
struct Temporary {
  std::string name;
  platform::FileIdentity identity;
};

struct ClaimResult {
  platform::Claim claim = platform::Claim::Taken;
  platform::FileKind kind = platform::FileKind::Plain;  // of what stands there, when not Taken
  std::unique_ptr<platform::HeldFile> held;             // with Taken when creating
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
  // The DOS view of an open host directory, listed now.
  Directory(std::unique_ptr<platform::HostDirectory> host, platform::SyncMethod method);
  virtual ~Directory() = default;
  Directory(Directory&&) noexcept = default;
  Directory& operator=(Directory&&) noexcept = default;

  // The host path of the directory, for texts and the journal.
  const std::string& Where() const;
  // True when both handles are the same directory.
  bool SameAs(const Directory& other) const;
  // What tells this directory from any other (its device and number on
  // it), kept in the journal; nothing when it cannot be told.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> Itself() const;

  // --- The index -------------------------------------------------------
  // The host name a DOS name means here; nothing when there is none.
  std::optional<std::string> Find(std::string_view name) const;
  // Appends the regular files matching a pattern such as "*.MSG", in the
  // order the host listed them, spelled as on the host. Hidden names, names
  // no DOS name can spell, directories, links and other objects are left
  // out. When the listing the index was built from failed part-way, the
  // names found are appended and then its DosError is thrown.
  void List(std::string_view pattern, std::vector<std::string>& names) const;
  std::vector<std::string> List(std::string_view pattern) const;
  // Builds the index again from a new listing (what other programs made or
  // removed since the handle was opened).
  void Rescan();
  // The index as listed and kept since, and the failure that cut the
  // listing short: what resolving a path through this directory may use
  // instead of listing it again.
  const DirectoryIndex& Index() const { return index_; }
  const std::optional<core::DosError>& ListingFailure() const { return listingFailure_; }

  // --- Files -------------------------------------------------------------
  // The whole file (a configuration or control file; links are followed).
  std::string Read(std::string_view name, std::size_t limit = kReadLimit);
  // The same file from its start, handed to take 64 KiB at a time until take
  // returns false or the file ends: only one piece is held, whatever its size.
  void ReadPieces(std::string_view name, const std::function<bool(std::string_view)>& take);
  // A message: never through a link, and only when no other process holds
  // a lock on it (flock or fcntl); a message in use fails with 70 and is
  // left for a later run. The bytes come with the file's identity.
  MessageFile ReadMessage(std::string_view name, std::size_t limit = kReadLimit);
  // The same into a MessageFile whose bytes are read over, so that the
  // memory of a message read before serves the next.
  void ReadMessage(std::string_view name, MessageFile& into, std::size_t limit = kReadLimit);
  // Creates the file with the given bytes only when no file of that name
  // exists (without regard to case), in one operation. False when it exists.
  bool CreateNew(std::string_view name, std::string_view bytes);
  // The same for a record of the run's own (the journal): only this run's
  // user may read or write the new file, whatever the umask.
  bool CreateOwn(std::string_view name, std::string_view bytes);
  // The identity of the file of that name when nobody but this run's user
  // or the administrator can have written it: a regular file one of them
  // owns, that nobody else may write, with no second name. Nothing for
  // anything else or nothing there. Where files have no owners, a regular
  // file that is not a link.
  std::optional<platform::FileIdentity> OwnFile(std::string_view name);
  // Appends to the file, creating it when missing.
  void Append(std::string_view name, std::string_view bytes);
  // Opens the file for appending (creating it when missing); its length.
  std::int64_t AppendLength(std::string_view name);
  // The last byte of a regular file; nothing when the file is empty, missing
  // or cannot be read. Never fails.
  std::optional<char> LastByte(std::string_view name);
  // The identity of the file of that name as it is now; nothing when there
  // is no such entry (a link or directory has an identity of its own).
  std::optional<platform::FileIdentity> Identity(std::string_view name);
  void Delete(std::string_view name);
  // Creates a subdirectory; one that exists fails with 75, as on DOS.
  void MakeDirectory(std::string_view name);
  // Fails as creating a file here would (75 access denied, 70 read-only
  // file system), without creating one: a dry run's probe.
  void CheckWritable() const;

  // --- The run -----------------------------------------------------------
  // Takes the directory for the run without waiting, for the handle's life.
  // Another handle of the same directory finds it Held, in this process too:
  // open each directory once (see SameAs()).
  platform::RunLock LockForRun();
  // Removes the hidden temporary files (".zephanor-*.tmp") a killed run left.
  // Call it holding the lock. Returns how many went.
  std::size_t RemoveTemporaries();
  // The semaphore: creates the file with the given bytes only when none of
  // that name exists, already locked when it appears, and held until
  // deleted (the HeldFile outlives the handle). With create false it only
  // looks. An existing file is tested with a lock attempt that never waits
  // and never hinders its holder; where this file system does not show a
  // lock taken before the file got its name (FUSE), one that looks unheld is
  // Unknown when creating (only looking writes nothing to find that out).
  ClaimResult Claim(std::string_view name, const std::string& bytes, bool create);

  // --- Building blocks of CommitBatch ------------------------------------
  // Writes a new hidden temporary file ".zephanor-XXXXXX.tmp" completely;
  // with `like`, it gets that file's owner (where allowed), group and mode.
  // On failure nothing is left behind.
  Temporary WriteTemporary(std::string_view bytes, const platform::FileIdentity* like);
  // Removes a temporary file; never fails.
  void DropTemporary(const std::string& temp) noexcept;
  // Gives a temporary file the name of an existing file, replacing it.
  void ReplaceWith(const std::string& temp, std::string_view name);
  // The same only while that file is still `identity`: false, with both
  // files kept, when it changed or went.
  bool ReplaceIfUnchanged(const std::string& temp, std::string_view name,
                          const platform::FileIdentity& identity);
  // Deletes the file only while it is still `identity`: Changed when it is
  // another now (kept), Gone when nothing is there.
  enum class Deletion { Deleted, Changed, Gone };
  Deletion DeleteIfUnchanged(std::string_view name, const platform::FileIdentity& identity);
  // Gives a temporary file a new name without replacing anything: false,
  // with the temporary kept, when the name (any case) is taken by anything.
  // Sets the host name taken.
  bool PlaceAs(const std::string& temp, std::string_view name, std::string& hostName);
  // Makes the contents of every file written through this handle since the
  // last call durable, with their names. True when that took one flush of
  // the whole file system, which made every other handle's files on it
  // durable too (see SyncedWith()).
  bool SyncFiles();
  // After a SyncFiles() of `flushed` that flushed its whole file system:
  // true when this handle is on that file system, its files then durable
  // without a flush of their own.
  bool SyncedWith(const Directory& flushed);
  // Makes the names created, renamed and deleted here durable.
  void SyncNames();

 private:
  using Kind = platform::EntryKind;
  using Entry = DirectoryIndex::Entry;

  static void CheckName(std::string_view name);
  // The host path of a file here, for texts.
  std::string What(const std::string& host) const;
  // True when the index holds an entry of that name that is still on the
  // disk; one another program removed since the listing leaves the index.
  bool StillThere(std::string_view name);
  // The host name of an existing file: from the index, else the name as
  // given (made since the listing, or not there at all).
  std::string HostName(std::string_view name) const;
  // The host name to open or create: an existing entry keeps its spelling,
  // a new name is lower case.
  std::string NameToCreate(std::string_view name) const;
  // Reads the open file (of that host name, for texts) to its end into
  // bytes, at most limit bytes: a longer file fails with 7. The size it had
  // when opened sizes the first read.
  void ReadBounded(platform::HostFile& file, const std::string& host, std::size_t limit,
                   std::string& bytes) const;
  // Opens a regular file; anything else fails with its DOS code.
  std::unique_ptr<platform::HostFile> OpenFile(const std::string& host,
                                               platform::HostDirectory::Use use);
  // Takes an entry found on the disk (not made by this handle) into the index.
  void Learn(const std::string& host);
  // Writes a new file under the host name; false when the name is taken. A
  // failed write leaves nothing.
  bool WriteNewFile(const std::string& host, std::string_view bytes, bool own,
                    const platform::FileIdentity* like, platform::FileIdentity* identity);
  bool CreateNewFile(std::string_view name, std::string_view bytes, bool own);
  void Renamed(const std::string& from, const std::string& to);
  // Takes a temporary of this handle's off its list; false when it is none.
  bool ForgetTemporary(const std::string& temp) noexcept;
  // Removes an entry by its host name, the index kept in step.
  void RemoveHost(const std::string& host);
  // A new hidden name: the prefix, six random letters and the suffix.
  std::string RandomName(std::string_view prefix, std::string_view suffix);

  std::unique_ptr<platform::HostDirectory> host_;
  platform::SyncMethod method_;
  std::mt19937_64 random_;
  DirectoryIndex index_;
  std::optional<core::DosError> listingFailure_;
  UnsyncedFiles unsynced_;
  // The temporaries this handle wrote that still have their hidden names, in
  // the order written (one that went is emptied, and leaves from the front):
  // kept out of the index, which would otherwise hold a removed entry for
  // each of a long run's messages.
  std::deque<std::string> temporaries_;
};

// Opens the directory a DOS path names ("C:\FIDO\NETMAIL", "NETMAIL\", "",
// "X:") and lists it once. A missing directory fails with 76.
std::unique_ptr<Directory> OpenDirectory(const std::string& dosPath);
std::unique_ptr<Directory> OpenDirectory(const std::string& dosPath, platform::SyncMethod method);

}  // namespace zephanor::dosfs
