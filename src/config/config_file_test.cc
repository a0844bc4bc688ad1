/*
 * Drives ReadConfiguration with texts built in memory and checks what ends up in Settings, on the
 * modelled screen, in the log queue and in the log file's name. ReadConfigurationFile is run
 * against a scratch directory, once for a huge file and once for a missing one, and LineTally is
 * compared with TextLines as the reference for splitting lines. Refusals are caught as a
 * core::Failure reduced to a Placed value, or as a HaltRequest for UTF-16. The cases use a fresh
 * Settings and TestIo for each read, because reading adds to both. Where a test looks into the log
 * queue, the log has to be started before the read.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "console/log_file.h"
#include "console/report_log.h"
#include "core/dos_error.h"
#include "core/failure.h"
#include "core/run_requests.h"
#include "core/text.h"
#include "dosfs/dosfs.h"
#include "screen/screen.h"
#include "test_io.h"
#include "test_support.h"

namespace zephanor::config {
namespace {

using core::Handler;
using testing::FailureOf;
using testing::Placed;
using testing::ScratchDir;
using testing::ScreenRow;
using testing::TestIo;

// Starts each search one character after the last match, so overlapping matches count too: "aa" is
// found twice in "aaa".
int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

// Three comment lines and a marker: the smallest file that is accepted.
std::string Accepted(const std::string& firstLine) {
  // The caller's line comes first and BASE last, so a marker in the caller's line becomes entry 0
  // and BASE entry 1. If the caller's line gives no marker, BASE is entry 0. The result has
  // exactly four lines as long as firstLine holds no line end of its own.
  return firstLine + "\r\n; a\r\n; b\r\nCHECKFOR BASE\r\n";
}

TEST(ReadConfigurationTest, KeywordLines) {
  // "ORIGIN 1:2/3" is 12 characters, so 68 spaces make a line of exactly 80, the longest that is
  // still read. One more space gives 81, and the whole line is passed over rather than cut, which
  // leaves the origin "Unknown".
  const std::string long80 = "ORIGIN 1:2/3" + std::string(68, ' ');
  const std::string long81 = long80 + " ";
  using Get = std::string (*)(const Settings&, const console::LogFile&);
  // These lambdas capture nothing, so they convert to the plain function pointer Get and can sit
  // in the table beside the expected text.
  const Get checkFor = [](const Settings& s, const console::LogFile&) {
    return s.CheckFor.entries.at(0);
  };
  // The suffix tells a value taken from the file from the default: an untouched origin reads
  // "Unknown" without "|seen".
  const Get origin = [](const Settings& s, const console::LogFile&) {
    return s.Origin.Value() + (s.Origin.Given() ? "|seen" : "");
  };
  // The log file's name is set during the read, so it is asked of the LogFile and not of the
  // Settings.
  const Get logFile = [](const Settings&, const console::LogFile& log) { return log.FileName(); };
  const Get flags = [](const Settings& s, const console::LogFile&) {
    // One digit for each switch, DomainAware first: "11" means both are on, "01" only
    // CheckInTransit.
    return std::to_string(s.DomainAware) + std::to_string(s.CheckInTransit);
  };
  // The rows fix how a keyword is found. It may stand in mid-line and in either case, and one
  // character after it is dropped as the separator, so two spaces leave one in front of the value.
  // A line that begins with a space, ";" or "'" is passed over, while one that begins with a tab
  // is read. Trailing spaces stay in the value.
  struct Case {
    std::string line;
    Get get;
    std::string want;
  } cases[] = {
      {"CHECKFOR REPLY-TO:", checkFor, "REPLY-TO:"},
      {"checkfor  reply-to:", checkFor, " REPLY-TO:"},
      {"CHECKFOR=REPLY-TO:", checkFor, "REPLY-TO:"},
      {"CHECKFOR", checkFor, ""},
      {"ORIGIN 1:234/567  ", origin, "1:234/567  |seen"},
      {"\tORIGIN 1:2/3", origin, "1:2/3|seen"},
      {"NOTE: THE ORIGIN IS 1:2/3", origin, "IS 1:2/3|seen"},
      {"; ORIGIN 1:1/1", origin, "Unknown"},
      {"' ORIGIN 1:1/1", origin, "Unknown"},
      {" ORIGIN 1:1/1", origin, "Unknown"},
      {long80, origin, long80.substr(7) + "|seen"},
      {long81, origin, "Unknown"},
      {"AKANODE 2:3/4", origin, "Unknown"},
      {"logfilepath c:\\logs", logFile, "C:\\LOGS\\ZEPHANOR.LOG"},
      {"LOGFILEPATH C:\\LOGS\\", logFile, "C:\\LOGS\\ZEPHANOR.LOG"},
      {"LOGFILEPATH", logFile, "\\ZEPHANOR.LOG"},
      {"; no LOGFILEPATH here", logFile, "(Deactivated)"},
      {"OUTBOUND C:\\NET WRITETO D:\\OUT",
       [](const Settings& s, const console::LogFile&) {
         // One line can serve two keywords: OUTBOUND takes the rest of the line, WRITETO and its
         // path included, and WRITETO still takes its own path from the same line.
         return s.NetmailPath + "|" + s.WriteTo.Path();
       },
       "C:\\NET WRITETO D:\\OUT|D:\\OUT"},
      {"REPLACEWITHSPACE ._-",
       [](const Settings& s, const console::LogFile&) { return s.ReplaceWithSpace.Value(); },
       "._-"},
      {"LINESTOCHECK 30 LOGSIZE 0200",
       [](const Settings& s, const console::LogFile&) {
         // Text() keeps the rest of the line as written, while Value() is the number it begins
         // with: "30 LOGSIZE 0200" gives 30, and "0200" gives 200.
         return s.LinesToCheck.Text() + "|" + std::to_string(s.LinesToCheck.Value()) + "|" +
                s.LogSize.Text() + "|" + std::to_string(s.LogSize.Value());
       },
       "30 LOGSIZE 0200|30|0200|200"},
      {"DOMAINNAME CHECKINTRANSIT", flags, "11"},
      {"CHECKINTRANSIT", flags, "01"},
  };
  for (const Case& c : cases) {
    Settings settings;
    TestIo t;
    ReadConfiguration(settings, Accepted(c.line), t.io, t.logFile);
    EXPECT_EQ(c.get(settings, t.logFile), c.want) << c.line;
  }
}

TEST(ReadConfigurationTest, LineEndsAndEndOfFile) {
  Settings settings;
  TestIo t;
  // CR, LF and CR LF each end a line (files saved on DOS or on Unix); a last
  // line without its ending, and a Ctrl-Z that hides the rest.
  ReadConfiguration(settings, "CHECKFOR A\rORIGIN 1\n2\r\nX\r\nCHECKFOR B\x1A\r\nCHECKFOR C\r\n",
                    t.io, t.logFile);
  // The five lines are "CHECKFOR A", "ORIGIN 1", "2", "X" and "CHECKFOR B". The Ctrl-Z ends B's
  // line and the file with it, so the marker C is neither counted nor stored.
  EXPECT_EQ(settings.CfgLineCount, 5);
  EXPECT_EQ(settings.CheckFor.entries, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(settings.Origin.Value(), "1");
}

TEST(ReadConfigurationTest, UnixAndOldMacLineEndsReadAsLines) {
  for (const char* eol : {"\n", "\r", "\r\n"}) {
    Settings settings;
    TestIo t;
    const std::string e = eol;
    ReadConfiguration(settings,
                      "; gateway file" + e + "OUTBOUND /var/mail" + e + "CHECKFOR REPLY-TO:" + e +
                          "ORIGIN 2:250/1" + e,
                      t.io, t.logFile);
    // A failure prints the code of the first line-end character, 10 for LF and 13 for both CR and
    // CR LF. Four is also the fewest lines accepted, so a line end that was missed would get the
    // file refused.
    EXPECT_EQ(settings.CfgLineCount, 4) << int(eol[0]);
    EXPECT_EQ(settings.NetmailPath, "/VAR/MAIL") << int(eol[0]);
    EXPECT_EQ(settings.CheckFor.entries, (std::vector<std::string>{"REPLY-TO:"})) << int(eol[0]);
    EXPECT_EQ(settings.Origin.Value(), "2:250/1") << int(eol[0]);
  }
}

TEST(ReadConfigurationTest, TooLongAFileCountsAllItsLines) {
  Settings settings;
  TestIo t;
  std::string text = "CHECKFOR X\r\n";
  // The marker line and 622 fillers make 623 lines.
  for (int i = 2; i <= 623; ++i) text += "; filler\n";
  EXPECT_THROW(ReadConfiguration(settings, text, t.io, t.logFile), core::Failure);
  // CfgLineCount stops one past the limit of 500, which is enough to refuse the file; CfgFileLines
  // goes on to the true total.
  EXPECT_EQ(settings.CfgLineCount, 501);
  EXPECT_EQ(settings.CfgFileLines, 623);
}

TEST(LineTallyTest, SplitsAsTextLinesWhateverThePieces) {
  // The Ctrl-Z and the "a" after it are separate literals because "a" is a hex digit and would
  // otherwise become part of the escape.
  const std::string texts[] = {"",
                               "a",
                               "a\r\nb\r\n",
                               "a\rb\nc\r\n\r\nd",
                               "\n\n\r\r\n",
                               "a\r",
                               "a\r\x1A\nb\r\n",
                               "\x1A"
                               "a",
                               "ab\x1A\r\n",
                               "0123456789\r\n012345\r\n0\r\n1\r\n2\r\n3"};
  // Small limits let the last text pass both: it has six lines, of which four are kept, and
  // "0123456789" is kept as "01234".
  constexpr std::size_t kLines = 4, kLength = 5;
  for (const std::string& text : texts) {
    std::vector<std::string> want;
    for (TextLines lines(text); lines.More();) want.push_back(lines.Next());
    // The count is taken before the list is cut, since the tally must count the lines it does not
    // keep.
    const std::size_t count = want.size();
    if (want.size() > kLines) want.resize(kLines);
    for (std::string& line : want) line.resize(std::min(line.size(), kLength));
    // Pieces of one to three bytes put the cut between a CR and its LF, which must still count as
    // one line end. The last size hands over the whole text at once.
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, text.size() + 1}) {
      LineTally tally(kLines, kLength);
      for (std::size_t at = 0; at < text.size(); at += piece) {
        // False means nothing more is needed, as after a Ctrl-Z. No closing call follows the last
        // piece, so Kept() and Count() must already include a last line without its ending.
        if (!tally.Feed(std::string_view(text).substr(at, piece))) break;
      }
      EXPECT_EQ(tally.Kept(), want) << core::CaretNotation(text) << " in pieces of " << piece;
      EXPECT_EQ(tally.Count(), count) << core::CaretNotation(text) << " in pieces of " << piece;
    }
  }
}

TEST(ReadConfigurationFileTest, AHugeFileIsRefusedWithItsCountOfLines) {
  ScratchDir dir;
  // The lines that count hold a marker; far behind them a line that would
  // be one too.
  std::string text = "CHECKFOR X\r\nORIGIN 1:1/1\r\n; a\r\n; b\r\n";
  // Each filler line is 151 bytes with its LF, a comment and also wider than the 80 that are read.
  const std::string filler = std::string(150, ';') + "\n";
  while (text.size() < (std::size_t{32} << 20)) text += filler;
  // Four opening lines plus the filler lines. The division rounds down, so the bytes left over,
  // fewer than one filler line, add nothing. Here 222215 fillers give 222219 lines, and the
  // unended marker line appended next makes 222220.
  const std::size_t lines = 4 + (text.size() - 24) / filler.size();
  text += "CHECKFOR Y";
  dir.Write("QORM.CFG", text);
  Settings settings;
  settings.CfgPath = "QORM.CFG";
  TestIo t;
  t.log.Start();
  dosfs::RunDirectories directories;
  const ConfigFile file = ReadConfigurationFile(settings, directories, ConfigPlace::First);
  // Size alone is no failure to read: the file comes back whole in its tally, and
  // ReadConfiguration is what refuses it.
  ASSERT_FALSE(file.failure);
  EXPECT_EQ(FailureOf([&] { ReadConfiguration(settings, file, t.io, t.logFile); }),
            (Placed{Handler::ConfigReading, 0, core::Routine::ConfigCheck, false}));
  EXPECT_EQ(settings.CfgLineCount, kMaxCfgLines + 1);
  EXPECT_EQ(settings.CfgFileLines, static_cast<std::int64_t>(lines + 1));
  // Y lies far behind the lines that count, so it must not become a marker.
  EXPECT_EQ(settings.CheckFor.entries, (std::vector<std::string>{"X"}));
}

// A file that cannot be read comes back with the place of the attempt: the
// first place's handler goes on to the second place.
TEST(ReadConfigurationFileTest, AFailureComesBackWithThePlaceOfTheAttempt) {
  ScratchDir dir;
  Settings settings;
  settings.CfgPath = "MISSING.CFG";
  dosfs::RunDirectories directories;
  const int notFound = core::dos::kFileNotFound;
  // The same missing file is tried for both places, so only the handler and the routine may
  // differ.
  for (const auto& [where, placed] :
       {std::pair{ConfigPlace::First,
                  Placed{Handler::ConfigFirst, notFound, core::Routine::ConfigSwitch}},
        std::pair{ConfigPlace::Second,
                  Placed{Handler::ConfigSecond, notFound, core::Routine::ConfigSecondPlace}}}) {
    const ConfigFile file = ReadConfigurationFile(settings, directories, where);
    ASSERT_TRUE(file.failure);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((Placed{file.failure->place.handler, file.failure->error.code(),
                      file.failure->place.routine}),
              placed);
    // Nothing was fed to the tally, so a failed read looks like a file without lines; the failure
    // has to be checked first.
    EXPECT_EQ(file.bytes.Lines().Count(), 0u);
  }
}

TEST(ReadConfigurationTest, AcceptedFilesShowLoaded) {
  auto lines = [](int n) {
    std::string s = "CHECKFOR X\r\n";
    for (int i = 2; i <= n; ++i) s += "; filler\r\n";
    return s;
  };
  // The fewest and the most lines a file may have.
  for (int n : {4, 500}) {
    Settings settings;
    TestIo t;
    ReadConfiguration(settings, lines(n), t.io, t.logFile);
    EXPECT_EQ(settings.CfgLineCount, n);
    EXPECT_EQ(ScreenRow(t.port.Model(), 1).substr(0, 7), "Loaded!");
  }
}

// A rejected file goes to the configuration-reading handler, which halts; it
// tells an empty file (no line read) from one without the keywords.
TEST(ReadConfigurationTest, RejectedFilesGoToTheReadingHandler) {
  std::string lines501 = "CHECKFOR X\r\n";
  for (int i = 2; i <= 501; ++i) lines501 += "; filler\r\n";
  // The two refusals share a handler but differ in error code and routine: code 0 from the check
  // after reading, and input past end where there was no line to read.
  const Placed rejected{Handler::ConfigReading, 0, core::Routine::ConfigCheck, false};
  const Placed empty{Handler::ConfigReading, core::dos::kInputPastEnd,
                     core::Routine::ConfigKeywords};
  // Too few lines and a missing CHECKFOR are told in the same words.
  const char* kNoKeywords = "no ZEPHANOR keywords (it needs 4 lines or more and a CHECKFOR)";
  struct Case {
    const char* name;
    std::string bytes;
    int lineCount;
    Placed failure;
    const char* cause;  // the refusal's, for standard error
  } cases[] = {
      {"three lines", "CHECKFOR X\r\n;\r\n;\r\n", 3, rejected, kNoKeywords},
      {"501 lines", lines501, 501, rejected, "501 lines, at most 500 allowed"},
      {"no CHECKFOR", "ORIGIN 1:2/3\r\n;\r\n;\r\n;\r\n", 4, rejected, kNoKeywords},
      {"zero bytes", "", 0, empty, "no data lines"},
      {"only Ctrl-Z",
       "\x1A"
       "CHECKFOR X\r\n;\r\n;\r\n;\r\n",
       0, empty, "no data lines"},
  };
  for (const Case& c : cases) {
    Settings settings;
    TestIo t;
    EXPECT_EQ(FailureOf([&] { ReadConfiguration(settings, c.bytes, t.io, t.logFile); }), c.failure)
        << c.name;
    EXPECT_EQ(settings.CfgLineCount, c.lineCount) << c.name;
    // The refusal is worked out from the settings alone, after the throw, so the counts must
    // already be stored when the read fails.
    const Refusal refusal = RefusalOf(settings);
    EXPECT_EQ(refusal.cause, c.cause) << c.name;
    EXPECT_EQ(refusal.hasLines, c.lineCount != 0) << c.name;
    // The log has words of its own only for a file that is too long; an empty file and one without
    // keywords share a line, and only the cause tells them apart.
    EXPECT_EQ(refusal.logLine, c.lineCount > 500
                                   ? "Config file too long: 501 lines, at most 500 allowed!"
                                   : "Invalid or missing data lines in config file!")
        << c.name;
  }
}

// A file saved as UTF-16 has a NUL beside every letter: it is refused as
// such before anything of it is read, with its path for standard error.
TEST(ReadConfigurationTest, AFileSavedAsUtf16IsRefusedAsSuchBeforeItIsRead) {
  const auto utf16 = [](const std::string& text, bool bigEndian) {
    std::string bytes;
    // Braces build a string of two characters, so "A" becomes NUL, "A" in big-endian order and
    // "A", NUL in little-endian. Parentheses would mean a count and a fill character.
    for (char c : text) bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return bytes;
  };
  const std::string text = Accepted("OUTBOUND NETMAIL");
  const std::string kSaved = ": saved as UTF-16 (Notepad's \"Unicode\"); save it as ANSI or UTF-8";
  // Without a mark, the NULs among the first bytes have to give the file away, even where it
  // begins with a line end. The mark alone is enough to refuse a file that has no text.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"little-endian with its mark", "\xFF\xFE" + utf16(text, false)},
      {"big-endian with its mark", "\xFE\xFF" + utf16(text, true)},
      {"little-endian without a mark", utf16(text, false)},
      {"big-endian without a mark", utf16(text, true)},
      {"an empty first line, without a mark", utf16("\r\n" + text, false)},
      {"the mark alone", "\xFF\xFE"},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.CfgPath = "QORM.CFG";
    TestIo t;
    t.log.Start();
    try {
      ReadConfiguration(settings, c.bytes, t.io, t.logFile);
      // Reached only if the read returns; a throw of another type than HaltRequest also fails the
      // test, since it is not caught here.
      ADD_FAILURE() << c.name << ": read";
    } catch (const core::HaltRequest& halt) {
      // The host path of a file not on disk is spelled in lower case.
      EXPECT_TRUE(core::UpperCase(halt.why).ends_with("QORM.CFG" + core::UpperCase(kSaved)))
          << c.name << ": " << halt.why;
      EXPECT_TRUE(halt.why.ends_with(kSaved)) << c.name << ": " << halt.why;
    }
    EXPECT_EQ(settings.CfgLineCount, 0) << c.name;
    const std::string shown = testing::ScreenText(t.port.Model());
    EXPECT_EQ(shown.find("Loaded!"), std::string::npos) << c.name;
    EXPECT_NE(shown.find("Saved as UTF-16!"), std::string::npos) << c.name;
    // The refusal is the only line queued: nothing about a loaded file may stand before it.
    ASSERT_EQ(zephanor::testing::Queued(t.log).size(), 1u) << c.name;
    EXPECT_EQ(zephanor::testing::Queued(t.log)[0].text,
              "Config file {QORM.CFG} saved as UTF-16: save it as ANSI or UTF-8!");
  }
}

// A UTF-8 mark is not part of the first line, which keeps what it is: a
// comment, an indented line passed over, or a keyword line of the width
// allowed. Letters outside ASCII are not taken for UTF-16.
TEST(ReadConfigurationTest, AUtf8MarkBeforeTheFirstLineIsPassedOver) {
  const std::string mark = "\xEF\xBB\xBF";
  // A mark left in place would hide the ";" or the space at the line's start, and NOT-THIS would
  // then be found as a marker. The "80 bytes" line is 14 characters and 66 spaces; with the three
  // bytes of the mark it would be 83, too wide to be read.
  struct Case {
    const char* name;
    std::string firstLine;
    std::vector<std::string> checkFor;
  } cases[] = {
      {"a comment", mark + "; CHECKFOR NOT-THIS", {"BASE"}},
      {"an indented line", mark + " CHECKFOR NOT-THIS", {"BASE"}},
      {"80 bytes",
       mark + "CHECKFOR FIRST" + std::string(66, ' '),
       {"FIRST" + std::string(66, ' '), "BASE"}},
      {"Latin-1 letters, no mark", "; \xD8rjan Str\xF6m", {"BASE"}},
  };
  for (const Case& c : cases) {
    Settings settings;
    TestIo t;
    ReadConfiguration(settings, Accepted(c.firstLine), t.io, t.logFile);
    EXPECT_EQ(settings.CheckFor.entries, c.checkFor) << c.name;
    // The text kept in the settings must be free of the mark as well, not just the values taken
    // from it.
    EXPECT_EQ(settings.CfgText.find(mark), std::string::npos) << c.name;
    EXPECT_EQ(ScreenRow(t.port.Model(), 1).substr(0, 7), "Loaded!") << c.name;
  }
}

TEST(ReadConfigurationTest, ExtraMarkersAndAddressesWarnOnce) {
  Settings settings;
  TestIo t;
  std::string file = ";\r\n;\r\n;\r\n";
  // Two entries past each limit, 12 for 10 and 22 for 20, so that a warning given for each extra
  // line would show up twice.
  for (int i = 1; i <= 12; ++i) file += "CHECKFOR M" + std::to_string(i) + "\r\n";
  for (int i = 1; i <= 22; ++i) file += "AKANODE 1:1/" + std::to_string(i) + "\r\n";
  ReadConfiguration(settings, file, t.io, t.logFile);
  std::vector<std::string> markers, akas;
  for (int i = 1; i <= 10; ++i) markers.push_back("M" + std::to_string(i));
  for (int i = 1; i <= 20; ++i) akas.push_back("1:1/" + std::to_string(i));
  EXPECT_EQ(settings.CheckFor.entries, markers);
  // The flag records that entries were dropped; the list itself, full at ten, could not tell that
  // from exactly ten markers.
  EXPECT_TRUE(settings.CheckFor.cut);
  EXPECT_EQ(settings.AkaNode.entries, akas);
  EXPECT_TRUE(settings.AkaNode.cut);
  const std::string screen = testing::ScreenText(t.port.Model());
  EXPECT_EQ(
      Occurrences(screen, " Exceeded 10 CHECKFOR keywords!  All data past the 10th, ignored..."),
      1);
  EXPECT_EQ(
      Occurrences(screen, " Exceeded 20 AKANODE addresses!  All data past the 20th, ignored..."),
      1);
}

TEST(ReadConfigurationTest, LogLevel) {
  // Levels past 2 are named as the level that keeps no log; only the levels
  // below 2 offer a skipped message's line.
  struct Case {
    const char* line;
    const char* name;
    bool loggingOn;
    bool logsSkipped;
  } cases[] = {
      {"LOGLEVEL 2", "Reduced", true, false}, {"LOGLEVEL -1", "Normal", true, true},
      {"LOGLEVEL 0", "None", false, true},    {"LOGLEVEL X", "None", false, true},
      {"LOGLEVEL 7", "None", false, false},
  };
  for (const Case& c : cases) {
    Settings settings;
    TestIo t;
    t.log.Start();
    ReadConfiguration(settings, Accepted(c.line), t.io, t.logFile);
    // Has to follow the read, which supplies the level and queues the first log line. A level that
    // keeps no log must leave the queue empty, that line included.
    TakeLogLevel(settings, t.log);
    EXPECT_EQ(settings.LogLevel.Name(), c.name) << c.line;
    EXPECT_EQ(settings.LogLevel.Logs(), c.loggingOn) << c.line;
    EXPECT_EQ(settings.LogLevel.LogsSkipped(), c.logsSkipped) << c.line;
    EXPECT_EQ(t.log.LoggingOn(), c.loggingOn) << c.line;
    // The queue holds "Loaded configuration file:" unless logging went off.
    EXPECT_EQ(zephanor::testing::Queued(t.log).size(), c.loggingOn ? 1u : 0u) << c.line;
  }

  Settings settings;
  TestIo t;
  t.log.Start();
  ReadConfiguration(settings, Accepted("; no level"), t.io, t.logFile);
  TakeLogLevel(settings, t.log);
  // Entry 0 comes from the read, entry 1 is the notice about the default.
  ASSERT_EQ(zephanor::testing::Queued(t.log).size(), 2u);
  EXPECT_EQ(zephanor::testing::Queued(t.log)[1].text,
            "LOGLEVEL not defined in CFG file, using DEFAULT of 1 (Normal)");
  EXPECT_EQ(settings.LogLevel.Name(), "Normal");
  // The name is "Normal" here as for a level set in the file, so Given() is what tells the default
  // apart.
  EXPECT_FALSE(settings.LogLevel.Given());
}

}  // namespace
}  // namespace zephanor::config
