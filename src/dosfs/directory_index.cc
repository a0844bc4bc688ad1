#include "dosfs/directory_index.h"

#include <algorithm>

#include "core/dos_names.h"

namespace zephanor::dosfs {

using core::FoldedName;
using core::Listable;
using core::WildcardMatch;

bool IsTemporaryName(std::string_view name) {
  return name.size() > kTempPrefix.size() + kTempSuffix.size() &&
         name.substr(0, kTempPrefix.size()) == kTempPrefix &&
         name.substr(name.size() - kTempSuffix.size()) == kTempSuffix;
}

const DirectoryIndex::Entry* DirectoryIndex::Lookup(std::string_view name) const {
  const auto it = byFolded_.find(FoldedName(name));
  if (it == byFolded_.end()) return nullptr;
  for (std::size_t i : it->second) {
    if (entries_[i].name == name) return &entries_[i];
  }
  return &entries_[it->second.front()];
}

void DirectoryIndex::Add(const std::string& host, Kind kind) {
  std::vector<std::size_t>& slots = byFolded_[FoldedName(host)];
  for (std::size_t i : slots) {
    if (entries_[i].name == host) {
      entries_[i].kind = kind;
      return;
    }
  }
  slots.push_back(entries_.size());
  entries_.push_back(Entry{host, kind, true});
}

void DirectoryIndex::Remove(const std::string& host) {
  const auto it = byFolded_.find(FoldedName(host));
  if (it == byFolded_.end()) return;
  std::vector<std::size_t>& slots = it->second;
  for (auto s = slots.begin(); s != slots.end(); ++s) {
    if (entries_[*s].name == host) {
      entries_[*s].present = false;
      slots.erase(s);
      break;
    }
  }
  if (slots.empty()) byFolded_.erase(it);
  // The temporaries of a long run leave many removed entries: drop them.
  if (++removed_ > 1024 && removed_ * 2 > entries_.size()) Compact();
}

void DirectoryIndex::Clear() {
  entries_.clear();
  byFolded_.clear();
  removed_ = 0;
}

// Built aside first, so that a failure leaves the index as it was.
void DirectoryIndex::Compact() {
  std::vector<Entry> kept;
  kept.reserve(entries_.size() - removed_);
  std::unordered_map<std::string, std::vector<std::size_t>> index;
  for (const Entry& e : entries_) {
    if (!e.present) continue;
    index[FoldedName(e.name)].push_back(kept.size());
    kept.push_back(e);
  }
  entries_.swap(kept);
  byFolded_.swap(index);
  removed_ = 0;
}

void DirectoryIndex::ListRegular(std::string_view pattern, std::vector<std::string>& names) const {
  for (const Entry& e : entries_) {
    if (e.present && e.kind == Kind::Regular && Listable(e.name) &&
        WildcardMatch(pattern, e.name)) {
      names.push_back(e.name);
    }
  }
}

std::vector<std::string> DirectoryIndex::Temporaries() const {
  std::vector<std::string> names;
  for (const Entry& e : entries_) {
    if (e.present && e.kind != Kind::Dir && IsTemporaryName(e.name)) names.push_back(e.name);
  }
  return names;
}

void UnsyncedFiles::Written(const std::string& host) {
  if (std::find(names_.begin(), names_.end(), host) == names_.end()) names_.push_back(host);
}

void UnsyncedFiles::Renamed(const std::string& from, const std::string& to) {
  const auto it = std::find(names_.begin(), names_.end(), from);
  if (it == names_.end()) return;
  names_.erase(it);
  Written(to);
}

void UnsyncedFiles::Forget(const std::string& host) { std::erase(names_, host); }

}  // namespace zephanor::dosfs
