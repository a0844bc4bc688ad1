#include "dosfs/directory.h"

#include <algorithm>
#include <new>

#include "core/dos_names.h"
#include "dosfs/held_file.h"

namespace zephanor::dosfs {

namespace dos = core::dos;
using core::DosError;

std::string TooLargeCause(std::size_t limit) {
  std::string text = "larger than ";
  if (limit % (std::size_t{1} << 20) == 0) {
    text += std::to_string(limit >> 20) + " MiB (" + std::to_string(limit) + " bytes)";
  } else {
    text += std::to_string(limit) + " bytes";
  }
  return text + ", the most zephanor reads of one file";
}

void Directory::ReadBounded(platform::HostFile& file, const std::string& host, std::size_t limit,
                            std::string& bytes) const {
  const std::int64_t sizeHint = file.Opened().size;
  if (sizeHint > 0 && static_cast<std::uint64_t>(sizeHint) > limit) {
    throw DosError(dos::kOutOfMemory, What(host), TooLargeCause(limit));
  }
  // The bytes are read over what the string held: only what it must grow by
  // is filled first. One read more than the size tells that the end was
  // reached.
  std::size_t have = 0;
  std::size_t want = sizeHint > 0 ? static_cast<std::size_t>(sizeHint) + 1 : 65536;
  for (;;) {
    want = std::min<std::size_t>(want, std::size_t{1} << 30);
    bytes.resize(have + want);
    const std::size_t n = file.Read(bytes.data() + have, want);
    have += n;
    // A read of a regular file stops short only at its end.
    if (n < want) break;
    if (have > limit) throw DosError(dos::kOutOfMemory, What(host), TooLargeCause(limit));
    // What follows the size told is rare (a file still growing): small reads.
    want = 16384;
  }
  bytes.resize(have);
}

Directory::Directory(std::unique_ptr<platform::HostDirectory> host, platform::SyncMethod method)
    : host_(std::move(host)),
      method_(method),
      random_(std::random_device{}()),
      unsynced_(method != platform::SyncMethod::FileSystem || !host_->HasFileSystemSync()) {
  Rescan();
}

const std::string& Directory::Where() const { return host_->Path(); }

std::optional<std::pair<std::uint64_t, std::uint64_t>> Directory::Itself() const {
  return host_->Itself();
}

void Directory::CheckWritable() const { host_->CheckWritable(); }

std::string Directory::What(const std::string& host) const {
  const std::string& where = Where();
  const char separator = platform::HostSeparator();
  return !where.empty() && where.back() == separator ? where + host : where + separator + host;
}

bool Directory::SameAs(const Directory& other) const {
  const auto mine = Itself();
  return mine && mine == other.Itself();
}

std::vector<std::string> Directory::List(std::string_view pattern) const {
  std::vector<std::string> names;
  List(pattern, names);
  return names;
}

void Directory::CheckName(std::string_view name) {
  if (!core::SingleFileName(name)) {
    throw DosError(dos::kBadFileName, "not a file name: " + std::string(name));
  }
}

std::optional<std::string> Directory::Find(std::string_view name) const {
  CheckName(name);
  if (const Entry* e = index_.Lookup(name)) return e->name;
  return std::nullopt;
}

void Directory::List(std::string_view pattern, std::vector<std::string>& names) const {
  index_.ListRegular(pattern, names);
  if (listingFailure_) throw *listingFailure_;
}

void Directory::Rescan() {
  index_.Clear();
  listingFailure_.reset();
  listingFailure_ =
      host_->List([this](const std::string& name, Kind kind) { index_.Add(name, kind); });
  for (const std::string& temp : temporaries_) {
    if (!temp.empty()) index_.Remove(temp);
  }
}

bool Directory::StillThere(std::string_view name) {
  const Entry* e = index_.Lookup(name);
  if (e == nullptr) return false;
  if (host_->Probe(e->name)) return true;
  index_.Remove(std::string(e->name));
  return StillThere(name);
}

std::string Directory::HostName(std::string_view name) const {
  CheckName(name);
  if (const Entry* e = index_.Lookup(name)) return e->name;
  return std::string(name);
}

std::string Directory::NameToCreate(std::string_view name) const {
  CheckName(name);
  if (const Entry* e = index_.Lookup(name)) return e->name;
  return core::LowerCaseName(name);
}

void Directory::Learn(const std::string& host) {
  const std::optional<platform::HostEntry> found = host_->Probe(host);
  index_.Add(host, found ? found->kind : Kind::Other);
}

void Directory::Renamed(const std::string& from, const std::string& to) {
  if (!ForgetTemporary(from)) index_.Remove(from);
  index_.Add(to, Kind::Regular);
  unsynced_.Renamed(from, to);
}

std::unique_ptr<platform::HostFile> Directory::OpenFile(const std::string& host,
                                                        platform::HostDirectory::Use use) {
  platform::EntryKind found = platform::EntryKind::Regular;
  if (std::unique_ptr<platform::HostFile> file = host_->Open(host, use, found)) return file;
  // Nothing waits on what is not a file, and no link is taken for a
  // message, nor written through.
  if (found != platform::EntryKind::Link)
    throw DosError(dos::kPathFileAccess, What(host) + ": not a regular file");
  const int code =
      use == platform::HostDirectory::Use::Append ? dos::kPathFileAccess : dos::kFileNotFound;
  throw DosError(code, What(host) + ": a symbolic link");
}

std::string Directory::Read(std::string_view name, std::size_t limit) {
  const std::string host = HostName(name);
  const std::unique_ptr<platform::HostFile> file =
      OpenFile(host, platform::HostDirectory::Use::Read);
  std::string bytes;
  ReadBounded(*file, host, limit, bytes);
  return bytes;
}

void Directory::ReadPieces(std::string_view name,
                           const std::function<bool(std::string_view)>& take) {
  const std::unique_ptr<platform::HostFile> file =
      OpenFile(HostName(name), platform::HostDirectory::Use::Read);
  // Only one piece is held, whatever the size of the file.
  std::string piece(65536, '\0');
  for (;;) {
    const std::size_t n = file->Read(piece.data(), piece.size());
    if (n == 0 || !take(std::string_view(piece.data(), n))) return;
  }
}

MessageFile Directory::ReadMessage(std::string_view name, std::size_t limit) {
  MessageFile message;
  ReadMessage(name, message, limit);
  return message;
}

void Directory::ReadMessage(std::string_view name, MessageFile& into, std::size_t limit) {
  const std::string host = HostName(name);
  const std::unique_ptr<platform::HostFile> file =
      OpenFile(host, platform::HostDirectory::Use::Message);
  // A writer holding a lock is still at work: leave the message for later.
  if (const std::optional<std::string> use = file->LockedElsewhere()) {
    throw DosError(dos::kPermissionDenied, What(host) + ": " + *use);
  }
  ReadBounded(*file, host, limit, into.bytes);
  // A read that ended at the size found is the file as it was then; a change
  // within the same size moves the time of the identity kept, which the
  // commit compares before it replaces or removes the file.
  if (into.bytes.size() != static_cast<std::size_t>(file->Opened().size)) {
    throw DosError(dos::kPermissionDenied, What(host) + ": changed while read");
  }
  into.identity = file->Opened();
}

bool Directory::WriteNewFile(const std::string& host, std::string_view bytes, bool own,
                             const platform::FileIdentity* like, platform::FileIdentity* identity) {
  std::unique_ptr<platform::HostFile> file = host_->Create(host, own, like);
  if (!file) return false;
  try {
    file->Write(bytes);
    if (identity != nullptr && host_->FlushWhileWriting()) file->Flush();
    if (like != nullptr) {
      const platform::FileIdentity taken = file->TakeOn(*like);
      if (identity != nullptr) *identity = taken;
    } else if (identity != nullptr) {
      *identity = file->Now();
    }
    file->Close();
  } catch (const DosError&) {
    // A half-written file of ours would block every later run.
    file.reset();
    try {
      host_->RemoveLeftover(host);
    } catch (const DosError&) {
      // The first failure is the one to tell.
    }
    throw;
  }
  return true;
}

bool Directory::CreateNew(std::string_view name, std::string_view bytes) {
  return CreateNewFile(name, bytes, false);
}

bool Directory::CreateOwn(std::string_view name, std::string_view bytes) {
  return CreateNewFile(name, bytes, true);
}

bool Directory::CreateNewFile(std::string_view name, std::string_view bytes, bool own) {
  CheckName(name);
  if (StillThere(name)) return false;
  const std::string host = core::LowerCaseName(name);
  // Anything of that name counts, a dangling link too (never followed).
  if (!WriteNewFile(host, bytes, own, nullptr, nullptr)) {
    Learn(host);
    return false;
  }
  index_.Add(host, Kind::Regular);
  unsynced_.Written(host);
  return true;
}

void Directory::Append(std::string_view name, std::string_view bytes) {
  const std::string host = NameToCreate(name);
  const std::unique_ptr<platform::HostFile> file =
      OpenFile(host, platform::HostDirectory::Use::Append);
  index_.Add(host, Kind::Regular);
  file->Write(bytes);
  file->Close();
  unsynced_.Written(host);
}

std::int64_t Directory::AppendLength(std::string_view name) {
  const std::string host = NameToCreate(name);
  const std::unique_ptr<platform::HostFile> file =
      OpenFile(host, platform::HostDirectory::Use::Append);
  index_.Add(host, Kind::Regular);
  return file->Opened().size;
}

std::optional<char> Directory::LastByte(std::string_view name) {
  try {
    const std::optional<std::string> host = Find(name);
    if (!host) return std::nullopt;
    const std::unique_ptr<platform::HostFile> file =
        OpenFile(*host, platform::HostDirectory::Use::Inspect);
    char last = 0;
    const std::int64_t size = file->Opened().size;
    if (size > 0 && file->ReadAt(size - 1, &last, 1) == 1) return last;
  } catch (const DosError&) {
  }
  return std::nullopt;
}

std::optional<platform::FileIdentity> Directory::Identity(std::string_view name) {
  return host_->Identity(HostName(name));
}

std::optional<platform::FileIdentity> Directory::OwnFile(std::string_view name) {
  return host_->OwnFile(HostName(name));
}

void Directory::Delete(std::string_view name) { RemoveHost(HostName(name)); }

void Directory::RemoveHost(const std::string& host) {
  try {
    host_->Remove(host);
  } catch (const DosError&) {
    if (!host_->Probe(host)) index_.Remove(host);
    throw;
  }
  index_.Remove(host);
}

void Directory::MakeDirectory(std::string_view name) {
  CheckName(name);
  if (StillThere(name)) throw DosError(dos::kPathFileAccess, What(std::string(name)) + " exists");
  const std::string host = core::LowerCaseName(name);
  if (!host_->MakeDirectory(host)) {
    Learn(host);
    throw DosError(dos::kPathFileAccess, What(host) + " exists");
  }
  index_.Add(host, Kind::Dir);
}

platform::RunLock Directory::LockForRun() {
  const platform::RunLock lock = host_->LockForRun();
  const std::string lockFile(platform::kLockFileName);
  if (lock == platform::RunLock::Taken && !index_.Lookup(lockFile) && host_->Probe(lockFile)) {
    index_.Add(lockFile, Kind::Regular);
  }
  return lock;
}

std::size_t Directory::RemoveTemporaries() {
  std::vector<std::string> stale = index_.Temporaries();
  for (const std::string& temp : temporaries_) {
    if (!temp.empty()) stale.push_back(temp);
  }
  std::size_t removed = 0;
  for (const std::string& name : stale) {
    if (host_->RemoveLeftover(name)) ++removed;
    index_.Remove(name);
    unsynced_.Forget(name);
  }
  temporaries_.clear();
  return removed;
}

std::string Directory::RandomName(std::string_view prefix, std::string_view suffix) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // One draw makes all six letters: 62^6 is far below 2^64.
  std::uint64_t draw = random_();
  char letters[6];
  for (char& c : letters) {
    c = kLetters[draw % (sizeof kLetters - 1)];
    draw /= sizeof kLetters - 1;
  }
  std::string name;
  name.reserve(prefix.size() + sizeof letters + suffix.size());
  name.append(prefix).append(letters, sizeof letters).append(suffix);
  return name;
}

