/*
 * Turns a DOS name into an exact host name through the index, hands it to a virtual operation, and
 * afterwards brings the records into line with the disk. index_ holds what the last listing and
 * this handle's own work showed, temporaries_ the hidden files not yet placed, unsynced_ the names
 * SyncFiles() has still to flush. The index may lag behind the disk, so calls that must not
 * replace anything probe an indexed name first and leave the last word to the system's own create
 * or rename. A temporary goes from WriteTemporary() to ReplaceWith(), PlaceAs() or
 * DropTemporary().
 */
#include "platform/directory_base.h"

#include <algorithm>
#include <new>

#include "core/dos_names.h"

namespace zephanor::platform {

namespace dos = core::dos;
using core::DosError;

// A hint of 100 asks for 101 bytes, gets 100, and that short read ends the loop after one call. A
// hint of zero or less counts as unknown and starts with 65536.
std::string ReadBounded(const ReadSome& read, std::size_t limit, std::int64_t sizeHint,
                        const std::string& what) {
  if (sizeHint > 0 && static_cast<std::uint64_t>(sizeHint) > limit) {
    throw DosError(dos::kOutOfMemory, what, TooLargeCause(limit));
  }
  std::string bytes;
  // One read more than the size tells that the end was reached.
  std::size_t want = sizeHint > 0 ? static_cast<std::size_t>(sizeHint) + 1 : 65536;
  for (;;) {
    const std::size_t have = bytes.size();
    // One request is at most 1 GiB, whatever the hint.
    want = std::min<std::size_t>(want, std::size_t{1} << 30);
    bytes.resize(have + want);
    const std::size_t n = read(bytes.data() + have, want);
    // Cuts the buffer back to what arrived, so that the next round appends after real bytes and
    // not after the zeros resize() put there.
    bytes.resize(have + n);
    // A read of a regular file stops short only at its end.
    if (n < want) return bytes;
    if (bytes.size() > limit) throw DosError(dos::kOutOfMemory, what, TooLargeCause(limit));
    // What follows the size told is rare (a file still growing): small reads.
    want = 16384;
  }
}

DirectoryBase::DirectoryBase(std::string where, char separator, SyncMethod method)
    : where_(std::move(where)),
      separator_(separator),
      method_(method),
      random_(std::random_device{}()) {}

std::string DirectoryBase::What(const std::string& host) const {
  return !where_.empty() && where_.back() == separator_ ? where_ + host
                                                        : where_ + separator_ + host;
}

bool DirectoryBase::SameAs(const Directory& other) const {
  const auto* o = dynamic_cast<const DirectoryBase*>(&other);
  if (o == nullptr) return false;
  // A directory whose Itself() gives nothing equals no other, not even itself.
  const auto mine = Itself();
  return mine && mine == o->Itself();
}

void DirectoryBase::CheckName(std::string_view name) {
  if (!core::SingleFileName(name)) {
    throw DosError(dos::kBadFileName, "not a file name: " + std::string(name));
  }
}

std::optional<std::string> DirectoryBase::Find(std::string_view name) const {
  CheckName(name);
  if (const Entry* e = index_.Lookup(name)) return e->name;
  return std::nullopt;
}

// The names found are handed over before the failure is thrown, so a caller that catches it still
// has the part of the listing that worked.
void DirectoryBase::List(std::string_view pattern, std::vector<std::string>& names) const {
  index_.ListRegular(pattern, names);
  if (listingFailure_) throw *listingFailure_;
}

void DirectoryBase::Rescan() {
  index_.Clear();
  listingFailure_.reset();
  listingFailure_ = ListInto(index_);
  // The listing shows this handle's own temporaries as well; they are taken out again because
  // temporaries_ keeps track of them.
  for (const std::string& temp : temporaries_) index_.Remove(temp);
}

// Goes round again after dropping a vanished entry, since another spelling of the same DOS name
// may stand in the index: with README gone, Readme may still be there.
bool DirectoryBase::StillThere(std::string_view name) {
  const Entry* e = index_.Lookup(name);
  if (e == nullptr) return false;
  if (Probe(e->name)) return true;
  // Removes by a copy of the name, because e->name belongs to the very entry being removed.
  index_.Remove(std::string(e->name));
  return StillThere(name);
}

std::string DirectoryBase::HostName(std::string_view name) const {
  CheckName(name);
  if (const Entry* e = index_.Lookup(name)) return e->name;
  return std::string(name);
}

std::string DirectoryBase::NameToCreate(std::string_view name) const {
  CheckName(name);
  if (const Entry* e = index_.Lookup(name)) return e->name;
  return core::LowerCaseName(name);
}

// An entry that went before the probe is still taken in, as Other; StillThere() drops it later if
// the name is asked for.
void DirectoryBase::Learn(const std::string& host) { Add(host, Probe(host).value_or(Kind::Other)); }

void DirectoryBase::Renamed(const std::string& from, const std::string& to) {
  // A name in temporaries_ is kept out of the index, so the index is touched only when the old
  // name was not a temporary.
  if (temporaries_.erase(from) == 0) index_.Remove(from);
  Add(to, Kind::Regular);
  unsynced_.Renamed(from, to);
}

std::string DirectoryBase::Read(std::string_view name, std::size_t limit) {
  const std::string host = HostName(name);
  std::string bytes;
  OpenToRead(host, [&](const ReadSome& read, std::int64_t size) {
    bytes = ReadBounded(read, limit, size, What(host));
  });
  return bytes;
}

void DirectoryBase::ReadPieces(std::string_view name,
                               const std::function<bool(std::string_view)>& take) {
  OpenToRead(HostName(name), [&](const ReadSome& read, std::int64_t) {
    // Only one piece is held, whatever the size of the file.
    std::string piece(65536, '\0');
    for (;;) {
      const std::size_t n = read(piece.data(), piece.size());
      // Unlike in ReadBounded(), a short read does not end the loop, only an empty one does;
      // take() therefore never gets an empty piece.
      if (n == 0 || !take(std::string_view(piece.data(), n))) return;
    }
  });
}

MessageFile DirectoryBase::ReadMessage(std::string_view name, std::size_t limit) {
  return ReadMessageFile(HostName(name), limit);
}

bool DirectoryBase::CreateNew(std::string_view name, std::string_view bytes) {
  return CreateNewFile(name, bytes, false);
}

bool DirectoryBase::CreateOwn(std::string_view name, std::string_view bytes) {
  return CreateNewFile(name, bytes, true);
}

bool DirectoryBase::CreateNewFile(std::string_view name, std::string_view bytes, bool own) {
  CheckName(name);
  if (StillThere(name)) return false;
  const std::string host = core::LowerCaseName(name);
  // Anything of that name counts, a dangling link too (never followed).
  if (!WriteNewFile(host, bytes, nullptr, nullptr, own)) {
    // Something the index did not know holds the name: it is taken in, so that later lookups find
    // its spelling.
    Learn(host);
    return false;
  }
  Add(host, Kind::Regular);
  unsynced_.Written(host);
  return true;
}

void DirectoryBase::Append(std::string_view name, std::string_view bytes) {
  const std::string host = NameToCreate(name);
  AppendTo(host, bytes, false);
  Add(host, Kind::Regular);
  unsynced_.Written(host);
}

std::int64_t DirectoryBase::AppendLength(std::string_view name) {
  const std::string host = NameToCreate(name);
  const std::int64_t length = AppendTo(host, {}, true);
  Add(host, Kind::Regular);
  return length;
}

std::optional<char> DirectoryBase::LastByte(std::string_view name) {
  try {
    // Find() asks the index alone, so a name missing there gives nothing without a look at the
    // disk; a malformed name throws and ends as nothing too.
    const std::optional<std::string> host = Find(name);
    if (host) return LastByteOf(*host);
  } catch (const DosError&) {
  }
  return std::nullopt;
}

std::optional<FileIdentity> DirectoryBase::Identity(std::string_view name) {
  return IdentityOf(HostName(name));
}

std::optional<FileIdentity> DirectoryBase::OwnFile(std::string_view name) {
  return OwnFileOf(HostName(name));
}

void DirectoryBase::Delete(std::string_view name) {
  const std::string host = HostName(name);
  try {
    RemoveFile(host);
  } catch (const DosError&) {
    // A file that is already gone leaves the index, but the caller still gets the error. One that
    // could not be removed keeps its entry.
    if (!Probe(host)) index_.Remove(host);
    throw;
  }
  index_.Remove(host);
}

void DirectoryBase::MakeDirectory(std::string_view name) {
  CheckName(name);
  if (StillThere(name)) throw DosError(dos::kPathFileAccess, What(std::string(name)) + " exists");
  const std::string host = core::LowerCaseName(name);
  if (!MakeSubdirectory(host)) {
    Learn(host);
    throw DosError(dos::kPathFileAccess, What(host) + " exists");
  }
  Add(host, Kind::Dir);
}

std::size_t DirectoryBase::RemoveTemporaries() {
  std::vector<std::string> stale = index_.Temporaries();
  stale.insert(stale.end(), temporaries_.begin(), temporaries_.end());
  std::size_t removed = 0;
  for (const std::string& name : stale) {
    if (RemoveLeftover(name)) ++removed;
    index_.Remove(name);
    unsynced_.Forget(name);
  }
  // Reached only when no removal threw. After a throw the names stay, and a second call tries them
  // again.
  temporaries_.clear();
  return removed;
}

std::string DirectoryBase::CreateUnderFreeName(
    std::string_view prefix, std::string_view suffix,
    const std::function<bool(const std::string&)>& create) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name;
  // Names differing only in case may be one name here: another try.
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = prefix;
    // The size less one leaves out the closing NUL: 63 - 1 = 62 characters to draw from.
    for (int i = 0; i < 6; ++i) name += kLetters[random_() % (sizeof kLetters - 1)];
    name += suffix;
    if (create(name)) return name;
  }
  throw DosError(dos::kTooManyFiles, What(name) + ": no free temporary name");
}

