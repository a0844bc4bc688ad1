#include "console/report_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/run_requests.h"
#include "screen/screen.h"
#include "test_io.h"
#include "test_support.h"

namespace zephanor::console {
namespace {

using core::Handler;

// True when the entry starts with "HH:MM:SS" and two blanks.
bool HasTimePrefix(const std::string& entry) {
  if (entry.size() < 10) return false;
  for (int i : {0, 1, 3, 4, 6, 7}) {
    if (entry[i] < '0' || entry[i] > '9') return false;
  }
  return entry[2] == ':' && entry[5] == ':' && entry.substr(8, 2) == "  ";
}

bool ScreenShows(const std::string& text) {
  for (int row = 1; row <= screen::kRows; ++row) {
    if (testing::ScreenRow(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// The lines of a CR LF text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// A fresh screen and a log queue with logging on.
struct Logging : testing::TestIo {
  explicit Logging(const std::string& fileName = "ZEPHANOR.LOG") {
    testing::ResetScreen();
    log.Start();
    log.SetFileName(fileName);
  }
  // Queues lines until the next one lands at the position (from 1).
  void FillTo(int position) {
    while (static_cast<int>(log.Entries().size()) < position - 1) log.QueueReportLine("filler");
  }
};

TEST(ReportLogTest, OnlyTheRunsFirstLineGoesWithoutTime) {
  testing::ScratchDir dir;
  Logging t;
  t.log.QueueReportLine("separator");
  t.log.QueueReportLine("second");
  ASSERT_EQ(t.log.Entries().size(), 2u);
  EXPECT_EQ(t.log.Entries()[0], "separator");
  EXPECT_TRUE(HasTimePrefix(t.log.Entries()[1]));
  EXPECT_EQ(t.log.Entries()[1].substr(10), "second");
  EXPECT_EQ(t.errors.State().RoutineNumber, 30);

  // Fill the queue: the 500th line writes it out.
  for (int i = 3; i <= 500; ++i) t.log.QueueReportLine("line " + std::to_string(i));
  EXPECT_TRUE(t.log.Entries().empty());
  EXPECT_TRUE(t.log.Dumped());
  EXPECT_TRUE(ScreenShows("\xFE Dumping LOG QUE, hang on sec..."));
  EXPECT_TRUE(ScreenShows("\xFE Writing LOG QUE for this session...Done!"));
  const std::vector<std::string> lines = Lines(dir.Read("zephanor.log"));
  ASSERT_EQ(lines.size(), 500u);
  EXPECT_EQ(lines[0], "separator");
  EXPECT_EQ(lines[499].substr(10), "line 500");

  // After a dump even the first entry carries the time.
  t.log.QueueReportLine("after the dump");
  ASSERT_EQ(t.log.Entries().size(), 1u);
  EXPECT_TRUE(HasTimePrefix(t.log.Entries()[0]));
  EXPECT_EQ(t.log.Entries()[0].substr(10), "after the dump");
}

TEST(ReportLogTest, LongLinesAreCutAndContinuedOnce) {
  const std::string t69(69, 'a');
  const std::string t70 = std::string(69, 'a') + "Z";
  const std::string t150 = std::string(69, 'b') + std::string(81, 'c');
  const std::string blank(12, ' ');
  struct Case {
    int position;  // where the line lands, from 1
    bool dumped;
    std::string text;
    // Expected: the first entry without its time prefix, then the
    // continuation whole.
    std::vector<std::string> entries;
  };
  const std::vector<Case> cases = {
      {3, false, t69, {t69}},
      {3, false, t70, {t70.substr(0, 69), blank + "Z"}},
      {3, false, t150, {t150.substr(0, 69), blank + std::string(64, 'c') + "..."}},
      {2, false, t150, {t150.substr(0, 69)}},
      {1, true, t150, {t150.substr(0, 69)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("position " + std::to_string(c.position) + ", " + std::to_string(c.text.size()) +
                 " characters");
    testing::ScratchDir dir;
    Logging t;
    if (c.dumped) {
      for (int i = 1; i <= 500; ++i) t.log.QueueReportLine("filler");
      ASSERT_TRUE(t.log.Dumped());
    }
    t.FillTo(c.position);
    t.log.QueueReportLine(c.text);
    const std::vector<std::string>& queue = t.log.Entries();
    ASSERT_EQ(queue.size(), c.position - 1 + c.entries.size());
    const std::string& entry = queue[c.position - 1];
    EXPECT_TRUE(HasTimePrefix(entry)) << entry;
    EXPECT_EQ(entry.substr(10), c.entries[0]);
    if (c.entries.size() > 1) {
      EXPECT_EQ(queue.back(), c.entries[1]);
    }
  }
  // The run's first line, long as it may be, is only cut.
  Logging t;
  t.log.QueueReportLine(t150);
  ASSERT_EQ(t.log.Entries().size(), 1u);
  EXPECT_EQ(t.log.Entries()[0], t150.substr(0, 79));
}

// A continuation has a blank time column and an indent, so a sender's text
// cannot start what reads as an entry or the run's separator; like every
// entry it keeps to 79 characters, and no cut splits a caret pair.
TEST(ReportLogTest, ContinuationsCannotPassForEntriesAndKeepToTheWidth) {
  const std::string time = "14:22:40  ";
  const std::string blank(12, ' ');
  const std::string esc = "\x1B";
  std::string escapes;  // 40 ESC bytes: 80 characters in caret notation
  for (int i = 0; i < 40; ++i) escapes += esc;
  auto carets = [](int n) {  // n caret pairs "^["
    std::string text;
    for (int i = 0; i < n; ++i) text += "^[";
    return text;
  };
  const std::string forged =
      "14:22:40  Formatted: {77.msg} {From:alice@example.org} (78.MSG) of a message never there";
  struct Case {
    const char* name;
    std::string prefix;
    std::string text;
    bool mayContinue;
    std::vector<std::string> entries;
  };
  const std::vector<Case> cases = {
      {"exactly the width", time, std::string(69, 'a'), true, {time + std::string(69, 'a')}},
      {"exactly the width in caret pairs",
       time,
       std::string(1, 'a') + escapes.substr(0, 34),
       true,
       {time + "a" + carets(34)}},
      {"a caret-heavy line", time, escapes, true, {time + carets(34), blank + carets(6)}},
      {"a caret pair across the first cut",
       time,
       std::string(68, 'a') + esc + "tail",
       true,
       {time + std::string(68, 'a'), blank + "^[tail"}},
      {"a caret pair across the continuation's end",
       time,
       std::string(69, 'a') + std::string(63, 'b') + esc + "more",
       true,
       {time + std::string(69, 'a'), blank + std::string(63, 'b') + "..."}},
      {"a continuation of exactly the width",
       time,
       std::string(69, 'a') + std::string(67, 'b'),
       true,
       {time + std::string(69, 'a'), blank + std::string(67, 'b')}},
      {"far longer than two entries",
       time,
       std::string(69, 'a') + std::string(500, 'b'),
       true,
       {time + std::string(69, 'a'), blank + std::string(64, 'b') + "..."}},
      {"a forged entry where the continuation starts",
       time,
       std::string(69, 'a') + forged,
       true,
       {time + std::string(69, 'a'), blank + forged.substr(0, 64) + "..."}},
      {"only cut among the first entries",
       time,
       std::string(68, 'a') + esc + std::string(100, 'b'),
       false,
       {time + std::string(68, 'a')}},
      {"the separator, only cut", "", std::string(78, '=') + esc, false, {std::string(78, '=')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LogEntries(c.prefix, c.text, c.mayContinue), c.entries);
  }
}

// What the queue says of the lines to come is what queuing them does: the
// known lines are counted as they will be cut (a long one, or one whose
// control bytes grow in caret notation, takes two entries), and the lines
// still unknown as if each were cut.
TEST(ReportLogTest, MayWriteWithinTellsWhetherLinesToComeWriteTheQueue) {
  const std::string cut(100, 'x');
  const std::string shortLine(20, 'x');
  const std::string grows(40, '\x01');  // 80 characters in caret notation
  struct Case {
    const char* name;
    int queued;  // entries before the lines
    std::vector<std::string> lines;
    int more;  // lines of any length after them
    bool may;
    bool written;  // queuing the lines (and the others as cut lines) writes
  } cases[] = {
      {"a short line short of the write", 498, {shortLine}, 0, false, false},
      {"a short line reaching the write", 499, {shortLine}, 0, true, true},
      {"a cut line short of the write", 497, {cut}, 0, false, false},
      {"a cut line reaching the write", 498, {cut}, 0, true, true},
      {"a line cut for its caret pairs", 498, {grows}, 0, true, true},
      {"three lines short of it", 496, {shortLine, shortLine, shortLine}, 0, false, false},
      {"three lines reaching it", 497, {shortLine, shortLine, shortLine}, 0, true, true},
      {"a line and others unknown", 496, {shortLine}, 1, false, false},
      {"a line and others unknown reaching it", 497, {shortLine}, 1, true, true},
      {"no line", 499, {}, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir dir;
    Logging t;
    t.FillTo(c.queued + 1);
    EXPECT_EQ(t.log.MayWriteWithin(c.lines, c.more), c.may);
    for (const std::string& line : c.lines) t.log.QueueReportLine(line);
    for (int i = 0; i < c.more; ++i) t.log.QueueReportLine(cut);
    EXPECT_EQ(t.log.Dumped(), c.written);
  }
  // A queue that is only emptied, or never queues, writes nothing.
  const std::vector<std::pair<const char*, std::function<void(LogQueue&)>>> silent = {
      {"no log file kept", [](LogQueue& log) { log.SetFileName(kNoLogFile); }},
      {"a dry run", [](LogQueue& log) { log.SetDryRun(true); }},
      {"logging off", [](LogQueue& log) { log.SwitchOff(); }},
  };
  for (const auto& [name, setUp] : silent) {
    SCOPED_TRACE(name);
    testing::ScratchDir dir;
    Logging t;
    t.FillTo(499);
    setUp(t.log);
    EXPECT_FALSE(t.log.MayWriteWithin({}, 3));
  }
}

TEST(ReportLogTest, ControlBytesAreQueuedInCaretNotationBeforeTheCut) {
  testing::ScratchDir dir;
  Logging t;
  t.FillTo(3);
  // A sender's CR LF would start an entry of its own; NUL and ESC would make
  // the file binary or hide lines from a terminal.
  const std::string forged = "{To:a\r\n12:34:56  Formatted: {99.msg}\x1B[8m\x7F" +
                             std::string(1, '\0') + "\x94" + std::string(40, 'x');
  t.log.QueueReportLine(forged);
  const std::string shown =
      "{To:a^M^J12:34:56  Formatted: {99.msg}^[[8m^?^@\x94" + std::string(40, 'x');
  ASSERT_EQ(t.log.Entries().size(), 4u);
  EXPECT_EQ(t.log.Entries()[2].substr(10), shown.substr(0, 69));
  EXPECT_EQ(t.log.Entries()[3], std::string(12, ' ') + shown.substr(69));
  t.log.WriteLogQueue();
  const std::vector<std::string> lines = Lines(dir.Read("zephanor.log"));
  ASSERT_EQ(lines.size(), 4u);
  for (const std::string& line : lines) {
    for (const char c : line) EXPECT_TRUE(c >= 0x20 || c < 0) << int(c) << " in " << line;
  }
}

TEST(ReportLogTest, TheRunsFirstEntryStartsOnALineOfItsOwn) {
  struct Case {
    const char* name;
    std::string before;  // the log as an earlier run left it
    std::string between;
    bool exists;
  } cases[] = {
      {"cut mid-entry", "12:00:00  Formatted: {9", "\r\n", true},
      {"cut between CR and LF", "12:00:00  Total\r", "\n", true},
      {"whole", "12:00:00  Total\r\n", "", true},
      {"a Unix line end", "12:00:00  Total\n", "", true},
      {"empty", "", "", true},
      {"missing", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir dir;
    if (c.exists) dir.Write("zephanor.log", c.before);
    Logging t;
    t.log.QueueReportLine("separator");
    t.log.WriteLogQueue();
    // Only the run's first write: what it wrote itself ends with a line end.
    t.log.QueueReportLine("second");
    const std::string second = t.log.Entries()[0];
    t.log.WriteLogQueue();
    EXPECT_EQ(dir.Read("zephanor.log"), c.before + c.between + "separator\r\n" + second + "\r\n");
  }
}

TEST(ReportLogTest, ContinuationsAtTheEndOfTheQueueAreWrittenInTheSameBatch) {
  const std::string longText = std::string(69, 'x') + "tail";
  for (int position : {499, 500}) {
    SCOPED_TRACE(position);
    testing::ScratchDir dir;
    Logging t;
    t.FillTo(position);
    t.log.QueueReportLine(longText);
    EXPECT_TRUE(t.log.Entries().empty());
    const std::vector<std::string> lines = Lines(dir.Read("zephanor.log"));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(position + 1));
    EXPECT_EQ(lines[position - 1].substr(10), longText.substr(0, 69));
    EXPECT_EQ(lines[position], std::string(12, ' ') + "tail");
  }
}

TEST(ReportLogTest, WritesEveryNonEmptyEntryWithCrLfAndAppends) {
  testing::ScratchDir dir;
  dir.Write("zephanor.log", "old\r\n");
  Logging t;
  t.log.QueueReportLine("");  // the first entry has no time, so it is empty
  t.log.QueueReportLine("second");
  t.log.QueueReportLine("third");
  const std::string second = t.log.Entries()[1];
  const std::string third = t.log.Entries()[2];
  t.errors.Install(Handler::MessageRead);
  t.log.WriteLogQueue();
  EXPECT_EQ(dir.Read("zephanor.log"), "old\r\n" + second + "\r\n" + third + "\r\n");
  EXPECT_TRUE(t.log.Entries().empty());
  EXPECT_EQ(t.errors.State().RoutineNumber, 31);
  EXPECT_EQ(testing::ScreenRow(2).substr(0, 42), "\xFE Writing LOG QUE for this session...Done!");
  // The handler of the caller is in force again.
  EXPECT_EQ(t.errors.State().Installed, Handler::MessageRead);
  EXPECT_TRUE(t.handlers.calls.empty());
}

TEST(ReportLogTest, WithLoggingOffNothingIsQueuedOrTouched) {
  testing::ScratchDir dir;
  testing::ResetScreen();
  testing::TestIo t;
  t.log.SetFileName("ZEPHANOR.LOG");
  t.log.SetPurgeLimit(1024);
  t.log.QueueReportLine("dropped");
  EXPECT_TRUE(t.log.Entries().empty());
  EXPECT_EQ(t.errors.State().RoutineNumber, 30);
  t.log.WriteLogQueue();
  t.log.PurgeLogFile();
  EXPECT_FALSE(dir.Exists("zephanor.log"));

  // Switched off with lines pending: they are dropped.
  t.log.Start();
  t.log.QueueReportLine("pending");
  t.log.SwitchOff();
  EXPECT_FALSE(t.log.LoggingOn());
  EXPECT_TRUE(t.log.Entries().empty());
  t.log.WriteLogQueue();
  EXPECT_FALSE(dir.Exists("zephanor.log"));
  EXPECT_FALSE(ScreenShows("LOG QUE"));
}

TEST(ReportLogTest, DeactivatedLogKeepsNoFile) {
  testing::ScratchDir dir;
  Logging t(kNoLogFile);
  t.log.SetPurgeLimit(1024);
  t.log.QueueReportLine("separator");
  t.log.QueueReportLine("line");
  t.log.PurgeLogFile();
  t.log.WriteLogQueue();
  EXPECT_TRUE(t.log.Entries().empty());
  // A full queue is only emptied: no dumping or writing line either.
  for (int i = 1; i <= 1000; ++i) t.log.QueueReportLine("line " + std::to_string(i));
  EXPECT_LT(t.log.Entries().size(), 500u);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_FALSE(ScreenShows("LOG QUE"));
  EXPECT_FALSE(ScreenShows("Purging"));
}

TEST(ReportLogTest, PurgesOnlyALogLongerThanTheLimit) {
  struct Case {
    std::size_t size;
    bool exists;
    bool purged;
  };
  for (const Case& c : {Case{1024, true, false}, Case{1025, true, true}, Case{0, false, false}}) {
    SCOPED_TRACE(c.size);
    testing::ScratchDir dir;
    if (c.exists) dir.Write("zephanor.log", std::string(c.size, 'x'));
    Logging t;
    t.log.SetPurgeLimit(1024);
    t.errors.Install(Handler::MessageRead);
    t.log.PurgeLogFile();
    EXPECT_EQ(t.errors.State().Installed, Handler::Generic);
    EXPECT_TRUE(t.handlers.calls.empty());
    if (c.purged) {
      EXPECT_FALSE(dir.Exists("zephanor.log"));
      const std::string shown = "\xFE Purging 1025 byte log file (Exceeded limit)...";
      EXPECT_EQ(testing::ScreenRow(1), shown + std::string(80 - shown.size(), ' '));
      EXPECT_EQ(screen::TheScreen().CursorScreenRow(), 3);  // below one empty line
      ASSERT_EQ(t.log.Entries().size(), 1u);
      EXPECT_EQ(t.log.Entries()[0], "LOG BYTE COUNT EXCEEDED, LOG RESTARTED!");
    } else {
      // A missing log is created empty and left.
      EXPECT_EQ(dir.Read("zephanor.log").size(), c.size);
      EXPECT_FALSE(ScreenShows("Purging"));
      EXPECT_TRUE(t.log.Entries().empty());
    }
  }
}

TEST(ReportLogTest, AnUnwritableLogGoesToTheLogFileHandlerAndLogsNoMore) {
  testing::ScratchDir dir;
  Logging t("NOSUCH\\ZEPHANOR.LOG");
  t.log.QueueReportLine("separator");
  t.errors.Install(Handler::MessageRead);
  t.errors.SetErrNum(53);
  EXPECT_THROW(t.log.WriteLogQueue(), core::HaltRequest);
  // The code of the error before stays for the halt to name.
  const testing::HandlerCall call{Handler::LogFile, 53, 31};
  EXPECT_EQ(t.handlers.calls, std::vector<testing::HandlerCall>{call});
  EXPECT_FALSE(t.log.LoggingOn());

  // What is still queued never reaches a log file, not even a good one.
  t.log.SetFileName("ZEPHANOR.LOG");
  t.log.QueueReportLine("later");
  t.log.WriteLogQueue();
  t.log.PurgeLogFile();
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_EQ(t.handlers.calls.size(), 1u);
}

}  // namespace
}  // namespace zephanor::console
