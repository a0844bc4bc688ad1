// Many formatted messages made durable by one flush, each put in place only
// while its incoming file is still the one read, and what the commit could
// not do said in the log.

#include "driver/staging.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "core/error_text.h"
#include "core/number_text.h"
#include "core/routines.h"
#include "message/numbering.h"
#include "message/stored_message.h"

namespace zephanor::driver {

// The formatted form goes into the batch, written completely to a hidden
// temporary file; the batch's commit puts it in place (or under its WriteTo
// number, the incoming file then deleted) once it is durable.
std::optional<core::Failure> Staging::Stage(message::Judgement& judged,
                                            const std::string& fileName) {
  std::optional<core::Failure> failure;
  if (judged.Formatted() && !settings_.DryRun) {  // a dry run shows it as saved, writes nothing
    try {
      formatted_ = message::FormattedMessage(judged.msg, judged.replyAddress,
                                             note_.Line(settings_.Origin.Value(), clock_),
                                             std::move(formatted_));
      const std::size_t id =
          settings_.WriteTo.Active()
              ? batch_.WriteTo(*dirs_.WriteTo(), judged.output.name, *dirs_.netmail, fileName,
                               judged.identity, formatted_)
              : batch_.Replace(*dirs_.netmail, fileName, judged.identity, formatted_);
      staged_.push_back({id, fileName, judged.output.name});
    } catch (const core::DosError& e) {
      // A message that vanished is skipped like one that cannot be read. Any
      // other failure to write or place it is the disk's or the directory's
      // (full, read-only, failing) and would meet every later message too:
      // the run halts with that error.
      failure = core::Failure{
          e,
          {judged.place.routine,
           e.code() == core::dos::kFileNotFound ? judged.place.handler : core::Handler::Generic}};
    } catch (const std::bad_alloc&) {
      failure = core::Failure{core::DosError(core::dos::kOutOfMemory), judged.place};
    }
  }
  // Not formatted after all: skipped, or the run halts.
  if (failure) judged.outcome = message::Outcome::kNothingMatched;
  if (judged.Formatted()) ++session_.FormattedCount;
  return failure;
}

bool Staging::Account(const std::vector<store::Outcome>& outcomes, std::vector<LogLine>& lines) {
  bool again = false;
  // The outcomes come in the order the messages were staged: each search
  // starts after the last one found, and the messages settled leave the
  // list together at the end (one by one, a batch would cost its square).
  std::vector<char> settled(staged_.size(), 0);
  std::size_t next = 0;
  for (const store::Outcome& outcome : outcomes) {
    const auto match = [&](const Staged& s) { return s.id == outcome.id; };
    auto it =
        std::find_if(staged_.begin() + static_cast<std::ptrdiff_t>(next), staged_.end(), match);
    if (it == staged_.end()) it = std::find_if(staged_.begin(), staged_.end(), match);
    if (it == staged_.end()) continue;
    next = static_cast<std::size_t>(it - staged_.begin()) + 1;
    switch (outcome.placement) {
      case store::Placement::Placed:
        settled[next - 1] = 1;
        break;
      case store::Placement::Changed:
        // Another program wrote to the message after it was read: its
        // formatted form is dropped and the message waits for the next run.
        --session_.FormattedCount;
        lines.push_back(
            {console::LogKind::Message,
             "{" + it->fileName + "} changed while it was worked on, left for next run"});
        settled[next - 1] = 1;
        break;
      case store::Placement::NumberTaken: {
        // Something took the number since the study: the next free one.
        nextNumber_ = message::NextFreeNumber(*dirs_.WriteTo(), nextNumber_);
        const std::string name = core::Bare(nextNumber_) + ".MSG";
        lines.push_back({console::LogKind::Message, "{" + it->fileName + "} (" + it->outName +
                                                        ") taken, placed as (" + name + ")"});
        it->outName = name;
        batch_.Rename(outcome.id, name);
        again = true;
        break;
      }
      case store::Placement::Failed:
        --session_.FormattedCount;
        errors_.CountError();
        lines.push_back({console::LogKind::SessionError,
                         "Error placing netmail message {" + it->fileName + "}!"});
        lines.push_back(
            {console::LogKind::SessionError,
             core::ErrorInRoutine(outcome.code, core::RoutineNumber(core::Routine::WriteMessage))});
        settled[next - 1] = 1;
        break;
    }
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < staged_.size(); ++i) {
    if (settled[i]) continue;
    if (kept != i) staged_[kept] = std::move(staged_[i]);
    ++kept;
  }
  staged_.erase(staged_.begin() + static_cast<std::ptrdiff_t>(kept), staged_.end());
  return again;
}

Staging::Report Staging::Commit() {
  Report report;
  // What the commit did is said once nothing of it is left staged.
  const auto journalLines = [&] {
    for (const store::JournalReport& r : batch_.TakeJournalReports()) {
      for (LogLine& line : JournalLines(r, settings_.NetmailPath, diagnostics_)) {
        report.lines.push_back(std::move(line));
      }
    }
  };
  for (;;) {
    try {
      if (!Account(batch_.Commit(), report.lines)) {
        journalLines();
        return report;
      }
    } catch (const core::DosError& e) {
      // Every message is as it was or done; the outcomes say which. The
      // disk's failure is none of theirs: a message it kept from its place is
      // left as it was, not blamed. What is left goes with the batch.
      std::vector<store::Outcome> settled;
      for (const store::Outcome& o : batch_.outcomes()) {
        if (o.placement != store::Placement::Failed) settled.push_back(o);
      }
      Account(settled, report.lines);
      for (const Staged& s : staged_) {
        batch_.Drop(s.id);
        --session_.FormattedCount;
        report.lines.push_back(
            {console::LogKind::Message, "{" + s.fileName + "} left as it was, for the next run"});
      }
      staged_.clear();
      journalLines();
      report.failure = e;
      return report;
    }
  }
}

std::vector<LogLine> JournalLines(const store::JournalReport& report,
                                  const std::string& netmailPath, Diagnostics& diagnostics) {
  using console::LogKind;
  std::vector<LogLine> lines;
  for (const auto& f : report.finished) {
    lines.push_back(
        {LogKind::Message, "Journal: {" + f.incoming + "} finished, its copy is (" + f.copy + ")"});
  }
  const std::string journal = diagnostics.OnDisk(netmailPath + std::string(store::kJournalName));
  for (const auto& r : report.refused) {
    const std::string why(store::DistrustText(r.why));
    const std::string where = r.where.empty() ? "" : ": " + r.where;
    if (r.incoming.empty()) {
      lines.push_back({LogKind::SessionError, "Journal: a line NOT trusted: " + why});
      diagnostics.Warn(journal + ": journal line not trusted (" + why + ")");
    } else {
      lines.push_back({LogKind::SessionError, "Journal: {" + r.incoming + "} NOT trusted: " + why});
      diagnostics.Warn(diagnostics.OnDisk(netmailPath + r.incoming) +
                       ": journal line not trusted (" + why + where + "); left as it is");
    }
  }
  if (report.moreRefused > 0) {
    const std::string more = core::Bare(static_cast<long long>(report.moreRefused));
    lines.push_back({LogKind::SessionError, "Journal: " + more + " more lines NOT trusted"});
    diagnostics.Warn(journal + ": " + more + " more journal lines not trusted; left as they are");
  }
  if (report.journal) {
    const std::string why(store::DistrustText(*report.journal));
    lines.push_back(
        {LogKind::SessionError, "Journal NOT trusted: " + why + ", nothing in it done"});
    diagnostics.Warn(journal + ": journal not trusted (" + why + "); nothing in it done");
  }
  if (!report.notRemoved.empty()) {
    lines.push_back({LogKind::SessionError,
                     "Journal NOT removed (" + report.notRemoved + "): remove it manually!"});
    diagnostics.Warn(journal + ": the journal cannot be removed (" + report.notRemoved +
                     "); remove it: " + platform::RemoveCommand(journal));
  }
  return lines;
}

}  // namespace zephanor::driver
