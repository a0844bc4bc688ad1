#include "memory_directory.h"

#include <algorithm>
#include <utility>

#include "core/dos_error.h"
#include "core/dos_names.h"
#include "platform/directory_index.h"

namespace zephanor::platform {

using core::DosError;
namespace dos = core::dos;
using core::Listable;
using core::LowerCaseName;
using core::SameIgnoringCase;
using core::SingleFileName;
using core::WildcardMatch;

namespace {

void CheckName(std::string_view name) {
  if (!SingleFileName(name)) {
    throw DosError(dos::kBadFileName, "not a file name: " + std::string(name));
  }
}

}  // namespace

MemoryDirectory::MemoryDirectory(std::string where) : where_(std::move(where)) {}

void MemoryDirectory::PutFile(const std::string& hostName, std::string_view bytes) {
  Entry& e = NewFile(hostName);
  e.bytes = std::string(bytes);
  Changed(e);
}

void MemoryDirectory::PutObject(const std::string& hostName, Object object) {
  Entry& e = NewFile(hostName);
  e.kind = object == Object::Directory ? Kind::Dir
           : object == Object::Link    ? Kind::Link
                                       : Kind::Fifo;
}

void MemoryDirectory::SetLockedElsewhere(const std::string& hostName, bool locked) {
  for (Entry& e : entries_) {
    if (e.name == hostName) e.lockedElsewhere = locked;
  }
}

void MemoryDirectory::SetForeign(const std::string& hostName) {
  for (Entry& e : entries_) {
    if (e.name == hostName) e.foreign = true;
  }
}

void MemoryDirectory::FailNext(Operation op, int code, int nth) {
  failures_.push_back(Failure{op, code, nth});
}

void MemoryDirectory::MaybeFail(Operation op) {
  for (auto it = failures_.begin(); it != failures_.end(); ++it) {
    if (it->op == op && --it->callsLeft == 0) {
      const int code = it->code;
      failures_.erase(it);
      throw DosError(code, where_ + ": injected failure");
    }
  }
}

std::optional<std::string> MemoryDirectory::FileBytes(std::string_view hostName) const {
  for (const Entry& e : entries_) {
    if (e.name == hostName && e.kind == Kind::Regular) return e.bytes;
  }
  return std::nullopt;
}

std::vector<std::string> MemoryDirectory::HostNames() const {
  std::vector<std::string> names;
  for (const Entry& e : entries_) names.push_back(e.name);
  return names;
}

MemoryDirectory::Entry* MemoryDirectory::Lookup(std::string_view name) {
  return const_cast<Entry*>(std::as_const(*this).Lookup(name));
}

const MemoryDirectory::Entry* MemoryDirectory::Lookup(std::string_view name) const {
  const Entry* folded = nullptr;
  for (const Entry& e : entries_) {
    if (e.name == name) return &e;
    if (folded == nullptr && SameIgnoringCase(e.name, name)) folded = &e;
  }
  return folded;
}

MemoryDirectory::Entry& MemoryDirectory::Existing(std::string_view name) {
  CheckName(name);
  Entry* e = Lookup(name);
  if (e == nullptr || e->kind == Kind::Link) {
    throw DosError(dos::kFileNotFound, where_ + "/" + std::string(name));
  }
  if (e->kind != Kind::Regular) throw DosError(dos::kPathFileAccess, where_ + "/" + e->name);
  return *e;
}

MemoryDirectory::Entry& MemoryDirectory::NewFile(const std::string& hostName) {
  Erase(hostName);
  entries_.push_back(Entry{hostName, Kind::Regular, "", {}, false, false});
  Entry& e = entries_.back();
  e.identity.device = Device();
  e.identity.inode = nextInode_++;
  e.identity.mode = 0644;
  namesDirty_ = true;
  return e;
}

void MemoryDirectory::Changed(Entry& e) {
  e.identity.size = static_cast<std::int64_t>(e.bytes.size());
  e.identity.modified = ++clock_;
  filesDirty_ = true;
}

void MemoryDirectory::Erase(const std::string& hostName) {
  const auto n = std::erase_if(entries_, [&](const Entry& e) { return e.name == hostName; });
  if (n > 0) namesDirty_ = true;
}

std::optional<std::string> MemoryDirectory::Find(std::string_view name) const {
  CheckName(name);
  if (const Entry* e = Lookup(name)) return e->name;
  return std::nullopt;
}

void MemoryDirectory::List(std::string_view pattern, std::vector<std::string>& names) const {
  for (const Entry& e : entries_) {
    if (e.kind == Kind::Regular && Listable(e.name) && WildcardMatch(pattern, e.name)) {
      names.push_back(e.name);
    }
  }
}

std::string MemoryDirectory::Read(std::string_view name, std::size_t limit) {
  const Entry& e = Existing(name);
  if (e.bytes.size() > limit) {
    throw DosError(dos::kOutOfMemory, where_ + "/" + e.name, TooLargeCause(limit));
  }
  return e.bytes;
}

MessageFile MemoryDirectory::ReadMessage(std::string_view name, std::size_t limit) {
  const Entry& e = Existing(name);
  if (e.lockedElsewhere) throw DosError(dos::kPermissionDenied, where_ + "/" + e.name + ": in use");
  if (e.bytes.size() > limit) {
    throw DosError(dos::kOutOfMemory, where_ + "/" + e.name, TooLargeCause(limit));
  }
  return MessageFile{e.bytes, e.identity};
}

bool MemoryDirectory::CreateNew(std::string_view name, std::string_view bytes) {
  CheckName(name);
  MaybeFail(Operation::CreateNew);
  if (Lookup(name) != nullptr) return false;
  PutFile(LowerCaseName(name), bytes);
  return true;
}

void MemoryDirectory::Append(std::string_view name, std::string_view bytes) {
  CheckName(name);
  Entry* e = Lookup(name);
  if (e == nullptr) {
    PutFile(LowerCaseName(name), bytes);
    return;
  }
  if (e->kind != Kind::Regular) throw DosError(dos::kPathFileAccess, where_ + "/" + e->name);
  if (bytes.empty()) return;
  e->bytes += bytes;
  Changed(*e);
}

std::int64_t MemoryDirectory::AppendLength(std::string_view name) {
  Append(name, "");
  return static_cast<std::int64_t>(Lookup(name)->bytes.size());
}

void MemoryDirectory::ReadPieces(std::string_view name,
                                 const std::function<bool(std::string_view)>& take) {
  const std::string_view bytes = Existing(name).bytes;
  for (std::size_t at = 0; at < bytes.size(); at += 65536) {
    if (!take(bytes.substr(at, 65536))) return;
  }
}

std::optional<char> MemoryDirectory::LastByte(std::string_view name) {
  const Entry* e = Lookup(name);
  if (e == nullptr || e->bytes.empty()) return std::nullopt;
  return e->bytes.back();
}

std::optional<FileIdentity> MemoryDirectory::Identity(std::string_view name) {
  CheckName(name);
  if (const Entry* e = Lookup(name)) return e->identity;
  return std::nullopt;
}

std::optional<FileIdentity> MemoryDirectory::OwnFile(std::string_view name) {
  CheckName(name);
  const Entry* e = Lookup(name);
  if (e == nullptr || e->kind != Kind::Regular || e->foreign) return std::nullopt;
  return e->identity;
}

void MemoryDirectory::Delete(std::string_view name) {
  CheckName(name);
  MaybeFail(Operation::Delete);
  const Entry* e = Lookup(name);
  if (e == nullptr) throw DosError(dos::kFileNotFound, where_ + "/" + std::string(name));
  if (e->kind == Kind::Dir) throw DosError(dos::kPathFileAccess, where_ + "/" + e->name);
  Erase(std::string(e->name));
}

void MemoryDirectory::MakeDirectory(std::string_view name) {
  CheckName(name);
  if (const Entry* e = Lookup(name)) {
    throw DosError(dos::kPathFileAccess, where_ + "/" + e->name + " exists");
  }
  PutObject(LowerCaseName(name), Object::Directory);
}

std::size_t MemoryDirectory::RemoveTemporaries() {
  return static_cast<std::size_t>(std::erase_if(
      entries_, [](const Entry& e) { return e.kind != Kind::Dir && IsTemporaryName(e.name); }));
}

ClaimResult MemoryDirectory::Claim(std::string_view name, const std::string&, bool) {
  throw DosError(dos::kPathFileAccess, where_ + "/" + std::string(name) + ": no locks here");
}

Temporary MemoryDirectory::WriteTemporary(std::string_view bytes, const FileIdentity* like) {
  std::string name = std::to_string(++nextTemp_);
  name = std::string(kTempPrefix) + std::string(6 - std::min<std::size_t>(6, name.size()), '0') +
         name + std::string(kTempSuffix);
  PutFile(name, bytes);
  Entry& e = *Lookup(name);
  if (like != nullptr) {
    e.identity.owner = like->owner;
    e.identity.group = like->group;
    e.identity.mode = like->mode & 0666;
  }
  return Temporary{name, e.identity};
}

void MemoryDirectory::DropTemporary(const std::string& temp) noexcept { Erase(temp); }

void MemoryDirectory::ReplaceWith(const std::string& temp, std::string_view name) {
  MaybeFail(Operation::ReplaceWith);
  Entry& from = Existing(temp);
  Entry moved = from;
  Erase(temp);
  CheckName(name);
  Entry* to = Lookup(name);
  if (to == nullptr) throw DosError(dos::kFileNotFound, where_ + "/" + std::string(name));
  moved.name = to->name;
  *to = std::move(moved);
  namesDirty_ = true;
}

bool MemoryDirectory::PlaceAs(const std::string& temp, std::string_view name,
                              std::string& hostName) {
  CheckName(name);
  MaybeFail(Operation::PlaceAs);
  if (Lookup(name) != nullptr) return false;
  Entry& e = Existing(temp);
  e.name = LowerCaseName(name);
  hostName = e.name;
  namesDirty_ = true;
  return true;
}

void MemoryDirectory::SyncFiles() {
  MaybeFail(Operation::SyncFiles);
  if (filesDirty_ || namesDirty_) ++fileSyncs_;
  filesDirty_ = namesDirty_ = false;
}

void MemoryDirectory::SyncNames() {
  MaybeFail(Operation::SyncNames);
  if (namesDirty_) ++nameSyncs_;
  namesDirty_ = false;
}

}  // namespace zephanor::platform