Temporary Directory::WriteTemporary(std::string_view bytes, const platform::FileIdentity* like) {
  Temporary temp;
  // Names differing only in case may be one name here: another try.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp.name = RandomName(kTempPrefix, kTempSuffix);
    if (WriteNewFile(temp.name, bytes, false, like, &temp.identity)) {
      temporaries_.push_back(temp.name);
      if (!host_->FlushWhileWriting()) unsynced_.Created(temp.name);
      return temp;
    }
  }
  throw DosError(dos::kTooManyFiles, What(temp.name) + ": no free temporary name");
}

void Directory::DropTemporary(const std::string& temp) noexcept {
  try {
    host_->RemoveLeftover(temp);
  } catch (const DosError&) {
    // Left on the disk: the next run under the lock removes it.
  }
  ForgetTemporary(temp);
  unsynced_.Forget(temp);
}

bool Directory::ForgetTemporary(const std::string& temp) noexcept {
  // Mostly the oldest: temporaries take their names in the order written.
  const auto it = std::find(temporaries_.begin(), temporaries_.end(), temp);
  if (it == temporaries_.end()) return false;
  it->clear();
  while (!temporaries_.empty() && temporaries_.front().empty()) temporaries_.pop_front();
  return true;
}

void Directory::ReplaceWith(const std::string& temp, std::string_view name) {
  const std::string host = HostName(name);
  host_->RenameOver(temp, host);
  Renamed(temp, host);
}

