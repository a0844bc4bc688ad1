#include "console/report_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_io.h"

namespace zephanor::console {
namespace {

// A log queue with logging on, its clock reading the time below.
struct Logging : testing::TestIo {
  Logging() { log.Start(); }
  // Queues lines until the next one lands at the file's line (from 1).
  void FillTo(std::size_t line) {
    while (log.Entries().size() < line - 1) log.QueueReportLine("filler");
  }
};

TEST(ReportLogTest, EntriesAreQueuedWholeWithTheirKindAndTime) {
  Logging t;
  const std::string longText = std::string(100, 'x') + "\r\n\x1B";
  t.log.QueueReportLine("separator");
  t.log.QueueReportLine(longText, LogKind::Message);
  ASSERT_EQ(t.log.Entries().size(), 2u);
  // The run's first line stands without a time; the others carry it, whole.
  EXPECT_EQ(t.log.Entries()[0].time, "");
  EXPECT_EQ(t.log.Entries()[0].kind, LogKind::Session);
  EXPECT_EQ(t.log.Entries()[1].text, longText);
  EXPECT_EQ(t.log.Entries()[1].kind, LogKind::Message);
  EXPECT_EQ(t.log.Entries()[1].time.size(), 8u);
  EXPECT_EQ(t.log.Offered(), 2u);

  // Once a full queue was taken, even the first entry carries the time.
  t.FillTo(501);
  ASSERT_TRUE(t.log.Full());
  EXPECT_EQ(t.log.Take().size(), 500u);
  EXPECT_TRUE(t.log.Empty());
  EXPECT_FALSE(t.log.Full());
  t.log.QueueReportLine("after the write");
  EXPECT_EQ(t.log.Entries()[0].time.size(), 8u);
  EXPECT_EQ(t.log.Entries()[0].position, 1u);
}

// An entry that names a DOS path gets the host's form of it beside its text,
// and only once a sink asks for host paths: before that nothing is looked up.
TEST(ReportLogTest, AnEntryNamingAPathCarriesItsHostFormOnceASinkAsksForIt) {
  Logging t;
  std::vector<std::string> lookedUp;
  const std::string path = "C:\\FIDO\\NETMAIL";
  t.log.QueueReportLine("Opening {" + path + "}...", LogKind::Session, path);
  t.log.NameHostPaths([&](const std::string& dosPath) {
    lookedUp.push_back(dosPath);
    return std::string("/srv/fido/netmail");
  });
  t.log.QueueReportLine("Opening {" + path + "}...", LogKind::Session, path);
  t.log.QueueReportLine("Found {C:\\OTHER.CTL}", LogKind::Session, "C:\\ELSE.CTL");
  t.log.QueueReportLine("Total messages to process: 3");
  const std::vector<LogEntry>& e = t.log.Entries();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].hostText, "");
  EXPECT_EQ(e[1].text, "Opening {" + path + "}...");
  EXPECT_EQ(e[1].hostText, "Opening {/srv/fido/netmail}...");
  // A path the text does not hold, and a text naming none, keep the text.
  EXPECT_EQ(e[2].hostText, "");
  EXPECT_EQ(e[3].hostText, "");
  EXPECT_EQ(lookedUp, std::vector<std::string>{path});
}

// The queue is full when its entries fill 500 lines of the log file: a line
// longer than an entry takes two from the queue's third line on, counted as
// the file will cut it (control bytes in caret notation).
TEST(ReportLogTest, TheQueueIsFullAtFiveHundredLinesOfTheFile) {
  const std::string shortLine(20, 'x');
  const std::string cut(100, 'x');
  const std::string grows(40, '\x01');  // 80 characters in caret notation
  struct Case {
    const char* name;
    std::size_t line;  // where the text lands, from 1
    std::string text;
    bool full;
  } cases[] = {
      {"a short line short of it", 499, shortLine, false},
      {"a short line reaching it", 500, shortLine, true},
      {"a long line reaching it", 499, cut, true},
      {"a line long for its caret pairs", 499, grows, true},
      {"a line just not long", 499, std::string(69, 'x'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Logging t;
    t.FillTo(c.line);
    EXPECT_FALSE(t.log.Full());
    t.log.QueueReportLine(c.text);
    EXPECT_EQ(t.log.Entries().back().position, c.line);
    EXPECT_EQ(t.log.Full(), c.full);
  }
  // The queue's first two lines are only cut: they take one line each.
  Logging t;
  t.log.QueueReportLine(cut);
  t.log.QueueReportLine(cut);
  t.log.QueueReportLine(cut);
  t.log.QueueReportLine(shortLine);
  EXPECT_EQ(t.log.Entries()[2].position, 3u);
  EXPECT_EQ(t.log.Entries()[3].position, 5u);
}

TEST(ReportLogTest, WithLoggingOffNothingIsQueued) {
  testing::TestIo t;
  t.log.QueueReportLine("dropped");
  EXPECT_TRUE(t.log.Empty());
  // The report routine ran all the same.
  EXPECT_EQ(t.log.Offered(), 1u);

  // Switched off with lines pending: they are dropped.
  t.log.Start();
  t.log.QueueReportLine("pending");
  t.log.SwitchOff();
  EXPECT_FALSE(t.log.LoggingOn());
  EXPECT_TRUE(t.log.Empty());
  t.log.QueueReportLine("later");
  EXPECT_TRUE(t.log.Take().empty());
}

}  // namespace
}  // namespace zephanor::console
