#include "store/commit_batch.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "core/dos_error.h"
#include "core/dos_names.h"

namespace zephanor::store {

using core::DosError;
namespace dos = core::dos;
using core::LowerCaseName;
using platform::Directory;
using platform::FileIdentity;
using platform::Temporary;

namespace {

// A failure of the disk or the file system rather than of one message: it
// would hit every message after it too.
bool AffectsAll(int code) {
  return code == dos::kIoError || code == dos::kDiskFull || code == dos::kPermissionDenied ||
         code == dos::kDiskNotReady || code == dos::kTooManyFiles || code == dos::kOutOfMemory;
}

// --- The journal ------------------------------------------------------------
// A header line, then one line per message whose copy is in place:
//   incoming name, its identity, the copy's directory, copy name, its identity
// tab-separated; control bytes and "%" in a field written as %XX. Only
// complete lines count: a journal cut short by a kill still names only
// copies that are in place.

constexpr std::string_view kJournalHeader = "zephanor journal 1";

void AppendEscaped(std::string& out, std::string_view field) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t plain = 0;  // the start of the bytes taken as they are
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto b = static_cast<unsigned char>(field[i]);
    if (b >= 0x20 && b != 0x7F && b != '%') continue;
    out.append(field.substr(plain, i - plain));
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 15];
    plain = i + 1;
  }
  out.append(field.substr(plain));
}

bool Unescaped(std::string_view field, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      out += field[i];
      continue;
    }
    unsigned value = 0;
    if (i + 2 >= field.size()) return false;
    const auto r = std::from_chars(field.data() + i + 1, field.data() + i + 3, value, 16);
    if (r.ec != std::errc() || r.ptr != field.data() + i + 3) return false;
    out += static_cast<char>(value);
    i += 2;
  }
  return true;
}

template <typename T>
void AppendNumber(std::string& out, T value) {
  char text[24];
  const auto r = std::to_chars(text, text + sizeof text, value);
  out.append(text, r.ptr);
}

void AppendIdentity(std::string& out, const FileIdentity& id) {
  AppendNumber(out, id.device);
  out += ' ';
  AppendNumber(out, id.inode);
  out += ' ';
  AppendNumber(out, id.size);
  out += ' ';
  AppendNumber(out, id.modified);
  out += ' ';
  AppendNumber(out, id.owner);
  out += ' ';
  AppendNumber(out, id.group);
  out += ' ';
  AppendNumber(out, id.mode);
}

template <typename T>
bool ReadNumber(std::string_view& text, T& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc()) return false;
  text.remove_prefix(static_cast<std::size_t>(r.ptr - text.data()));
  return true;
}

bool ParseIdentity(std::string_view text, FileIdentity& id) {
  return ReadNumber(text, id.device) && ReadNumber(text, id.inode) && ReadNumber(text, id.size) &&
         ReadNumber(text, id.modified) && ReadNumber(text, id.owner) &&
         ReadNumber(text, id.group) && ReadNumber(text, id.mode) && text.empty();
}

struct JournalLine {
  std::string incoming;
  FileIdentity incomingId;
  std::string where;  // the copy's directory
  std::string copy;
  FileIdentity copyId;
};

// One line of the journal, appended to it.
void AppendJournalLine(std::string& out, std::string_view incoming, const FileIdentity& incomingId,
                       std::string_view where, std::string_view copy, const FileIdentity& copyId) {
  AppendEscaped(out, incoming);
  out += '\t';
  AppendIdentity(out, incomingId);
  out += '\t';
  AppendEscaped(out, where);
  out += '\t';
  AppendEscaped(out, copy);
  out += '\t';
  AppendIdentity(out, copyId);
  out += '\n';
}

bool ParseJournalLine(std::string_view text, JournalLine& line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = text.find('\t');
    fields.push_back(text.substr(0, tab));
    if (tab == std::string_view::npos) break;
    text.remove_prefix(tab + 1);
  }
  return fields.size() == 5 && Unescaped(fields[0], line.incoming) &&
         ParseIdentity(fields[1], line.incomingId) && Unescaped(fields[2], line.where) &&
         Unescaped(fields[3], line.copy) && ParseIdentity(fields[4], line.copyId);
}

}  // namespace

