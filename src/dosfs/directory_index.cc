/*
 * Keeps a directory's entries in a vector in the order listed, with a hash table beside it that
 * leads from a case-folded name to a place in that vector. Adding appends an entry and then files
 * its slot; removing only marks the entry, so places stay valid until compaction rebuilds both
 * containers together. Look-ups go through the table, while listings walk the vector to keep its
 * order. A separate small tracker records which files still await a flush.
 */
#include "dosfs/directory_index.h"

#include <algorithm>

#include "core/dos_names.h"

namespace zephanor::dosfs {

using core::Listable;
using core::WildcardMatch;

// The strict comparison wants at least one character between prefix and suffix: 10 + 4 characters
// are refused, 15 can pass. Case matters here, unlike in look-ups.
bool IsTemporaryName(std::string_view name) {
  return name.size() > kTempPrefix.size() + kTempSuffix.size() &&
         name.substr(0, kTempPrefix.size()) == kTempPrefix &&
         name.substr(name.size() - kTempSuffix.size()) == kTempSuffix;
}

namespace {

// Folds ASCII letters only; other bytes, such as those of UTF-8 sequences, must match exactly.
char Folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// FNV-1a of the name as FoldedName() spells it.
std::uint32_t FoldedHash(std::string_view name) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(Folded(c))) * 0x100000001B3ULL;
  return static_cast<std::uint32_t>(hash ^ hash >> 32);
}

bool FoldedEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && Folded(a[i]) != Folded(b[i])) return false;
  }
  return true;
}

// A slot holds the name's hash above its entry's place plus one.
constexpr std::uint64_t Slot(std::uint32_t hash, std::size_t entry) {
  // The plus one keeps a used slot from ever being 0, the empty mark: hash 0 at place 0 gives 1.
  return std::uint64_t{hash} << 32 | (entry + 1);
}
constexpr std::uint32_t HashOf(std::uint64_t slot) {
  return static_cast<std::uint32_t>(slot >> 32);
}
constexpr std::size_t EntryOf(std::uint64_t slot) { return (slot & 0xFFFFFFFFu) - 1; }

}  // namespace

const DirectoryIndex::Entry* DirectoryIndex::Lookup(std::string_view name) const {
  if (slots_.empty()) return nullptr;
  // Works as a modulus because the table's size is a power of two: Add starts it at 64 and doubles
  // it.
  const std::size_t mask = slots_.size() - 1;
  const std::uint32_t hash = FoldedHash(name);
  const Entry* first = nullptr;  // the first listed of those equal without regard to case
  for (std::size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask) {
    if (HashOf(slots_[i]) != hash) continue;
    const Entry& e = entries_[EntryOf(slots_[i])];
    if (!e.present || !FoldedEqual(e.name, name)) continue;
    if (e.name == name) return &e;
    // Probe order is not always listing order: growth refiles slots from the table's start, so a
    // chain that had wrapped round can come out reversed. Both pointers lie in entries_, so the
    // lower address was listed first.
    if (first == nullptr || &e < first) first = &e;
  }
  return first;
}

DirectoryIndex::Entry* DirectoryIndex::Exact(std::string_view host, std::uint32_t hash) {
  if (slots_.empty()) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask) {
    if (HashOf(slots_[i]) != hash) continue;
    Entry& e = entries_[EntryOf(slots_[i])];
    if (e.present && e.name == host) return &e;
  }
  return nullptr;
}

// Needs a table with an empty slot, or the probe would never end; does not look for duplicates.
void DirectoryIndex::Insert(std::uint64_t slot) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = HashOf(slot) & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = slot;
}

void DirectoryIndex::Add(const std::string& host, Kind kind) {
  const std::uint32_t hash = FoldedHash(host);
  if (Entry* e = Exact(host, hash)) {
    e->kind = kind;
    return;
  }
  if (entries_.size() == entries_.capacity()) {
    entries_.reserve(std::max<std::size_t>(16, entries_.capacity() * 2));
  }
  // At most half full, so that a probe meets an empty slot soon.
  if ((entries_.size() + 1) * 2 > slots_.size()) {
    // Removed entries count too, since their slots stay taken. The 33rd entry makes 66 > 64 and
    // doubles the table to 128; the hashes kept in the slots spare reading the names again.
    std::vector<std::uint64_t> grown(std::max<std::size_t>(64, slots_.size() * 2), 0);
    slots_.swap(grown);
    for (std::uint64_t slot : grown) {
      if (slot != 0) Insert(slot);
    }
  }
  entries_.push_back(Entry{host, kind, true});
  // Filed last, after everything that can throw, so no slot points at an entry that was not
  // appended.
  Insert(Slot(hash, entries_.size() - 1));
}

// Compaction moves entries, so a pointer from Lookup must not be kept across this call. Of 5000
// entries, the 2501st removal is the first to compact.
void DirectoryIndex::Remove(const std::string& host) {
  Entry* e = Exact(host, FoldedHash(host));
  if (e == nullptr) return;
  // The slot stays taken (look-ups pass over a removed entry) until the
  // index is compacted.
  e->present = false;
  // The temporaries of a long run leave many removed entries: drop them.
  if (++removed_ > 1024 && removed_ * 2 > entries_.size()) Compact();
}

void DirectoryIndex::Clear() {
  entries_.clear();
  slots_.clear();
  removed_ = 0;
}

// Allocated aside first, so that a failure leaves the index as it was.
void DirectoryIndex::Compact() {
  std::vector<Entry> kept;
  kept.reserve(entries_.size() - removed_);
  // The same size as before: with fewer entries it stays at most half full.
  std::vector<std::uint64_t> slots(slots_.size(), 0);
  for (Entry& e : entries_) {
    if (e.present) kept.push_back(std::move(e));
  }
  entries_.swap(kept);
  slots_.swap(slots);
  removed_ = 0;
  // Places have shifted, so the old slots are useless and each is made anew.
  for (std::size_t i = 0; i < entries_.size(); ++i) Insert(Slot(FoldedHash(entries_[i].name), i));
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
    // Entries of kind Other count as well; only directories are left out.
    if (e.present && e.kind != Kind::Dir && IsTemporaryName(e.name)) names.push_back(e.name);
  }
  return names;
}

void UnsyncedFiles::Written(const std::string& host) {
  any_ = true;
  if (keepNames_ && std::find(names_.begin(), names_.end(), host) == names_.end()) {
    names_.push_back(host);
  }
}

void UnsyncedFiles::Renamed(const std::string& from, const std::string& to) {
  const auto it = std::find(names_.begin(), names_.end(), from);
  if (it == names_.end()) return;
  // Erased before Written runs, so a target name already noted is still kept just once.
  names_.erase(it);
  Written(to);
}

void UnsyncedFiles::Forget(const std::string& host) {
  // Takes out every copy, as Created may have added a name twice.
  std::erase(names_, host);
  // Without names, one flush too many at worst.
  if (keepNames_ && names_.empty()) any_ = false;
}

}  // namespace zephanor::dosfs
