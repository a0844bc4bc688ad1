#pragma once
// What every system's directory handle shares: the checks of DOS names, the
// index of entries and its bookkeeping, the choice of a host name, the
// create, place and read flows, the temporary-name loop and the semaphore's
// claim. A system's half (posix/directory.cc, win32/directory.cc) supplies
// the few operations on one exact host name below, and the handle's own run
// lock and flushes.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/dos_error.h"
#include "platform/directory.h"
#include "platform/directory_index.h"
#include "platform/host.h"

namespace zephanor::platform {

class DirectoryBase : public Directory {
 public:
  const std::string& Where() const override { return where_; }
  bool SameAs(const Directory& other) const override;
  std::optional<std::string> Find(std::string_view name) const override;
  void List(std::string_view pattern, std::vector<std::string>& names) const override;
  using Directory::List;
  void Rescan() override;

  std::string Read(std::string_view name, std::size_t limit) override;
  void ReadPieces(std::string_view name,
                  const std::function<bool(std::string_view)>& take) override;
  MessageFile ReadMessage(std::string_view name, std::size_t limit) override;
  bool CreateNew(std::string_view name, std::string_view bytes) override;
  bool CreateOwn(std::string_view name, std::string_view bytes) override;
  std::optional<FileIdentity> OwnFile(std::string_view name) override;
  void Append(std::string_view name, std::string_view bytes) override;
  std::int64_t AppendLength(std::string_view name) override;
  std::optional<char> LastByte(std::string_view name) override;
  std::optional<FileIdentity> Identity(std::string_view name) override;
  void Delete(std::string_view name) override;
  void MakeDirectory(std::string_view name) override;
  std::size_t RemoveTemporaries() override;
  ClaimResult Claim(std::string_view name, const std::string& bytes, bool create) override;
  Temporary WriteTemporary(std::string_view bytes, const FileIdentity* like) override;
  void DropTemporary(const std::string& temp) noexcept override;
  void ReplaceWith(const std::string& temp, std::string_view name) override;
  bool PlaceAs(const std::string& temp, std::string_view name, std::string& hostName) override;
  void SyncFiles() override;

 protected:
  using Kind = DirectoryIndex::Kind;

  // `separator` joins the directory's host path and a name in texts.
  DirectoryBase(std::string where, char separator, SyncMethod method);

  SyncMethod Method() const { return method_; }

  // The host path of a file here, for texts.
  std::string What(const std::string& host) const;
  // Takes a host name into the index.
  void Add(const std::string& host, Kind kind) { index_.Add(host, kind); }
  // Makes a new hidden file under a free name: the prefix, six random
  // letters and the suffix, tried until `create` makes one (false: the
  // name is taken). Returns the name.
  std::string CreateUnderFreeName(std::string_view prefix, std::string_view suffix,
                                  const std::function<bool(const std::string&)>& create);

