// What the run shows and logs of one judged message, in order: its block,
// then its outcome, or a failure of its judgement or of its staging handled
// behind the block (the handler's lines are all that is told of it).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/run_requests.h"
#include "dosfs/directory.h"
#include "driver/run.h"
#include "message/test_message.h"
#include "recording_port.h"

namespace zephanor::driver {
namespace {

using core::Handler;
using core::Routine;

const std::string kBullet = "\xFE";
// The file name and the 20 must agree with session.MsgFiles and with the line count given to
// PresentMessage below, or no case can match. The string is built from kBullet, so it has to stay
// after it in this file.
const std::string kOpening = kBullet + " Opening Netmail: {5.MSG} (20 Lines to Check)...";
// Parentheses select the count-and-character constructor, giving 70 copies; braces would make a
// string of two characters.
const std::string kRule(70, '\xC4');
// The block of a message read and scanned, without kludges, up to its
// result line.
const std::string kScanned = kOpening + "\n" + kRule + "\nFrom: John Doe" + std::string(35, ' ') +
                             "Date: 01 Jan 24\nTo  : Sysop" + std::string(38, ' ') +
                             "Time: 12:34:56\nSubj: Hello\n" + kRule + "\n" + kRule + "\n" +
                             kBullet + " Total Kludgelines in Message: None!\n" + kBullet +
                             " Result:";

enum class Ends { GoesOn, Halts };

// Each case fills in a Judgement by hand, without reading a file, and passes it to PresentMessage
// on a fresh run. The test then compares four things: whether a halt was asked for, the whole
// screen text, the queued log lines and the session's error count.
TEST(PresentMessageTest, WhatEachMessageAndEachFailureShowsAndLogs) {
  struct Case {
    const char* name;
    message::Outcome outcome;
    bool scanned;  // else not even the header was read
    // A failure found while judging travels inside the Judgement with the place below, while
    // notStaged is handed over separately and carries its own place. No case sets both.
    std::optional<core::DosError> judged;
    // The routine gives the number in the expected text, and the handler decides how the case
    // ends: MessageRead lets the run go on, KludgeCalc halts it.
    core::ErrorPlace place;  // where the judgement left the error model
    std::optional<core::Failure> notStaged;
    std::string shown;
    // Leaves out the line queued before the message is presented.
    std::vector<std::string> logged;
    Ends ends;
    int errors;  // reported in the session
  };
  const core::ErrorPlace reading{Routine::MessageLoop, Handler::MessageRead};
  const core::ErrorPlace writing{Routine::WriteMessage, Handler::MessageRead};
  // The two staging failures differ only in error and handler. A missing file under MessageRead
  // adds its error to the screen and goes on; a full disk under Generic leaves the screen at
  // "Result:", tells the rest in the log alone and halts.
  const std::vector<Case> cases = {
      {"formatted",
       message::Outcome::kFormatted,
       true,
       std::nullopt,
       writing,
       std::nullopt,
       kScanned + " From {a@b}, (Saved)",
       {"Formatted: {5.MSG} {From:a@b}"},
       Ends::GoesOn,
       0},
      {"skipped",
       message::Outcome::kNoKludges,
       true,
       std::nullopt,
       reading,
       std::nullopt,
       kScanned + " {To:Sysop} No KLUDGES, Not FTSC compliant, (Skipped)",
       {"{5.MSG}: {To:Sysop} No KLUDGES, Not FTSC compliant, (Skipped)"},
       Ends::GoesOn,
       0},
      {"a read failure",
       message::Outcome::kNothingMatched,
       false,
       core::DosError(core::dos::kInputPastEnd),
       reading,
       std::nullopt,
       kOpening + " (ERROR!)\n" + kBullet + " {Input Past End} at routine #20...",
       {"Error reading netmail message {5.MSG}!", "ERROR #62 {Input Past End} IN ROUTINE #20"},
       Ends::GoesOn,
       1},
      {"a message over the read bound",
       message::Outcome::kNothingMatched,
       false,
       core::DosError(core::dos::kOutOfMemory, "", dosfs::TooLargeCause(dosfs::kReadLimit)),
       reading,
       std::nullopt,
       kOpening + " (ERROR!)\n" + kBullet + " {Out Of Memory} at routine #20...",
       {"Error reading netmail message {5.MSG}!", "ERROR #7 {Out Of Memory} IN ROUTINE #20",
        "Message {5.MSG} larger than 64 MiB, the limit: left as it is!"},
       Ends::GoesOn,
       1},
      {"a message gone before it was staged",
       message::Outcome::kNothingMatched,
       true,
       std::nullopt,
       writing,
       core::Failure{core::DosError(core::dos::kFileNotFound), writing},
       kScanned + " (ERROR!)\n" + kBullet + " {File Not Found} at routine #26...",
       {"Error reading netmail message {5.MSG}!", "ERROR #53 {File Not Found} IN ROUTINE #26"},
       Ends::GoesOn,
       1},
      {"a full disk while staging",
       message::Outcome::kNothingMatched,
       true,
       std::nullopt,
       writing,
       core::Failure{core::DosError(core::dos::kDiskFull),
                     {Routine::WriteMessage, Handler::Generic}},
       kScanned,
       {"Generic ERROR Reported!", "ERROR #61 {Disk Full} IN ROUTINE #26"},
       Ends::Halts,
       1},
      {"a failure while the reply address is taken",
       message::Outcome::kNothingMatched,
       true,
       core::DosError(core::dos::kPathFileAccess),
       {Routine::FormatMessage, Handler::KludgeCalc},
       std::nullopt,
       kScanned + "\n" + kBullet + " {Path File Access} ERROR in kludge calculation routine...",
       {"Error calculating kludge in {5.MSG}!", "ERROR #75 {Path File Access} IN ROUTINE #25"},
       Ends::Halts,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The run keeps references to the port and the clock, so both are declared before it and
    // outlive it.
    testing::RecordingPort port;
    message::testing::FixedClock clock;
    driver::Run run(port, clock);
    RunRecords rec(run);
    rec.log.Start();
    rec.log.QueueReportLine("first");
    rec.session.MsgFiles = {"5.MSG"};
    rec.session.MsgIndex = 1;
    message::Judgement judged;
    // Sender and subject are filled even when the header counts as unread, so those cases also
    // show that neither reaches the screen.
    judged.msg.MsgLines = message::MessageLines{
        message::testing::Header("John Doe", c.scanned ? "Sysop" : "", "Hello")};
    judged.headerRead = judged.scanned = c.scanned;
    judged.outcome = c.outcome;
    // Set in every case, though only the formatted one may show it.
    judged.replyAddress = "a@b";
    judged.failure = c.judged;
    judged.place = c.place;

    Ends ends = Ends::GoesOn;
    try {
      // Only a halt request is caught; a DosError or Failure escaping from here would fail the
      // test. The halt itself is not carried out, so none of its closing lines are expected.
      RunRecords(run).messages.PresentMessage(judged, 20, c.notStaged);
    } catch (const core::HaltRequest&) {
      ends = Ends::Halts;
    }
    EXPECT_EQ(ends, c.ends);
    EXPECT_EQ(port.Text(), c.shown);
    const std::vector<console::LogEntry> queued = zephanor::testing::Queued(rec.log);
    std::vector<std::string> logged;
    // Starts at 1 to pass over "first". For the full disk the queue holds three entries and the
    // two after it are compared.
    for (std::size_t i = 1; i < queued.size(); ++i) logged.push_back(queued[i].text);
    EXPECT_EQ(logged, c.logged);
    EXPECT_EQ(rec.errors.State().ErrorCount, c.errors);
  }
}

}  // namespace
}  // namespace zephanor::driver
