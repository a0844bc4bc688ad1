#include "console/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace zephanor::console {
namespace {

const std::string kTime = "14:02:31";

// The names in the scratch directory, sorted.
std::vector<std::string> Names(const testing::ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(e.path().filename().string());
  }
  return testing::Sorted(names);
}

LogEntry At(std::size_t position, std::string text, std::string time = kTime) {
  return {LogKind::Session, std::move(text), std::move(time), position};
}

// The lines of the file one entry takes, as the log file's write appends them.
std::vector<std::string> FileLines(const LogEntry& entry) {
  std::string bytes;
  AppendFileLines(bytes, entry);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "a line without its CR LF";
    if (end == std::string::npos) break;
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST(LogFileTest, LongLinesAreCutAndContinuedOnceFromTheThirdLineOn) {
  const std::string t69(69, 'a');
  const std::string t70 = std::string(69, 'a') + "Z";
  const std::string t150 = std::string(69, 'b') + std::string(81, 'c');
  struct Case {
    std::size_t position;
    std::string text;
    std::vector<std::string> lines;  // time columns left out
  } cases[] = {
      {3, t69, {t69}},
      {3, t70, {t69, "  Z"}},
      {3, t150, {t150.substr(0, 69), "  " + std::string(64, 'c') + "..."}},
      {2, t150, {t150.substr(0, 69)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + ": " + std::to_string(c.text.size()));
    const std::vector<std::string> lines = FileLines(At(c.position, c.text));
    ASSERT_EQ(lines.size(), c.lines.size());
    EXPECT_EQ(lines[0], kTime + "  " + c.lines[0]);
    // The continuation's time column is blank.
    if (lines.size() > 1) {
      EXPECT_EQ(lines[1], std::string(10, ' ') + c.lines[1]);
    }
    EXPECT_EQ(FileLineCount(kTime, c.text, c.position), c.lines.size());
  }
  // The run's first line, long as it may be, stands without a time, cut.
  EXPECT_EQ(FileLines(At(1, t150, "")), std::vector<std::string>{t150.substr(0, 79)});
}

// A continuation has a blank time column and an indent, so a sender's text
// cannot start what reads as an entry or the run's separator; like every
// entry it keeps to 79 characters, and no cut splits a caret pair.
TEST(LogFileTest, ContinuationsCannotPassForEntriesAndKeepToTheWidth) {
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
    // The run's first line has no time column; the first two lines are not continued.
    const std::string entryTime = c.prefix.empty() ? "" : c.prefix.substr(0, 8);
    const std::size_t position = c.prefix.empty() ? 1 : c.mayContinue ? 3 : 2;
    EXPECT_EQ(FileLines(At(position, c.text, entryTime)), c.entries);
  }
}

// What the queue says of the lines to come is what queuing them does: the
// known lines are counted as they will be cut (a long one, or one whose

TEST(LogFileTest, ControlBytesAreWrittenInCaretNotationBeforeTheCut) {
  testing::ScratchDir dir;
  LogFile file;
  file.SetFileName("ZEPHANOR.LOG");
  // A sender's CR LF would start an entry of its own; NUL and ESC would make
  // the file binary or hide lines from a terminal.
  const std::string forged = "{To:a\r\n12:34:56  Formatted: {99.msg}\x1B[8m\x7F" +
                             std::string(1, '\0') + "\x94" + std::string(40, 'x');
  const std::string shown =
      "{To:a^M^J12:34:56  Formatted: {99.msg}^[[8m^?^@\x94" + std::string(40, 'x');
  file.Write({At(3, forged)});
  EXPECT_EQ(dir.Read("zephanor.log"), kTime + "  " + shown.substr(0, 69) + "\r\n" +
                                          std::string(12, ' ') + shown.substr(69) + "\r\n");
}

// The bytes a write appends for an entry are its lines, each with CR LF,
// behind what the buffer held.
TEST(LogFileTest, TheFileHoldsAnEntrysLinesEachEndedByCrLf) {
  const std::string esc = "\x1B";
  const std::string time = kTime + "  ";
  const std::string blank(12, ' ');
  std::string returns;  // 34 and 6 caret pairs "^M"
  for (int i = 0; i < 40; ++i) returns += "^M";
  const LogEntry entries[] = {
      At(1, std::string(78, '=') + esc, ""),
      At(2, std::string(68, 'a') + esc + std::string(100, 'b')),
      At(3, std::string(68, 'a') + esc + "tail"),
      At(4, std::string(69, 'a') + std::string(63, 'b') + esc + "more"),
      At(5, std::string(40, '\r')),
      At(6, "short"),
  };
  std::string bytes = "before";
  for (const LogEntry& entry : entries) AppendFileLines(bytes, entry);
  EXPECT_EQ(bytes, "before" + std::string(78, '=') + "\r\n" +                         //
                       time + std::string(68, 'a') + "\r\n" +                         //
                       time + std::string(68, 'a') + "\r\n" + blank + "^[tail\r\n" +  //
                       time + std::string(69, 'a') + "\r\n" + blank + std::string(63, 'b') +
                       "...\r\n" +  //
                       time + returns.substr(0, 68) + "\r\n" + blank + returns.substr(68) +
                       "\r\n" +  //
                       time + "short\r\n");
}

TEST(LogFileTest, WritesEveryNonEmptyLineWithCrLfAndAppends) {
  testing::ScratchDir dir;
  dir.Write("zephanor.log", "old\r\n");
  LogFile file;
  file.SetFileName("ZEPHANOR.LOG");
  file.Write({At(1, "", ""), At(2, "second")});
  file.Write({At(1, "third")});
  EXPECT_EQ(dir.Read("zephanor.log"), "old\r\n" + kTime + "  second\r\n" + kTime + "  third\r\n");
}

TEST(LogFileTest, TheRunsFirstLineStartsOnALineOfItsOwn) {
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
    LogFile file;
    file.SetFileName("ZEPHANOR.LOG");
    file.Write({At(1, "separator", "")});
    // Only the run's first write: what it wrote itself ends with a line end.
    file.Write({At(1, "second")});
    EXPECT_EQ(dir.Read("zephanor.log"),
              c.before + c.between + "separator\r\n" + kTime + "  second\r\n");
  }
}