Temporary DirectoryBase::WriteTemporary(std::string_view bytes, const FileIdentity* like) {
  Temporary temp;
  // A taken name makes the callback return false and brings another try; any exception ends the
  // loop at once.
  temp.name = CreateUnderFreeName(kTempPrefix, kTempSuffix, [&](const std::string& name) {
    return WriteNewFile(name, bytes, like, &temp.identity, false);
  });
  temporaries_.insert(temp.name);
  if (!TemporaryDurableWhenWritten()) unsynced_.Created(temp.name);
  return temp;
}

void DirectoryBase::DropTemporary(const std::string& temp) noexcept {
  try {
    RemoveLeftover(temp);
  } catch (const DosError&) {
    // Left on the disk: the next run under the lock removes it.
  }
  // The name is forgotten even when the removal failed, so SyncFiles() is not asked to flush a
  // dropped file.
  temporaries_.erase(temp);
  try {
    index_.Remove(temp);
  } catch (const std::bad_alloc&) {
    // Only the index keeps the name: a lookup of it finds nothing on disk.
  }
  unsynced_.Forget(temp);
}

void DirectoryBase::ReplaceWith(const std::string& temp, std::string_view name) {
  const std::string host = HostName(name);
  // The records change only after the rename: if it throws, the temporary is still known under its
  // hidden name.
  RenameOver(temp, host);
  Renamed(temp, host);
}

