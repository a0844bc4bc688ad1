#include "store/commit_batch.h"

#include <algorithm>

#include "core/dos_error.h"
#include "core/dos_names.h"

namespace zephanor::store {

using core::DosError;
namespace dos = core::dos;
using core::LowerCaseName;
using dosfs::Directory;
using dosfs::Temporary;
using platform::FileIdentity;

// --- The batch ---------------------------------------------------------------

struct CommitBatch::Entry {
  std::size_t id = 0;
  Directory* target = nullptr;
  Temporary temp;
  bool tempLive = true;
  Directory* from = nullptr;   // WriteTo; nullptr in place
  std::string incoming;        // the host name of the incoming file
  FileIdentity identity;       // of the incoming file as read
  std::string newName;         // WriteTo: the name asked for
  std::string placedName;      // WriteTo: the host name taken
  std::uint64_t checksum = 0;  // WriteTo: of the copy's bytes, for the journal
  bool taken = false;          // WriteTo: the name was taken; waits for Rename()
  bool placed = false;         // WriteTo: the copy has its name; the incoming file is next
  bool done = false;

  void DropTemporary() {
    if (tempLive) target->DropTemporary(temp.name);
    tempLive = false;
  }
};

CommitBatch::CommitBatch() = default;

CommitBatch::~CommitBatch() {
  for (Entry& e : entries_) e.DropTemporary();
}

std::size_t CommitBatch::Replace(Directory& dir, std::string_view name,
                                 const FileIdentity& identity, std::string_view bytes) {
  Entry& e = entries_.emplace_back();
  try {
    e.id = nextId_;
    e.target = &dir;
    e.incoming = std::string(name);
    e.identity = identity;
    e.temp = dir.WriteTemporary(bytes, &identity);
  } catch (...) {
    entries_.pop_back();
    throw;
  }
  ++pending_;
  return nextId_++;
}

std::size_t CommitBatch::WriteTo(Directory& target, std::string_view newName, Directory& from,
                                 std::string_view name, const FileIdentity& identity,
                                 std::string_view bytes) {
  Entry& e = entries_.emplace_back();
  try {
    e.id = nextId_;
    e.target = &target;
    e.from = &from;
    e.incoming = std::string(name);
    e.identity = identity;
    e.newName = std::string(newName);
    // The copy is the message: private mail stays private.
    e.temp = target.WriteTemporary(bytes, &identity);
  } catch (...) {
    entries_.pop_back();
    throw;
  }
  e.checksum = Checksum(bytes);
  ++pending_;
  return nextId_++;
}

void CommitBatch::Rename(std::size_t id, std::string_view newName) {
  for (Entry& e : entries_) {
    if (e.id == id && e.taken) {
      e.newName = std::string(newName);
      e.taken = false;
    }
  }
}

void CommitBatch::Drop(std::size_t id) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->id == id) {
      if (!it->done) --pending_;
      it->DropTemporary();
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
  for (Entry& e : entries_) {
    if (!e.done && !e.taken) work.push_back(&e);
  }
  // Whatever happens, the entries finished leave the batch.
  struct Tidy {
    std::vector<Entry>& entries;
    ~Tidy() {
      std::erase_if(entries, [](const Entry& e) { return e.done; });
    }
  } tidy{entries_};
  const std::vector<Directory*> sources = WriteJournals(work);
  if (!SyncTemporaries(work, sources)) return outcomes_;
  PlaceNames(work);
  for (Directory* from : sources) DeleteIncoming(*from, work);
  return outcomes_;
}

void CommitBatch::FailRest(std::vector<Entry*>& work, std::size_t from, int code) {
  for (std::size_t j = from; j < work.size(); ++j) {
    if (!work[j]->done && !work[j]->placed) Finish(*work[j], Placement::Failed, code);
  }
}