// --- Completing a journal ----------------------------------------------------

std::size_t FinishJournal(Directory& from, Directory* to) {
  // Asked of the disk, not the index: the journal may be younger than it.
  if (!from.Identity(kJournalName)) return 0;
  std::string text;
  try {
    text = from.ReadMessage(kJournalName).bytes;
  } catch (const DosError& e) {
    if (AffectsAll(e.code())) throw;
    // Not a journal of ours (a link, a FIFO): nothing to finish, only to
    // clear out of the way.
    try {
      from.Delete(kJournalName);
    } catch (const DosError& again) {
      if (AffectsAll(again.code())) throw;
    }
    return 0;
  }
  std::map<std::string, std::unique_ptr<Directory>> opened;
  std::size_t deleted = 0;
  std::size_t start = 0;
  bool header = true;
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    const std::string_view row(text.data() + start, end - start);
    if (header) {
      header = false;
      if (row != kJournalHeader) break;
      continue;
    }
    JournalLine line;
    if (!ParseJournalLine(row, line)) continue;
    Directory* target = to != nullptr && to->Where() == line.where ? to : nullptr;
    if (target == nullptr) {
      auto& dir = opened[line.where];
      if (!dir) {
        try {
          dir = from.OpenWhere(line.where);
        } catch (const DosError& e) {
          if (AffectsAll(e.code())) throw;
          continue;  // the copy cannot be seen: the incoming file stays
        }
      }
      target = dir.get();
    }
    try {
      const auto copy = target->Identity(line.copy);
      if (!copy || *copy != line.copyId) continue;
      const auto incoming = from.Identity(line.incoming);
      if (!incoming || *incoming != line.incomingId) continue;
      from.Delete(line.incoming);
      ++deleted;
    } catch (const DosError& e) {
      if (AffectsAll(e.code())) throw;
    }
  }
  from.SyncNames();
  from.Delete(kJournalName);
  return deleted;
}

// --- The batch ---------------------------------------------------------------

struct CommitBatch::Entry {
  std::size_t id = 0;
  Directory* target = nullptr;
  Temporary temp;
  bool tempLive = true;
  Directory* from = nullptr;  // WriteTo; nullptr in place
  std::string incoming;       // the host name of the incoming file
  FileIdentity identity;      // of the incoming file as read
  std::string newName;        // WriteTo: the name asked for
  std::string placedName;     // WriteTo: the host name taken
  bool taken = false;         // WriteTo: the name was taken; waits for Rename()
  bool placed = false;        // WriteTo: the copy has its name; the incoming file is next
  bool done = false;

  void DropTemporary() {
    if (tempLive) target->DropTemporary(temp.name);
    tempLive = false;
  }
};

CommitBatch::CommitBatch() = default;

CommitBatch::~CommitBatch() {
  for (auto& e : entries_) e->DropTemporary();
}

std::size_t CommitBatch::Replace(Directory& dir, std::string_view name,
                                 const FileIdentity& identity, std::string_view bytes) {
  auto e = std::make_unique<Entry>();
  e->id = nextId_++;
  e->target = &dir;
  e->incoming = std::string(name);
  e->identity = identity;
  e->temp = dir.WriteTemporary(bytes, &identity);
  entries_.push_back(std::move(e));
  ++pending_;
  return entries_.back()->id;
}

std::size_t CommitBatch::WriteTo(Directory& target, std::string_view newName, Directory& from,
                                 std::string_view name, const FileIdentity& identity,
                                 std::string_view bytes) {
  auto e = std::make_unique<Entry>();
  e->id = nextId_++;
  e->target = &target;
  e->from = &from;
  e->incoming = std::string(name);
  e->identity = identity;
  e->newName = std::string(newName);
  // The copy is the message: private mail stays private.
  e->temp = target.WriteTemporary(bytes, &identity);
  entries_.push_back(std::move(e));
  ++pending_;
  return entries_.back()->id;
}

