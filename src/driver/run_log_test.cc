// The run's log: the run writes the queue where it fills (the 500-line
// point), after committing, and at the end; what the writing shows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_requests.h"
#include "driver/run.h"
#include "message/test_message.h"
#include "recording_port.h"
#include "test_support.h"

namespace zephanor::driver {
namespace {

const std::string kDumped =
    "\xFE Dumping LOG QUE, hang on sec...\n\n\xFE Writing LOG QUE for this session...Done!\n";

// The lines of a CR LF text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

// A run with logging on to ZEPHANOR.LOG in a scratch directory, the queue
// holding 499 lines of the file.
struct LoggingRun {
  LoggingRun() {
    RunRecords(run).log.Start();
    RunRecords(run).logFile.SetFileName("ZEPHANOR.LOG");
    for (int i = 1; i <= 499; ++i) RunRecords(run).log.QueueReportLine("line");
    RunRecords(run).errors.Install(core::Handler::MessageRead);
  }
  testing::ScratchDir dir;
  message::testing::FixedClock clock;
  testing::RecordingPort port;
  Run run{port, clock};
};

TEST(RunLogTest, TheQueueIsWrittenWhereItFillsWithTheContinuationOfItsLastLine) {
  struct Case {
    const char* name;
    std::string text;  // the line that fills the queue
    std::size_t fileLines;
  } cases[] = {
      {"a short line", "the 500th", 500},
      {"a long line", std::string(69, 'x') + "tail", 501},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoggingRun t;
    t.port.Print("open");
    t.run.Log(c.text);
    EXPECT_TRUE(RunRecords(t.run).log.Empty());
    EXPECT_EQ(t.port.Text(), "open\n" + kDumped);
    const std::vector<std::string> lines = Lines(t.dir.Read("zephanor.log"));
    ASSERT_EQ(lines.size(), c.fileLines);
    EXPECT_EQ(lines[0], "line");
    EXPECT_EQ(lines.back(), c.text.size() > 69 ? "            tail" : "05:06:07  " + c.text);
    EXPECT_EQ(RunRecords(t.run).errors.RoutineNumber(), 31);
    // The handler of the caller is in force again.
    EXPECT_EQ(RunRecords(t.run).errors.State().Installed, core::Handler::MessageRead);
  }
}

TEST(RunLogTest, AFullQueueWithoutALogFileIsOnlyEmptied) {
  LoggingRun t;
  RunRecords(t.run).logFile.SetFileName(console::kNoLogFile);
  t.run.Log("the 500th");
  EXPECT_TRUE(RunRecords(t.run).log.Empty());
  EXPECT_EQ(t.port.Text(), "");
  EXPECT_EQ(t.dir.Read("zephanor.log"), "");
}

// Keeps what it is given.
class RecordingSink final : public console::LogSink {
 public:
  void Write(const std::vector<console::LogEntry>& batch) override {
    for (const console::LogEntry& entry : batch) entries.push_back(entry);
    ++writes;
  }
  std::vector<console::LogEntry> entries;
  int writes = 0;
};

// Another sink gets every write of the queue, its entries whole with their
// kinds, whether or not a log file is kept.
TEST(RunLogTest, AnotherSinkGetsTheEntriesWholeWithTheirKinds) {
  const std::string longLine = std::string(100, 'x') + "\x1B";
  for (const bool fileKept : {true, false}) {
    SCOPED_TRACE(fileKept ? "with a log file" : "without one");
    LoggingRun t;
    if (!fileKept) RunRecords(t.run).logFile.SetFileName(console::kNoLogFile);
    RecordingSink sink;
    t.run.AddLogSink(sink);
    t.run.Log(longLine, console::LogKind::Message);
    t.run.Log("the end", console::LogKind::Totals);
    t.run.WriteLogQueue();
    EXPECT_EQ(sink.writes, 2);
    ASSERT_EQ(sink.entries.size(), 501u);
    EXPECT_EQ(sink.entries[499].text, longLine);
    EXPECT_EQ(sink.entries[499].kind, console::LogKind::Message);
    EXPECT_EQ(sink.entries[500].kind, console::LogKind::Totals);
    EXPECT_EQ(t.dir.Exists("zephanor.log"), fileKept);
  }
}

// The other sinks get a batch before the log file: one that cannot be
// written loses it there only. A dry run keeps no log anywhere.
TEST(RunLogTest, AnotherSinkKeepsWhatTheFileLosesAndNothingOfADryRun) {
  {
    LoggingRun t;
    RecordingSink sink;
    t.run.AddLogSink(sink);
    RunRecords(t.run).logFile.SetFileName("NOSUCH\\ZEPHANOR.LOG");
    EXPECT_THROW(t.run.Log("the 500th"), core::HaltRequest);
    ASSERT_EQ(sink.entries.size(), 500u);
    EXPECT_EQ(sink.entries.back().text, "the 500th");
  }
  {
    LoggingRun t;
    RecordingSink sink;
    t.run.AddLogSink(sink);
    RunRecords(t.run).settings.DryRun = true;
    RunRecords(t.run).logFile.SetDryRun(true);
    t.run.Log("the 500th");
    EXPECT_TRUE(RunRecords(t.run).log.Empty());
    EXPECT_EQ(sink.writes, 0);
  }
}

// The log-file handler halts the run with the code of the error before, and
// the run logs no more.
TEST(RunLogTest, ALogThatCannotBeWrittenHalts) {
  LoggingRun t;
  RunRecords(t.run).logFile.SetFileName("NOSUCH\\ZEPHANOR.LOG");
  RunRecords(t.run).errors.SetErrNum(53);
  EXPECT_THROW(t.run.Log("the 500th"), core::HaltRequest);
  // Nothing was open on the screen: the dump's line end leaves an empty line.
  EXPECT_EQ(t.port.Text(),
            "\n\xFE Dumping LOG QUE, hang on sec...\n\n"
            "\xFE Writing LOG QUE for this session...{NOSUCH\\ZEPHANOR.LOG} PATH invalid!\n\n");
  EXPECT_FALSE(RunRecords(t.run).log.LoggingOn());
  EXPECT_EQ(RunRecords(t.run).errors.State().ErrNum, 53);
  EXPECT_EQ(RunRecords(t.run).errors.State().ErrRoutine, 31);
  EXPECT_TRUE(RunRecords(t.run).session.RunAborted);
}

}  // namespace
}  // namespace zephanor::driver