bool Directory::ReplaceIfUnchanged(const std::string& temp, std::string_view name,
                                   const platform::FileIdentity& identity) {
  const std::string host = HostName(name);
  const std::optional<platform::FileIdentity> now = host_->Identity(host);
  if (!now || *now != identity) return false;
  host_->RenameOver(temp, host);
  Renamed(temp, host);
  return true;
}

Directory::Deletion Directory::DeleteIfUnchanged(std::string_view name,
                                                 const platform::FileIdentity& identity) {
  const std::string host = HostName(name);
  const std::optional<platform::FileIdentity> now = host_->Identity(host);
  if (!now) return Deletion::Gone;
  if (*now != identity) return Deletion::Changed;
  RemoveHost(host);
  return Deletion::Deleted;
}

bool Directory::PlaceAs(const std::string& temp, std::string_view name, std::string& hostName) {
  CheckName(name);
  if (StillThere(name)) return false;
  const std::string host = core::LowerCaseName(name);
  if (!host_->RenameNew(temp, host)) {
    Learn(host);
    return false;
  }
  Renamed(temp, host);
  hostName = host;
  return true;
}

ClaimResult Directory::Claim(std::string_view name, const std::string& bytes, bool create) {
  CheckName(name);
  // An entry another program removed since the listing is no spelling to keep.
  const std::string host = StillThere(name) ? HostName(name) : core::LowerCaseName(name);
  // Not a ".zephanor-*.tmp" name: a run cleaning its netmail directory
  // (which may be this one) must not take the semaphore's own files.
  const platform::HostDirectory::FreshName fresh = [this] {
    return RandomName(".zephanor.sem.", "");
  };
  // A holder that ends while it is looked at is looked at again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (create) {
      if (std::unique_ptr<platform::HeldFile> held =
              CreateHeld(*host_, host, What(host), bytes, fresh)) {
        index_.Add(host, Kind::Regular);
        return {platform::Claim::Taken, platform::FileKind::Plain, std::move(held)};
      }
    } else if (!host_->NameTaken(host)) {
      return {platform::Claim::Taken, platform::FileKind::Plain, nullptr};
    }
    if (const std::optional<platform::HostDirectory::Holder> holder = HolderOf(*host_, host)) {
      platform::Claim claim = holder->claim;
      // A run's semaphore whose lock this file system does not show looks
      // unheld: it may be a live run's all the same.
      const bool file =
          holder->kind == platform::FileKind::Plain || holder->kind == platform::FileKind::ReadOnly;
      if (claim == platform::Claim::Left && file && create &&
          !LockShownThroughLink(*host_, fresh)) {
        claim = platform::Claim::Unknown;
      }
      return {claim, holder->kind, nullptr};
    }
  }
  return {platform::Claim::Live, platform::FileKind::Plain, nullptr};
}

bool Directory::SyncFiles() {
  if (unsynced_.empty()) return false;
  // One flush of the whole file system writes every file of the batch.
  const bool whole = method_ == platform::SyncMethod::FileSystem && host_->SyncFileSystem();
  if (!whole) {
    // A host that has the flush of its file system must give it.
    if (!unsynced_.KeepsNames()) {
      throw DosError(dos::kIoError, Where() + ": the file system was not flushed");
    }
    for (const std::string& host : unsynced_.Names()) host_->SyncFile(host);
    host_->SyncNames();
  }
  unsynced_.clear();
  return whole;
}

bool Directory::SyncedWith(const Directory& flushed) {
  // A handle that flushes file by file, or on a host without the flush of a
  // whole file system, keeps to its own.
  if (method_ != platform::SyncMethod::FileSystem || unsynced_.KeepsNames()) return false;
  // One device number, one file system.
  const auto mine = Itself();
  const auto theirs = flushed.Itself();
  if (!mine || !theirs || mine->first != theirs->first) return false;
  unsynced_.clear();
  return true;
}

void Directory::SyncNames() { host_->SyncNames(); }

}  // namespace zephanor::dosfs