void CommitBatch::Rename(std::size_t id, std::string_view newName) {
  for (auto& e : entries_) {
    if (e->id == id && e->taken) {
      e->newName = std::string(newName);
      e->taken = false;
    }
  }
}

void CommitBatch::Drop(std::size_t id) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if ((*it)->id == id) {
      if (!(*it)->done) --pending_;
      (*it)->DropTemporary();
      entries_.erase(it);
      return;
    }
  }
}

std::size_t CommitBatch::Pending() const { return pending_; }

void CommitBatch::Step(CommitStep step) const {
  if (hook_) hook_(step);
}

void CommitBatch::Finish(Entry& e, Placement placement, int code) {
  outcomes_.push_back(Outcome{e.id, placement, code});
  if (placement == Placement::NumberTaken) {
    e.taken = true;
    return;
  }
  if (!e.done) --pending_;
  e.done = true;
  e.DropTemporary();  // a temporary that took its name is no longer live
}

namespace {

// Takes a placed copy back, so that its incoming file is the one message.
void TakeBack(Directory& target, const std::string& placedName) noexcept {
  try {
    target.Delete(placedName);
  } catch (const DosError&) {
  }
}

template <typename T>
void AddOnce(std::vector<T*>& list, T* item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

}  // namespace

const std::vector<Outcome>& CommitBatch::Commit() {
  outcomes_.clear();
  std::vector<Entry*> work;
  for (auto& e : entries_) {
    if (!e->done && !e->taken) work.push_back(e.get());
  }
  // Whatever happens, the entries finished leave the batch.
  struct Tidy {
    std::vector<std::unique_ptr<Entry>>& entries;
    ~Tidy() {
      std::erase_if(entries, [](const auto& e) { return e->done; });
    }
  } tidy{entries_};
  const auto failRest = [&](std::size_t from, int code) {
    for (std::size_t j = from; j < work.size(); ++j) {
      if (!work[j]->done && !work[j]->placed) Finish(*work[j], Placement::Failed, code);
    }
  };

  // 1. The journal of the copies, before any of them takes its name: a
  // copy found in place names an incoming file that may go.
  std::vector<Directory*> sources;  // of WriteTo copies
  for (std::size_t i = 0; i < work.size(); ++i) {
    Entry& e = *work[i];
    if (e.from == nullptr) continue;
    try {
      const auto now = e.from->Identity(e.incoming);
      if (!now || *now != e.identity) {
        Finish(e, Placement::Changed);
        continue;
      }
    } catch (const DosError& err) {
      if (AffectsAll(err.code())) {
        failRest(0, err.code());
        throw;
      }
      Finish(e, Placement::Failed, err.code());
      continue;
    }
    AddOnce(sources, e.from);
  }
  for (std::size_t s = 0; s < sources.size(); ++s) {
    try {
      WriteJournal(*sources[s], work);
    } catch (const DosError& err) {
      for (std::size_t t = 0; t < s; ++t) RemoveJournal(*sources[t]);
      failRest(0, err.code());
      throw;
    }
  }
  if (!sources.empty()) Step(CommitStep::JournalWritten);

  // 2. Every temporary, and the journal, durable with one flush.
  std::vector<Directory*> dirs;
  for (Entry* e : work) {
    if (!e->done) AddOnce(dirs, e->target);
  }
  for (Directory* d : sources) AddOnce(dirs, d);
  if (dirs.empty()) return outcomes_;
  try {
    for (Directory* d : dirs) d->SyncFiles();
  } catch (const DosError& err) {
    for (Directory* d : sources) RemoveJournal(*d);
    failRest(0, err.code());
    throw;
  }
  Step(CommitStep::FilesSynced);

  // 3. The names. From here on a journal is left for the next start to
  // finish if the disk fails.
  std::vector<Directory*> renamedIn;
  for (std::size_t i = 0; i < work.size(); ++i) {
    Entry& e = *work[i];
    if (e.done) continue;
    try {
      if (e.from == nullptr) {
        const auto now = e.target->Identity(e.incoming);
        if (!now || *now != e.identity) {
          Finish(e, Placement::Changed);
          continue;
        }
        e.target->ReplaceWith(e.temp.name, e.incoming);
        e.tempLive = false;
        Finish(e, Placement::Placed);
      } else {
        if (!e.target->PlaceAs(e.temp.name, e.newName, e.placedName)) {
          Finish(e, Placement::NumberTaken);
          continue;
        }
        e.tempLive = false;
        e.placed = true;
      }
      AddOnce(renamedIn, e.target);
      Step(CommitStep::Placed);
    } catch (const DosError& err) {
      if (!AffectsAll(err.code())) {
        Finish(e, Placement::Failed, err.code());
        continue;
      }
      failRest(i, err.code());
      PlacedCopiesDone(work);
      throw;
    }
  }
  try {
    for (Directory* d : renamedIn) d->SyncNames();
  } catch (const DosError& err) {
    PlacedCopiesDone(work);
    throw;
  }
  Step(CommitStep::NamesSynced);

  // 4. The incoming files of the copies placed, then the journal.
  for (Directory* from : sources) DeleteIncoming(*from, work);
  return outcomes_;
}

void CommitBatch::PlacedCopiesDone(std::vector<Entry*>& work) {
  for (Entry* e : work) {
    if (e->placed && !e->done) Finish(*e, Placement::Placed);
  }
}

void CommitBatch::WriteJournal(Directory& from, std::vector<Entry*>& work) {
  std::string journal = std::string(kJournalHeader) + "\n";
  for (Entry* e : work) {
    if (e->from != &from || e->done) continue;
    // The host name a free name is given.
    AppendJournalLine(journal, e->incoming, e->identity, e->target->Where(),
                      LowerCaseName(e->newName), e->temp.identity);
  }
  if (from.CreateNew(kJournalName, journal)) return;
  // The journal of an earlier commit that could not finish.
  FinishJournal(from, nullptr);
  if (!from.CreateNew(kJournalName, journal)) {
    throw DosError(dos::kFileExists, from.Where() + ": a journal is in the way");
  }
}

void CommitBatch::RemoveJournal(Directory& from) noexcept {
  try {
    from.Delete(kJournalName);
  } catch (const DosError&) {
    // Left over, it is finished harmlessly at the next start.
  }
}

void CommitBatch::DeleteIncoming(Directory& from, std::vector<Entry*>& work) {
  std::vector<Entry*> mine;
  for (Entry* e : work) {
    if (e->from == &from && e->placed && !e->done) mine.push_back(e);
  }
  std::vector<Directory*> takenBackIn;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    Entry& e = *mine[i];
    try {
      const auto now = from.Identity(e.incoming);
      if (now && *now != e.identity) {
        TakeBack(*e.target, e.placedName);
        AddOnce(takenBackIn, e.target);
        Finish(e, Placement::Changed);
        continue;
      }
      // An incoming file already gone leaves the copy as the one message.
      if (now) from.Delete(e.incoming);
      Finish(e, Placement::Placed);
      Step(CommitStep::IncomingDeleted);
    } catch (const DosError& err) {
      if (!AffectsAll(err.code())) {
        TakeBack(*e.target, e.placedName);
        AddOnce(takenBackIn, e.target);
        Finish(e, Placement::Failed, err.code());
        continue;
      }
      // The journal stays: the next start deletes the rest of them.
      PlacedCopiesDone(work);
      throw;
    }
  }
  try {
    // A copy taken back must stay gone once the journal no longer names it.
    for (Directory* d : takenBackIn) d->SyncNames();
    from.SyncNames();
  } catch (const DosError&) {
    PlacedCopiesDone(work);
    throw;
  }
  Step(CommitStep::DeletionsSynced);
  RemoveJournal(from);
  Step(CommitStep::JournalRemoved);
}

}  // namespace zephanor::store
