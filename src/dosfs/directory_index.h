#pragma once
// The index of a directory's entries that a directory handle keeps: built
// from one listing, found by name without regard to case, kept current with
// the handle's own creates, renames and deletes. The same on every system.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace zephanor::dosfs {

// The hidden temporary files a run writes: ".zephanor-XXXXXX.tmp", never a
// name a message listing takes.
inline constexpr std::string_view kTempPrefix = ".zephanor-";
inline constexpr std::string_view kTempSuffix = ".tmp";
bool IsTemporaryName(std::string_view name);

class DirectoryIndex {
 public:
  using Kind = platform::EntryKind;
  struct Entry {
    std::string name;
    Kind kind = Kind::Other;
    bool present = true;  // false once removed
  };

  // The entry a DOS name means: the exact name, else the first listed that
  // is equal without regard to case; nullptr for none.
  const Entry* Lookup(std::string_view name) const;
  // Takes a host name into the index, or gives a known one its kind.
  void Add(const std::string& host, Kind kind);
  void Remove(const std::string& host);
  void Clear();

  // Appends the regular files a DOS name can spell that match the pattern,
  // in the order listed.
  void ListRegular(std::string_view pattern, std::vector<std::string>& names) const;
  // The hidden temporaries a killed run left.
  std::vector<std::string> Temporaries() const;
  // Every entry, removed ones marked, in the order listed.
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  // The entry spelt exactly so and not removed (`hash` of its name); nullptr
  // for none.
  Entry* Exact(std::string_view host, std::uint32_t hash);
  void Insert(std::uint64_t slot);
  void Compact();

  std::vector<Entry> entries_;  // in the order listed; removed ones stay, marked
  // Open addressing on the name without regard to case, so that no look-up
  // builds a folded copy: each slot holds the hash of an entry's name above
  // the entry's place plus one, 0 when empty; entries equal without regard
  // to case share a probe sequence.
  std::vector<std::uint64_t> slots_;
  std::size_t removed_ = 0;
};

// The files written through a handle since its last flush: their names, or
// only that there are some where one flush of the whole file system makes
// them durable.
class UnsyncedFiles {
 public:
  explicit UnsyncedFiles(bool names = true) : keepNames_(names) {}
  void Written(const std::string& host);
  // A file that was not there before (no look for it among the names).
  void Created(const std::string& host) {
    any_ = true;
    if (keepNames_) names_.push_back(host);
  }
  void Renamed(const std::string& from, const std::string& to);
  void Forget(const std::string& host);
  bool KeepsNames() const { return keepNames_; }
  const std::vector<std::string>& Names() const { return names_; }
  bool empty() const { return !any_; }
  void clear() {
    names_.clear();
    any_ = false;
  }

 private:
  bool keepNames_;
  bool any_ = false;
  std::vector<std::string> names_;
};

}  // namespace zephanor::dosfs
