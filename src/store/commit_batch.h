#pragma once
// Group commit of formatted messages: many messages made durable by one
// flush, each placed only while its incoming file is still the one read, and
// in WriteTo mode the incoming files deleted under a journal, so that a
// killed run leaves every message exactly once.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dosfs/directory.h"
#include "store/journal.h"

namespace zephanor::store {

// What became of one message of a batch.
enum class Placement {
  Placed,       // in place, or under its new name with the incoming file gone
  Changed,      // the incoming file changed since it was read: left as it is
  NumberTaken,  // the new name is taken; still staged, see Rename()
  Failed,       // the message's own failure (code); the incoming file is kept
};

struct Outcome {
  std::size_t id = 0;  // as Replace() or WriteTo() returned it
  Placement placement = Placement::Failed;
  int code = 0;  // the DOS error code of a failure
};

// The steps of Commit(), reported to a test hook so that a test can stop a
// process between any two of them.
enum class CommitStep {
  JournalWritten,  // WriteTo: names the copies about to be placed
  FilesSynced,     // every temporary (and the journal) durable
  Placed,          // after each message
  NamesSynced,
  IncomingDeleted,  // WriteTo: after each message
  DeletionsSynced,
  JournalRemoved,
};

// Formatted messages staged for one commit: each is written completely to a
// hidden temporary file in its target directory at once, and all are made
// durable and given their names together, with as few flushes as the system
// allows. A message never replaces or leaves a file that changed since it was
// read, and a killed run leaves each message either as it was or done, never
// both: in WriteTo mode the incoming files are deleted under a journal that
// FinishJournal() completes (journal.h). Temporaries not placed go when the
// batch does; the directories must outlive the batch.
class CommitBatch {
 public:
  CommitBatch();
  ~CommitBatch();
  CommitBatch(const CommitBatch&) = delete;
  CommitBatch& operator=(const CommitBatch&) = delete;

  // Stages the formatted form of the file `name` of `dir`, read as
  // `identity`, to replace it; the new file keeps its owner, group and mode.
  // Throws DosError when the temporary cannot be written (nothing is left).
  std::size_t Replace(dosfs::Directory& dir, std::string_view name,
                      const platform::FileIdentity& identity, std::string_view bytes);
  // Stages a copy to take the new name `newName` in `target`, with the owner,
  // group and mode of the incoming file `name` of `from`, read as
  // `identity`, which is then deleted.
  std::size_t WriteTo(dosfs::Directory& target, std::string_view newName, dosfs::Directory& from,
                      std::string_view name, const platform::FileIdentity& identity,
                      std::string_view bytes);
  // Gives a message whose name was taken another one for the next Commit().
  void Rename(std::size_t id, std::string_view newName);
  // Drops a staged message (its incoming file stays as it is).
  void Drop(std::size_t id);
  // The number of messages staged and not yet committed.
  std::size_t Pending() const;

  // Makes every staged message durable and puts it in place, then reports
  // each one (a message whose name was taken stays staged). A failure that
  // is not one message's own (disk full, I/O error, read-only file system)
  // throws DosError after leaving every message either as it was or done;
  // outcomes() then tells which. A WriteTo copy reported Placed then may
  // still have its incoming file, named in the journal that FinishJournal()
  // completes at the next start.
  const std::vector<Outcome>& Commit();
  const std::vector<Outcome>& outcomes() const { return outcomes_; }

  // What finishing a journal found in the way of a commit's own did (one a
  // commit of this run could not remove, or one put there since the start),
  // for the driver to tell; emptied by the call.
  std::vector<JournalReport> TakeJournalReports() { return std::move(journalReports_); }

  // For tests: called at each step of Commit().
  void SetStepHook(std::function<void(CommitStep)> hook) { hook_ = std::move(hook); }

 private:
  struct Entry;
  void Step(CommitStep step) const;
  // The phases of Commit(), in order: the copies' journals (returning the
  // directories they were written in), the temporaries made durable (false
  // when nothing is left to commit), the names, and the incoming files of
  // the copies deleted. A failure that affects every message fails the rest
  // of the work (FailRest) and is thrown.
  std::vector<dosfs::Directory*> WriteJournals(std::vector<Entry*>& work);
  bool SyncTemporaries(std::vector<Entry*>& work, const std::vector<dosfs::Directory*>& sources);
  void PlaceNames(std::vector<Entry*>& work);
  void FailRest(std::vector<Entry*>& work, std::size_t from, int code);
  void WriteJournal(dosfs::Directory& from, std::vector<Entry*>& work);
  static void RemoveJournal(dosfs::Directory& from) noexcept;
  void DeleteIncoming(dosfs::Directory& from, std::vector<Entry*>& work);
  void PlacedCopiesDone(std::vector<Entry*>& work);
  void Finish(Entry& e, Placement placement, int code = 0);

  // In the order staged; nothing keeps a pointer to one between calls.
  std::vector<Entry> entries_;
  std::size_t nextId_ = 0;
  std::size_t pending_ = 0;  // entries not done
  std::vector<Outcome> outcomes_;
  std::function<void(CommitStep)> hook_;
  std::vector<JournalReport> journalReports_;
};

}  // namespace zephanor::store