bool DirectoryBase::PlaceAs(const std::string& temp, std::string_view name,
                            std::string& hostName) {
  CheckName(name);
  if (StillThere(name)) return false;
  const std::string host = core::LowerCaseName(name);
  if (!RenameNew(temp, host)) {
    Learn(host);
    // The temporary keeps its hidden name here, so the caller can try another name or drop it;
    // hostName is left untouched.
    return false;
  }
  Renamed(temp, host);
  hostName = host;
  return true;
}

ClaimResult DirectoryBase::Claim(std::string_view name, const std::string& bytes, bool create) {
  CheckName(name);
  // An entry another program removed since the listing is no spelling to keep.
  const std::string host = StillThere(name) ? HostName(name) : core::LowerCaseName(name);
  // A holder that ends while it is looked at is looked at again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A failed CreateHeld() leads to HolderOf(); if that finds nothing, the name may be free again
    // and the next round tries anew.
    if (create) {
      if (std::unique_ptr<HeldFile> held = CreateHeld(host, bytes)) {
        Add(host, Kind::Regular);
        return {platform::Claim::Taken, FileKind::Plain, std::move(held)};
      }
    } else if (!NameTaken(host)) {
      return {platform::Claim::Taken, FileKind::Plain, nullptr};
    }
    if (const std::optional<Holder> holder = HolderOf(host)) {
      platform::Claim claim = holder->claim;
      // A run's semaphore whose lock this file system does not show looks
      // unheld: it may be a live run's all the same.
      const bool file = holder->kind == FileKind::Plain || holder->kind == FileKind::ReadOnly;
      // LockShownThroughLink() comes last because it may write files: a claim that only looks
      // never reaches it and reports Left as found.
      if (claim == platform::Claim::Left && file && create && !LockShownThroughLink()) {
        claim = platform::Claim::Unknown;
      }
      return {claim, holder->kind, nullptr};
    }
  }
  // After 100 rounds without a clear answer the name counts as held, so the caller does not take
  // it over.
  return {platform::Claim::Live, FileKind::Plain, nullptr};
}

void DirectoryBase::SyncFiles() {
  if (unsynced_.empty()) return;
  FlushFiles(unsynced_.Names());
  // Cleared only after the flush returns; if it throws, the next call flushes the same names
  // again.
  unsynced_.clear();
}

}  // namespace zephanor::platform