// The journal of the copies goes before any of them takes its name: a copy
// found in place names an incoming file that may go.
std::vector<Directory*> CommitBatch::WriteJournals(std::vector<Entry*>& work) {
  std::vector<Directory*> sources;
  for (Entry* e : work) {
    if (e->from == nullptr) continue;
    try {
      const auto now = e->from->Identity(e->incoming);
      if (!now || *now != e->identity) {
        Finish(*e, Placement::Changed);
        continue;
      }
    } catch (const DosError& err) {
      if (AffectsAll(err.code())) {
        FailRest(work, 0, err.code());
        throw;
      }
      Finish(*e, Placement::Failed, err.code());
      continue;
    }
    AddOnce(sources, e->from);
  }
  for (std::size_t s = 0; s < sources.size(); ++s) {
    try {
      WriteJournal(*sources[s], work);
    } catch (const DosError& err) {
      for (std::size_t t = 0; t < s; ++t) RemoveJournal(*sources[t]);
      FailRest(work, 0, err.code());
      throw;
    }
  }
  if (!sources.empty()) Step(CommitStep::JournalWritten);
  return sources;
}

// Every temporary, and the journal, durable with one flush.
bool CommitBatch::SyncTemporaries(std::vector<Entry*>& work,
                                  const std::vector<Directory*>& sources) {
  std::vector<Directory*> dirs;
  for (Entry* e : work) {
    if (!e->done) AddOnce(dirs, e->target);
  }
  for (Directory* d : sources) AddOnce(dirs, d);
  if (dirs.empty()) return false;
  try {
    // A WriteTo directory on the netmail directory's file system is made
    // durable by the same flush.
    std::vector<const Directory*> flushedWhole;
    for (Directory* d : dirs) {
      if (std::any_of(flushedWhole.begin(), flushedWhole.end(),
                      [d](const Directory* f) { return d->SyncedWith(*f); })) {
        continue;
      }
      if (d->SyncFiles()) flushedWhole.push_back(d);
    }
  } catch (const DosError& err) {
    for (Directory* d : sources) RemoveJournal(*d);
    FailRest(work, 0, err.code());
    throw;
  }
  Step(CommitStep::FilesSynced);
  return true;
}

// From here on a journal is left for the next start to finish if the disk
// fails.
void CommitBatch::PlaceNames(std::vector<Entry*>& work) {
  std::vector<Directory*> renamedIn;
  for (std::size_t i = 0; i < work.size(); ++i) {
    Entry& e = *work[i];
    if (e.done) continue;
    try {
      if (e.from == nullptr) {
        if (!e.target->ReplaceIfUnchanged(e.temp.name, e.incoming, e.identity)) {
          Finish(e, Placement::Changed);
          continue;
        }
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
      FailRest(work, i, err.code());
      PlacedCopiesDone(work);
      throw;
    }
  }
  try {
    for (Directory* d : renamedIn) d->SyncNames();
  } catch (const DosError&) {
    PlacedCopiesDone(work);
    throw;
  }
  Step(CommitStep::NamesSynced);
}

void CommitBatch::PlacedCopiesDone(std::vector<Entry*>& work) {
  for (Entry* e : work) {
    if (e->placed && !e->done) Finish(*e, Placement::Placed);
  }
}

void CommitBatch::WriteJournal(Directory& from, std::vector<Entry*>& work) {
  JournalText journal(work.size());
  Directory* target = nullptr;
  // One line's fields, their buffers kept from line to line.
  JournalLine line;
  for (Entry* e : work) {
    if (e->from != &from || e->done) continue;
    // A run has one WriteTo directory: asked once.
    if (e->target != target) {
      target = e->target;
      line.directory = target->Itself().value_or(std::pair<std::uint64_t, std::uint64_t>());
      line.where = target->Where();
    }
    line.incoming = e->incoming;
    line.incomingId = e->identity;
    line.copy = LowerCaseName(e->newName);  // the host name a free name is given
    line.copyId = e->temp.identity;
    line.checksum = e->checksum;
    journal.Add(line);
  }
  if (from.CreateOwn(kJournalName, journal.Text())) return;
  // A journal this run could not remove, or one put there since its start.
  JournalReport report = FinishJournal(from, target);
  if (!report.empty()) journalReports_.push_back(std::move(report));
  if (!from.CreateOwn(kJournalName, journal.Text())) {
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
      // An incoming file already gone leaves the copy as the one message.
      if (from.DeleteIfUnchanged(e.incoming, e.identity) == Directory::Deletion::Changed) {
        TakeBack(*e.target, e.placedName);
        AddOnce(takenBackIn, e.target);
        Finish(e, Placement::Changed);
        continue;
      }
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
