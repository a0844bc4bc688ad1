#pragma once
// The run's side of the group commit: the formatted messages it has staged
// in the batch and not yet seen placed, and what each commit did with them,
// said in log lines and in the counts it changes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/overrides.h"
#include "config/settings.h"
#include "console/log_entry.h"
#include "core/dos_error.h"
#include "core/failure.h"
#include "driver/diagnostics.h"
#include "driver/error_model.h"
#include "driver/session_state.h"
#include "message/judgement.h"
#include "message/stored_message.h"
#include "platform/clock.h"
#include "store/commit_batch.h"

namespace zephanor::driver {

// A line for the log, with its kind, that the caller queues.
struct LogLine {
  console::LogKind kind;
  std::string text;
};

class Staging {
 public:
  // The directories must outlive the batch, and both the staging.
  Staging(store::CommitBatch& batch, const config::Settings& settings, Session& session,
          const config::WorkDirs& dirs, std::int64_t& nextNumber, ErrorModel& errors,
          Diagnostics& diagnostics, const platform::Clock& clock)
      : batch_(batch),
        settings_(settings),
        session_(session),
        dirs_(dirs),
        nextNumber_(nextNumber),
        errors_(errors),
        diagnostics_(diagnostics),
        clock_(clock) {}
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  // Puts the formatted form of the judged message (the file of that name in
  // the netmail directory) into the batch, to be made durable and placed by
  // a later commit, and counts it. A failure to stage it is handed back, at
  // the place it goes to, to be handled after the message's block; the
  // message then counts as not formatted. A dry run stages nothing and
  // counts it all the same.
  std::optional<core::Failure> Stage(message::Judgement& judged, const std::string& fileName);
  // True while a message waits for a commit.
  bool Pending() const { return batch_.Pending() != 0; }

  // What a commit did: the log lines that say so, and a failure that was no
  // one message's own (the disk's), which left every message as it was or
  // done.
  struct Report {
    std::vector<LogLine> lines;
    std::optional<core::DosError> failure;
  };
  // Makes the staged messages durable and puts them in place, under a new
  // WriteTo number where one was taken meanwhile.
  Report Commit();

 private:
  // A formatted message shown as saved, waiting for the commit.
  struct Staged {
    std::size_t id;
    std::string fileName;
    std::string outName;
  };
  // Settles what the commit did with each staged message, adding the log
  // lines that say so; true when one needs another commit under a new
  // WriteTo number.
  bool Account(const std::vector<store::Outcome>& outcomes, std::vector<LogLine>& lines);

  store::CommitBatch& batch_;
  const config::Settings& settings_;
  Session& session_;
  const config::WorkDirs& dirs_;
  std::int64_t& nextNumber_;
  ErrorModel& errors_;
  Diagnostics& diagnostics_;
  const platform::Clock& clock_;
  message::NoteStamp note_;
  // The last formatted message, written before it was staged; its memory
  // serves the next.
  std::string formatted_;
  std::vector<Staged> staged_;
};

// The log lines that say what finishing a journal of the netmail directory
// did; what it did not believe is told the sysop as a warning too.
std::vector<LogLine> JournalLines(const store::JournalReport& report,
                                  const std::string& netmailPath, Diagnostics& diagnostics);

}  // namespace zephanor::driver
