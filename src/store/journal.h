#pragma once
// The journal of a WriteTo commit: a hidden file in the netmail directory
// naming each incoming file whose formatted copy is about to take its name,
// so that a killed run's next start deletes the incoming files whose copies
// are in place. The journal is believed only as far as it proves itself: a
// file of the run's own user, a line naming a copy in this run's WriteTo
// directory whose bytes still have the checksum written beside it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dosfs/directory.h"

namespace zephanor::store {

inline constexpr std::string_view kJournalName = ".zephanor-journal";
// The first line of every journal; one of another format is not believed.
inline constexpr std::string_view kJournalHeader = "zephanor journal 2";

// True for a failure of the disk or the file system rather than of one file:
// it would meet every file after it too.
bool AffectsAll(int code);

// A 64-bit checksum of the bytes, taken 8 at a time (a copy's bytes are
// summed as its message is staged, so it must cost little beside the
// formatting): each step is one-to-one, so two texts of one length that
// differ within one 8-byte word never have the same sum.
std::uint64_t Checksum(std::string_view bytes);

// One line: an incoming file and the copy that stands for it.
struct JournalLine {
  std::string incoming;  // its host name in the netmail directory
  platform::FileIdentity incomingId;
  std::pair<std::uint64_t, std::uint64_t> directory;  // the copy's, Directory::Itself()
  std::string where;                                  // the copy's directory, for texts
  std::string copy;                                   // the copy's host name there
  platform::FileIdentity copyId;
  std::uint64_t checksum = 0;  // of the copy's bytes
  bool operator==(const JournalLine&) const = default;
};

// Appends the line, with its line end. Fields are separated by tabs; a
// control byte or "%" in a name is written as %XX.
void AppendJournalLine(std::string& out, const JournalLine& line);
// A journal's whole text: its first line, then the lines added. The fields
// that name a copy's directory, the same on every line of a run, are
// written out once.
class JournalText {
 public:
  // Room for about that many lines.
  explicit JournalText(std::size_t lines);
  // Appends the line as AppendJournalLine() does.
  void Add(const JournalLine& line);
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::pair<std::uint64_t, std::uint64_t> directory_;
  std::string where_;
  std::optional<std::string> directoryFields_;  // of directory_ and where_
};
// The line (without its line end) as AppendJournalLine() wrote it; nothing
// when it is not one.
std::optional<JournalLine> ParseJournalLine(std::string_view text);

// Why a journal, or one line of it, was not believed.
enum class Distrust {
  NotOwn,          // the journal is not a file only this run's user can have written
  UnknownFormat,   // its first line is not kJournalHeader
  Damaged,         // a complete line that is not one
  NoWriteTo,       // this run has no WriteTo directory
  OtherDirectory,  // the copy is in a directory that is not this run's WriteTo one
  CopyUnreadable,  // the copy is there but cannot be read
  CopyDiffers,     // the copy's bytes do not have the line's checksum
};
// A few words for the log and standard error ("copy's bytes differ"), short
// enough for a log entry that names the message too.
std::string_view DistrustText(Distrust why);

// What FinishJournal() did, for the driver to log and tell.
struct JournalReport {
  struct Finished {
    std::string incoming;  // deleted
    std::string copy;      // in the WriteTo directory
  };
  struct Refused {
    std::string incoming;  // empty for a damaged line
    Distrust why;
    std::string where;  // OtherDirectory: the directory the line names
  };
  std::vector<Finished> finished;
  // The lines not believed: the first kRefusalsListed, then only counted.
  static constexpr std::size_t kRefusalsListed = 10;
  std::vector<Refused> refused;
  std::size_t moreRefused = 0;
  // The journal itself not believed: nothing in it was done.
  std::optional<Distrust> journal;
  // Why the journal could not be removed; empty when it was (or there was none).
  std::string notRemoved;

  bool empty() const {
    return finished.empty() && refused.empty() && moreRefused == 0 && !journal &&
           notRemoved.empty();
  }
};

// Completes the journal a killed run left in `from` (the netmail directory)
// and removes it. `to` is this run's WriteTo directory, nullptr outside
// WriteTo mode; no other directory is opened. An incoming file is deleted
// only when its line counts (see the top of this file), the file is still
// the one copied and the copy is in place as written. A line whose copy
// never took its name, or whose incoming file is gone or was replaced, is
// already settled and not reported. Call it holding the lock on `from`,
// before anything else. A failure of the disk throws DosError.
JournalReport FinishJournal(dosfs::Directory& from, dosfs::Directory* to);

}  // namespace zephanor::store
