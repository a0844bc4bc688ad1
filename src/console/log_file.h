#pragma once
// The log file (ZEPHANOR.LOG): how an entry reads there — its time column,
// caret notation, the cut at 79 characters and the one continuation — the
// sink that appends the queue's entries to it, and its purge by size.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/log_entry.h"
#include "dosfs/dosfs.h"

namespace zephanor::console {

inline constexpr const char* kNoLogFile = "(Deactivated)";

// How many lines of the log file the entry of that time and text takes
// when its first stands at the position (from 1): two for a line longer
// than 79 characters from the third position on (the rest continued), one
// otherwise.
std::size_t FileLineCount(std::string_view time, std::string_view text, std::size_t position);
// Appends the lines of the log file the entry takes to bytes, each ended by
// CR LF, an empty one left out: its time and two blanks (none for the run's
// first line) and its text with its control bytes in caret notation
// (core::CaretNotation), cut at 79 characters. From the third position on,
// what the cut left follows in one continuation line of at most 79
// characters: twelve blanks, so that it cannot be taken for an entry, then
// the text, ending in "..." where some did not fit. No cut splits a caret
// pair.
void AppendFileLines(std::string& bytes, const LogEntry& entry);

class LogFile final : public LogSink {
 public:
  // Its directory is one of the run's own directories where given (see
  // RunDirectories::Place), else one of its own.
  explicit LogFile(dosfs::RunDirectories* paths = nullptr) : paths_(paths) {}
  const std::string& FileName() const { return fileName_; }
  void SetFileName(std::string name) {
    fileName_ = std::move(name);
    file_.reset();
  }
  // True when a log file is kept: the name is not "(Deactivated)".
  bool Kept() const { return fileName_ != kNoLogFile; }
  // A dry run writes, measures and deletes no log file.
  void SetDryRun(bool dry) { dryRun_ = dry; }

  // Appends the entries' lines (AppendFileLines); the run's first write
  // begins with a line end when the file does not end with one.
  void Write(const std::vector<LogEntry>& batch) override;
  // Deletes the log file when it is longer than the limit and not empty,
  // giving its length; nothing otherwise (a missing log is created empty).
  std::optional<std::int64_t> PurgeLongerThan(std::int64_t limit);

 private:
  // The log's directory, opened at its first write or measure and kept.
  dosfs::RunDirectories::File& File();

  dosfs::RunDirectories* paths_;
  std::optional<dosfs::RunDirectories> own_;  // without the run's
  std::string fileName_ = kNoLogFile;
  std::optional<dosfs::RunDirectories::File> file_;
  bool dryRun_ = false;
  bool appended_ = false;  // this run has written to the log file
  std::string bytes_;      // what a write appends, its room kept for the next
};

}  // namespace zephanor::console
