#include "message/presenter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/print.h"
#include "core/run_requests.h"
#include "message/test_message.h"
#include "screen/screen.h"

namespace zephanor::message {
namespace {

using testing::MessageFixture;
using testing::Row;

// True when the log holds one entry for each of the lines, and only those.
bool LogsJust(const MessageFixture& f, const std::vector<std::string>& lines) {
  if (lines.size() != f.io.log.Entries().size()) return false;
  for (const std::string& line : lines) {
    if (!f.Logged(line)) return false;
  }
  return true;
}

// A message judged to the end of its scan window, with this outcome.
void SetUpOutcome(MessageFixture& f, Outcome code) {
  f.msg.msg.MsgTo = std::string("Sysop!!.", 8) + std::string(28, '\0');
  f.msg.headerRead = true;
  f.msg.scanned = true;
  f.msg.outcome = code;
}

void Show(MessageFixture& f, std::optional<Failure> notStaged = std::nullopt) {
  ShowMessage({f.settings, f.msg, f.fileName, 20, std::move(notStaged)}, f.io.io);
}

// The row of the result line, and the text behind " Result:" on it.
int ResultRow() {
  for (int row = 1; row <= 25; ++row) {
    if (Row(row).starts_with("\xFE Result:")) return row;
  }
  return 0;
}
std::string Result() { return Row(ResultRow()).substr(std::string("\xFE Result:").size()); }

// The codes and texts of the outcomes, as the result line shows and the log
// keeps them.
TEST(PresenterTest, SkipTexts) {
  struct Case {
    Outcome outcome;
    int code;
    const char* address;
    const char* reason;
  } cases[] = {
      {Outcome::kAlreadyFormatted, -1, "", " Already Formatted by ZEPHANOR, (Skipped)"},
      {Outcome::kOwnAddress, -3, "", " Address Match, Outbound, (Skipped)"},
      {Outcome::kOwnAka, -4, "", " AKA Match, Outbound, (Skipped)"},
      {Outcome::kNothingMatched, -5, "", " No Kludges Matched, (Skipped)"},
      {Outcome::kNoFormat, -10, "", " Refused by NOFORMAT.CTL, (Skipped)"},
      {Outcome::kInTransit, -11, "", " InTransit Message, (Skipped)"},
      {Outcome::kEchoMail, -12, "", " Echo Mail Message, (Skipped)"},
      {Outcome::kNoKludges, -13, "", " No KLUDGES, Not FTSC compliant, (Skipped)"},
      {Outcome::kInvalidAddress, -14, "x", " \"x\", Invalid Address, (Skipped)"},
      {Outcome::kInvalidAddress, -14, "", " \"\", Invalid Address, (Skipped)"},
      {Outcome::kGatewayFormatted, -15, "", " Gateway Formatted by QORM, (Skipped)"},
      {Outcome::kEmptyMessage, -16, "", " Empty Message, (Skipped)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Code(c.outcome), c.code) << c.reason;
    EXPECT_EQ(ReasonText(c.outcome, c.address), c.reason);
    MessageFixture f;
    SetUpOutcome(f, c.outcome);
    f.msg.replyAddress = c.address;
    Show(f);
    const std::string text = std::string(" {To:Sysop}") + c.reason;
    EXPECT_EQ(Result(), text) << c.code;
    EXPECT_TRUE(f.Logged("{5.MSG}:" + text)) << c.code;
    EXPECT_EQ(f.io.log.Entries().size(), 1u);
    EXPECT_TRUE(LogsJust(f, LogLines(f.settings, f.msg, "5.MSG")));
  }
  EXPECT_EQ(Code(Outcome::kPending), 0);
  EXPECT_EQ(Code(Outcome::kFormatted), 1);
}

TEST(PresenterTest, ReducedLogLevelLogsOnlyFormatted) {
  {
    MessageFixture f;
    SetUpOutcome(f, Outcome::kNothingMatched);
    f.settings.LogLevel = 2;
    Show(f);
    EXPECT_TRUE(f.io.log.Entries().empty());
    EXPECT_TRUE(LogLines(f.settings, f.msg, "5.MSG").empty());
  }
  MessageFixture f;
  SetUpOutcome(f, Outcome::kFormatted);
  f.settings.LogLevel = 2;
  f.msg.replyAddress = "a@b";
  Show(f);
  EXPECT_TRUE(f.Logged("Formatted: {5.MSG} {From:a@b}"));
  EXPECT_EQ(Result(), " From {a@b}, (Saved)");
  EXPECT_EQ(f.io.log.Entries().size(), 1u) << "reported once";
  EXPECT_TRUE(LogsJust(f, LogLines(f.settings, f.msg, "5.MSG")));
}

TEST(PresenterTest, FormattedInWriteToModeWithRemovedLines) {
  MessageFixture f;
  SetUpOutcome(f, Outcome::kFormatted);
  f.settings.WriteToActive = true;
  f.msg.replyAddress = "a@b";
  f.msg.scan.taggedCount = 2;
  f.msg.output.name = "43.MSG";
  Show(f);
  EXPECT_EQ(Result(), " (TRUNCATED) From {a@b}, (Saved) (43.MSG)");
  EXPECT_EQ(screen::TheScreen().CursorRow(), ResultRow() + 1) << "the result line is ended";
  EXPECT_TRUE(f.Logged("Formatted: {5.MSG} (TRUNCATED) {From:a@b} (43.MSG)"));
  EXPECT_EQ(f.io.log.Entries().size(), 1u) << "reported once";
}

// A message still in writing: the note on its opening line, logged at every
// log level, and nothing more.
TEST(PresenterTest, AMessageStillInWritingIsNotedOnItsOpeningLine) {
  MessageFixture f;
  f.msg.inWriting = true;
  f.settings.LogLevel = 2;
  Show(f);
  EXPECT_EQ(zephanor::testing::ScreenRow(1) + Row(2),
            "\xFE Opening Netmail: {5.MSG} (20 Lines to Check)... Still being written, left for "
            "next run");
  EXPECT_EQ(Row(3), "");
  EXPECT_TRUE(f.Logged("{5.MSG} still being written, left for next run"));
  EXPECT_EQ(f.io.log.Entries().size(), 1u);
  EXPECT_TRUE(LogsJust(f, LogLines(f.settings, f.msg, "5.MSG")));
}

// Handlers that mark on the screen where they ran; all but the message-read
// handler halt, as the run's do.
class MarkingHandlers : public core::HandlerTable {
 public:
  void Handle(core::Handler h) override {
    console::Print(std::string("<").append(std::to_string(static_cast<int>(h))) + ">");
    if (h != core::Handler::MessageRead) throw core::HaltRequest{};
  }
};

// A failure of the judgement or of the staging is trapped behind the
// block's result line, where the judgement left the error model, and no
// verdict follows the handler's lines, whether or not it halted the run.
TEST(PresenterTest, AFailureIsTrappedBehindTheBlockAndNoVerdictFollows) {
  const auto mark = [](core::Handler h) {
    return std::string("<").append(std::to_string(static_cast<int>(h))) + ">";
  };
  const core::DosError vanished(core::dos::kFileNotFound);
  const core::DosError full(core::dos::kDiskFull);
  struct Case {
    const char* name;
    std::optional<core::DosError> judged;
    std::optional<Failure> notStaged;
    core::Handler ran;
    int errNum;
    bool halts;
  } cases[] = {
      {"read failure", core::DosError(core::dos::kInputPastEnd), std::nullopt,
       core::Handler::MessageRead, 62, false},
      {"message vanished before staging", std::nullopt,
       Failure{vanished, core::Handler::MessageRead}, core::Handler::MessageRead, 53, false},
      {"disk full while staging", std::nullopt, Failure{full, core::Handler::Generic},
       core::Handler::Generic, 61, true},
  };
  for (const Case& c : cases) {
    MessageFixture f;
    MarkingHandlers handlers;
    f.io.errors.SetHandlers(&handlers);
    SetUpOutcome(f, Outcome::kNothingMatched);
    f.msg.place = {core::Routine::WriteMessage, core::Handler::MessageRead};
    f.msg.failure = c.judged;
    if (c.halts) {
      EXPECT_THROW(Show(f, c.notStaged), core::HaltRequest) << c.name;
    } else {
      Show(f, c.notStaged);
    }
    EXPECT_EQ(Result(), mark(c.ran)) << c.name;
    EXPECT_TRUE(f.io.log.Entries().empty()) << c.name;
    if (c.judged) {
      EXPECT_TRUE(LogLines(f.settings, f.msg, "5.MSG").empty()) << c.name;
    }
    EXPECT_EQ(f.io.errors.State().ErrNum, c.errNum) << c.name;
    EXPECT_EQ(f.io.errors.State().ErrRoutine, core::RoutineNumber(core::Routine::WriteMessage))
        << c.name;
  }
}

}  // namespace
}  // namespace zephanor::message