  // --- A system's half: operations on one exact host name ---------------
  // Fills the index from a listing; a listing that fails part-way keeps
  // what it found and returns the failure, which List() then reports.
  virtual std::optional<core::DosError> ListInto(DirectoryIndex& index) = 0;
  // What stands under the name now, without following a link; nothing only
  // when nothing does (any other failure reads as something there).
  virtual std::optional<Kind> Probe(const std::string& host) const = 0;
  // Opens the file, links followed (a configuration or control file), and
  // hands `use` a reader from its start and its size.
  virtual void OpenToRead(const std::string& host,
                          const std::function<void(const ReadSome&, std::int64_t)>& use) = 0;
  // A message: never through a link, not while locked by another process.
  virtual MessageFile ReadMessageFile(const std::string& host, std::size_t limit) = 0;
  // Creates the file with the bytes only when nothing of that name is
  // there; false when something is. A failed write leaves nothing. A
  // temporary asks for its identity, and with `like` takes that file's
  // owner (where allowed), group and permission bits. Nothing made here has
  // set-ID, sticky or execute bits; an `own` file is for the run's user alone.
  virtual bool WriteNewFile(const std::string& host, std::string_view bytes,
                            const FileIdentity* like, FileIdentity* identity, bool own) = 0;
  // Opens the file for appending (created when missing), writes the bytes;
  // the length after, when asked for.
  virtual std::int64_t AppendTo(const std::string& host, std::string_view bytes,
                                bool wantLength) = 0;
  // The last byte of the file, links not followed; nothing when it is empty.
  virtual std::optional<char> LastByteOf(const std::string& host) = 0;
  virtual std::optional<FileIdentity> IdentityOf(const std::string& host) = 0;
  // See OwnFile(); links not followed.
  virtual std::optional<FileIdentity> OwnFileOf(const std::string& host) = 0;
  virtual void RemoveFile(const std::string& host) = 0;
  // Removes what a killed run left: false when it is gone or may not be
  // removed (in use, not a file); throws for any other failure.
  virtual bool RemoveLeftover(const std::string& host) = 0;
  // False when something of that name is there.
  virtual bool MakeSubdirectory(const std::string& host) = 0;
  // Renames, replacing the target or (no replace) failing with false when
  // the target name is taken.
  virtual void RenameOver(const std::string& from, const std::string& to) = 0;
  virtual bool RenameNew(const std::string& from, const std::string& to) = 0;
  // Makes the contents of the files durable.
  virtual void FlushFiles(const std::vector<std::string>& hosts) = 0;
  // The semaphore's claim (see Claim()): creates the file, held from before
  // anyone can see it and without replacing anything; nothing when
  // something of that name is there.
  virtual std::unique_ptr<HeldFile> CreateHeld(const std::string& host,
                                               const std::string& bytes) = 0;
  // True when something of that name is there; any other failure throws.
  virtual bool NameTaken(const std::string& host) = 0;
  // Who holds what stands under that name, and what it is; nothing when it
  // went (or was replaced) while it was looked at.
  struct Holder {
    platform::Claim claim;
    FileKind kind;
  };
  virtual std::optional<Holder> HolderOf(const std::string& host) = 0;
  // True when a lock CreateHeld() takes on a file before it gets its name
  // is seen through that name by another opening of it, as it is on local
  // file systems; an unheld-looking file then is unheld. Asked only by a
  // claim that creates: it may write (and removes) files of its own.
  virtual bool LockShownThroughLink() { return true; }
  // True when a temporary is durable once WriteNewFile() returns (the
  // system's half flushes each one by itself), so SyncFiles() skips it.
  virtual bool TemporaryDurableWhenWritten() const { return false; }

 private:
  using Entry = DirectoryIndex::Entry;

  static void CheckName(std::string_view name);
  // True when the index holds an entry of that name that is still on the
  // disk; one another program removed since the listing leaves the index.
  bool StillThere(std::string_view name);
  // The host name of an existing file: from the index, else the name as
  // given (made since the listing, or not there at all).
  std::string HostName(std::string_view name) const;
  // The host name to open or create: an existing entry keeps its spelling,
  // a new name is lower case.
  std::string NameToCreate(std::string_view name) const;
  // Takes an entry found on the disk (not made by this handle) into the index.
  void Learn(const std::string& host);
  bool CreateNewFile(std::string_view name, std::string_view bytes, bool own);
  void Renamed(const std::string& from, const std::string& to);

  std::string where_;
  char separator_;
  SyncMethod method_;
  std::mt19937_64 random_;
  DirectoryIndex index_;
  std::optional<core::DosError> listingFailure_;
  UnsyncedFiles unsynced_;
  // The temporaries this handle wrote that still have their hidden names:
  // kept out of the index, which would otherwise grow by a removed entry
  // for each of a long run's messages.
  std::unordered_set<std::string> temporaries_;
};

}  // namespace zephanor::platform
