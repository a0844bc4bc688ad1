// Group commit of the formatted messages: many made durable by one flush,
// each put in place only while its incoming file is still the one read,
// always before the log may be written, and what the commit could not do
// said in the log.

#include <algorithm>
#include <new>
#include <optional>
#include <string>

#include "core/dos_error.h"
#include "core/error_text.h"
#include "core/number_text.h"
#include "core/routines.h"
#include "dosfs/dosfs.h"
#include "driver/run.h"
#include "message/numbering.h"
#include "message/presenter.h"
#include "message/stored_message.h"

namespace zephanor::driver {

namespace {

// Restores the routine number and handler in force around a commit, which
// may run between the judgement of a message and its showing.
class KeepErrorState {
 public:
  explicit KeepErrorState(ErrorModel& errors)
      : errors_(errors),
        routine_(static_cast<core::Routine>(errors.RoutineNumber())),
        handler_(errors.State().Installed) {}
  ~KeepErrorState() {
    errors_.SetRoutine(routine_);
    errors_.Install(handler_);
  }

 private:
  ErrorModel& errors_;
  core::Routine routine_;
  core::Handler handler_;
};

}  // namespace

// The formatted form goes into the batch, written completely to a hidden
// temporary file; the batch's commit puts it in place (or under its WriteTo
// number, the incoming file then deleted) once it is durable.
std::optional<core::Failure> Run::StageMessage() {
  std::optional<core::Failure> failure;
  if (msg.Formatted() && !settings.DryRun) {  // a dry run shows it as saved, writes nothing
    const std::string& name = session.CurrentMsgFile();
    try {
      const std::string bytes =
          message::FormattedMessage(msg.msg, msg.replyAddress, settings.Origin, clock);
      const std::size_t id = settings.WriteToActive
                                 ? batch.WriteTo(*dirs.WriteTo(), msg.output.name, *dirs.netmail,
                                                 name, msg.identity, bytes)
                                 : batch.Replace(*dirs.netmail, name, msg.identity, bytes);
      staged_.push_back({id, name, msg.output.name});
    } catch (const core::DosError& e) {
      // A message that vanished is skipped like one that cannot be read. Any
      // other failure to write or place it is the disk's or the directory's
      // (full, read-only, failing) and would meet every later message too:
      // the run halts with that error.
      failure = core::Failure{
          e,
          {msg.place.routine,
           e.code() == core::dos::kFileNotFound ? msg.place.handler : core::Handler::Generic}};
    } catch (const std::bad_alloc&) {
      failure = core::Failure{core::DosError(core::dos::kOutOfMemory), msg.place};
    }
  }
  // Not formatted after all: skipped, or the run halts.
  if (failure) msg.outcome = message::Outcome::kNothingMatched;
  if (msg.Formatted()) ++session.FormattedCount;
  return failure;
}

bool Run::Account(const std::vector<store::Outcome>& outcomes, std::vector<LogLine>& lines) {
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
        --session.FormattedCount;
        lines.push_back(
            {console::LogKind::Message,
             "{" + it->fileName + "} changed while it was worked on, left for next run"});
        settled[next - 1] = 1;
        break;
      case store::Placement::NumberTaken: {
        // Something took the number since the study: the next free one.
        NextMsgNumber = message::NextFreeNumber(*dirs.WriteTo(), NextMsgNumber);
        const std::string name = core::Bare(NextMsgNumber) + ".MSG";
        lines.push_back({console::LogKind::Message, "{" + it->fileName + "} (" + it->outName +
                                                        ") taken, placed as (" + name + ")"});
        it->outName = name;
        batch.Rename(outcome.id, name);
        again = true;
        break;
      }
      case store::Placement::Failed:
        --session.FormattedCount;
        errors.CountError();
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

void Run::JournalLines(const store::JournalReport& report, std::vector<LogLine>& lines) {
  using console::LogKind;
  for (const auto& f : report.finished) {
    lines.push_back(
        {LogKind::Message, "Journal: {" + f.incoming + "} finished, its copy is (" + f.copy + ")"});
  }
  const std::string journal = OnDisk(settings.NetmailPath + std::string(store::kJournalName));
  for (const auto& r : report.refused) {
    const std::string why(store::DistrustText(r.why));
    const std::string where = r.where.empty() ? "" : ": " + r.where;
    if (r.incoming.empty()) {
      lines.push_back({LogKind::SessionError, "Journal: a line NOT trusted: " + why});
      Warn(journal + ": journal line not trusted (" + why + ")");
    } else {
      lines.push_back({LogKind::SessionError, "Journal: {" + r.incoming + "} NOT trusted: " + why});
      Warn(OnDisk(settings.NetmailPath + r.incoming) + ": journal line not trusted (" + why +
           where + "); left as it is");
    }
  }
  if (report.moreRefused > 0) {
    const std::string more = core::Bare(static_cast<long long>(report.moreRefused));
    lines.push_back({LogKind::SessionError, "Journal: " + more + " more lines NOT trusted"});
    Warn(journal + ": " + more + " more journal lines not trusted; left as they are");
  }
  if (report.journal) {
    const std::string why(store::DistrustText(*report.journal));
    lines.push_back(
        {LogKind::SessionError, "Journal NOT trusted: " + why + ", nothing in it done"});
    Warn(journal + ": journal not trusted (" + why + "); nothing in it done");
  }
  if (!report.notRemoved.empty()) {
    lines.push_back({LogKind::SessionError,
                     "Journal NOT removed (" + report.notRemoved + "): remove it manually!"});
    Warn(journal + ": the journal cannot be removed (" + report.notRemoved +
         "); remove it: " + platform::RemoveCommand(journal));
  }
}

void Run::CommitMessages(bool trap) {
  if (committing_ || batch.Pending() == 0) return;
  committing_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{committing_};
  KeepErrorState keep(errors);
  errors.SetRoutine(core::Routine::WriteMessage);
  errors.Install(core::Handler::Generic);
  // What the commit did is logged once nothing of it is left staged: a line
  // that fills the log queue writes it.
  std::vector<LogLine> lines;
  const auto logLines = [&] {
    for (const store::JournalReport& r : batch.TakeJournalReports()) JournalLines(r, lines);
    for (const LogLine& line : lines) Log(line.text, line.kind);
  };
  for (;;) {
    try {
      if (!Account(batch.Commit(), lines)) {
        logLines();
        return;
      }
    } catch (const core::DosError& e) {
      // Every message is as it was or done; the outcomes say which. The
      // disk's failure is none of theirs: a message it kept from its place is
      // left as it was, not blamed. What is left goes with the batch.
      std::vector<store::Outcome> settled;
      for (const store::Outcome& o : batch.outcomes()) {
        if (o.placement != store::Placement::Failed) settled.push_back(o);
      }
      Account(settled, lines);
      for (const Staged& s : staged_) {
        batch.Drop(s.id);
        --session.FormattedCount;
        lines.push_back(
            {console::LogKind::Message, "{" + s.fileName + "} left as it was, for the next run"});
      }
      staged_.clear();
      logLines();
      // The failure is the write routine's.
      if (trap) Handle(core::Failure{e, {core::Routine::WriteMessage, core::Handler::Generic}});
      return;
    }
  }
}

}  // namespace zephanor::driver
