// /DEBUG runs answered by keys on standard input: the pause before the
// message loop, after each message and after the totals.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "e2e_support.h"

namespace zephanor::e2e {
namespace {

using ::testing::HasSubstr;

const std::string kPrompt = " ENTER=Continue, S=Stop, N=Non-Stop ";

// The run's landmarks in transcript order: L the message count, P a pause,
// O a message opened, T the totals, C "Completed!".
std::string Shape(const std::vector<std::string>& lines) {
  std::string shape;
  for (const auto& line : lines) {
    if (line.find(" Messages Located!") != std::string::npos) shape += 'L';
    if (line == kPrompt) shape += 'P';
    if (line.find("\u25A0 Opening Netmail: {") == 0) shape += 'O';
    if (line.find("\u25A0 Total Messages Formatted:") == 0) shape += 'T';
    if (line == "Completed!") shape += 'C';
  }
  return shape;
}

// The names of the messages opened, from their "Opening Netmail" lines.
std::set<std::string> OpenedMessages(const std::vector<std::string>& lines) {
  const std::string opening = "\u25A0 Opening Netmail: {";
  std::set<std::string> names;
  for (const auto& line : lines) {
    if (line.find(opening) == 0) {
      names.insert(line.substr(opening.size(), line.find('}') - opening.size()));
    }
  }
  return names;
}

TEST(DebugTest, KeysAtThePauseContinueStopOrRunOn) {
  struct Case {
    const char* what;
    std::string keys;
    std::string shape;
  } cases[] = {
      {"Enter at every pause", "\r\r\r\r\r\r\r", "LPOPOPOPOPOPTPC"},
      {"Esc continues like Enter", "\x1b\x1b\x1b\x1b\x1b\x1b\x1b", "LPOPOPOPOPOPTPC"},
      {"the end of the input continues", "", "LPOPOPOPOPOPTPC"},
      {"S after the third message", "\r\r\rS", "LPOPOPOPC"},
      {"s after the second", "\r\x1bs", "LPOPOPC"},
      {"other keys are ignored", std::string("xq\n\t ") + '\0' + "S", "LPC"},
      {"N runs on without pauses", "\rN", "LPOPOOOOTC"},
      {"n before the first message", "n", "LPOOOOOTC"},
  };
  const std::string message = Fixture("messages/replyaddr_kludge.msg");
  for (const auto& c : cases) {
    Scratch s;
    s.Write("QORM.CFG",
            CfgText({"OUTBOUND NETMAIL", "CHECKFOR REPLY-TO:", "ORIGIN 2:250/1", "LOGLEVEL 1"}));
    for (int i = 1; i <= 5; ++i) s.Write("netmail/" + std::to_string(i) + ".MSG", message);
    RunOptions o;
    o.args = {"/DEBUG"};
    o.env["ZEPHANOR"] = ".";
    o.keys = c.keys;
    RunResult r = s.Run(o);

    const std::vector<std::string> lines = Lines(r.transcript);
    const std::string shape = Shape(lines);
    EXPECT_EQ(shape, c.shape) << c.what << "\n" << r.transcript;
    // The pause ends the open line first, so each prompt follows an empty line.
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == kPrompt) {
        EXPECT_TRUE(i > 0 && lines[i - 1].empty()) << c.what << " line " << i;
      }
    }
    const long handled = std::count(shape.begin(), shape.end(), 'O');
    const int level = handled > 0 ? 1 : 0;
    EXPECT_EQ(r.exitCode, level) << c.what;
    // Exactly the messages opened on the screen were formatted.
    const std::set<std::string> opened = OpenedMessages(lines);
    EXPECT_EQ(opened.size(), static_cast<std::size_t>(handled)) << c.what;
    for (int i = 1; i <= 5; ++i) {
      const std::string name = std::to_string(i) + ".MSG";
      const std::string stored = s.Read("netmail/" + name);
      EXPECT_EQ(stored != message, opened.count(name) == 1) << c.what << " " << name;
    }
    if (shape.find('T') != std::string::npos) {
      EXPECT_THAT(r.transcript, HasSubstr("\n\u25A0 Total Messages Formatted: 5 of 5\n")) << c.what;
    }
    const std::string log = s.Read("zephanor.log");
    EXPECT_THAT(
        log, HasSubstr("14:02:31  Dropping system errorlevel: " + std::to_string(level) + "\r\n" +
                       "14:02:31  ---  0 SEC. SESSION COMPLETED WITH CLEAN EXIT  ---\r\n"))
        << c.what;
    EXPECT_THAT(
        r.transcript,
        HasSubstr("\u25A0 0 sec. RUN completed at 14:02:31, exiting with system errorlevel " +
                  std::to_string(level) + "...\n\n"))
        << c.what;
    EXPECT_FALSE(s.Exists("zephanor.sem")) << c.what;
  }
}

// With no messages the pause comes once, after the count, and S still ends normally.
TEST(DebugTest, EmptyDirectoryPausesOnce) {
  for (const char* keys : {"\r", "S"}) {
    Scratch s;
    s.Write("QORM.CFG",
            CfgText({"OUTBOUND NETMAIL", "CHECKFOR REPLY-TO:", "ORIGIN 2:250/1", "LOGLEVEL 1"}));
    s.MakeDir("netmail");
    RunOptions o;
    o.args = {"/debug"};
    o.env["ZEPHANOR"] = ".";
    o.keys = keys;
    RunResult r = s.Run(o);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_THAT(r.transcript,
                HasSubstr("\u25A0 No messages found in directory, exiting normally...\n\n" +
                          kPrompt + "\nCompleted!\n"));
  }
}

}  // namespace
}  // namespace zephanor::e2e