TEST(LogFileTest, PurgesOnlyALogLongerThanTheLimit) {
  struct Case {
    std::size_t size;
    bool exists;
    bool purged;
  };
  for (const Case& c : {Case{1024, true, false}, Case{1025, true, true}, Case{0, false, false}}) {
    SCOPED_TRACE(c.size);
    testing::ScratchDir dir;
    if (c.exists) dir.Write("zephanor.log", std::string(c.size, 'x'));
    LogFile file;
    file.SetFileName("ZEPHANOR.LOG");
    const std::optional<std::int64_t> purged = file.PurgeLongerThan(1024);
    EXPECT_EQ(purged.has_value(), c.purged);
    if (c.purged) {
      EXPECT_EQ(*purged, 1025);
      EXPECT_FALSE(dir.Exists("zephanor.log"));
    } else {
      // A missing log is created empty and left.
      EXPECT_EQ(dir.Read("zephanor.log").size(), c.size);
    }
  }
}

// No log file kept, or a dry run: nothing is written, measured or made.
TEST(LogFileTest, ADeactivatedLogOrADryRunTouchesNoFile) {
  for (const bool dry : {false, true}) {
    SCOPED_TRACE(dry ? "dry run" : "deactivated");
    testing::ScratchDir dir;
    LogFile file;
    if (dry) {
      file.SetFileName("ZEPHANOR.LOG");
      file.SetDryRun(true);
    }
    EXPECT_EQ(file.Kept(), dry);
    dir.Write("big", std::string(2048, 'x'));
    file.Write({At(1, "line")});
    EXPECT_FALSE(file.PurgeLongerThan(0));
    EXPECT_EQ(Names(dir), std::vector<std::string>{"big"});
  }
}

TEST(LogFileTest, ALogThatCannotBeWrittenFailsWithItsCode) {
  testing::ScratchDir dir;
  LogFile file;
  file.SetFileName("NOSUCH\\ZEPHANOR.LOG");
  EXPECT_EQ(testing::DosCodeOf([&] { file.Write({At(1, "line")}); }), 76);
  EXPECT_TRUE(Names(dir).empty());
}

}  // namespace
}  // namespace zephanor::console
