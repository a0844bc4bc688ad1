// The log file as a sysop's tools read it: a line per entry, each starting
// with its time, whatever a sender puts into the fields that are logged.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace zephanor::e2e {
namespace {

// A message to "to" whose reply address is the given text.
std::string MessageWithAddress(const std::string& to, const std::string& address) {
  std::string header(190, '\0');
  header.replace(0, 8, "John Doe");
  header.replace(36, to.size(), to);
  header.replace(72, 5, "Hello");
  header.replace(144, 19, "22 Dec 26  14:00:00");
  return header + "\x01REPLYADDR " + address + "\rHello\r" + std::string(1, '\0');
}

// A reply address too long to be one is logged quoted, and its log line is
// continued: where the sender made the continuation start with what reads
// as an entry, and where a To name of control bytes meets the cut, the
// continuation is still no entry, keeps to the width and splits no pair.
TEST(LogEntriesTest, ALongInvalidReplyAddressCannotWriteAnEntry) {
  // What the sender wants the log to say, behind a real time stamp.
  const std::string forged = "Formatted: {77.msg} {From:alice@example.org} (3.MSG)";
  std::string pairs;
  for (int i = 0; i < 35; ++i) pairs += "^[";
  struct Message {
    std::string name, to;
    std::string shownTo;  // the To name as the log shows it
    std::string address;
    std::size_t cut;  // where the first entry ends in the log line's text
  };
  const std::vector<Message> messages = {
      {"1.msg", "Sysop", "Sysop", std::string(48, 'x') + forged + std::string(250, 'y'), 69},
      {"12.msg", std::string(35, '\x1B'), pairs, std::string(90, 'z'), 68},
  };
  Scratch s;
  s.Write("QORM.CFG", CfgText({"OUTBOUND NETMAIL", "CHECKFOR REPLY-TO:", "ORIGIN 2:250/1",
                               "LOGLEVEL 1", "LOGFILEPATH ."}));
  for (const Message& m : messages) {
    s.Write("netmail/" + m.name, MessageWithAddress(m.to, m.address));
  }
  const RunResult r = s.Run();
  EXPECT_EQ(r.exitCode, 0) << r.transcript;

  const std::string log = s.Read("zephanor.log");
  const std::vector<std::string> lines = Lines(log);
  for (const Message& m : messages) {
    SCOPED_TRACE(m.name);
    const std::string logged = "{" + m.name + "}: {To:" + m.shownTo + "} \"" + m.address +
                               "\", Invalid Address, (Skipped)";
    const std::string first = std::string(kFixedClock) + "  " + logged.substr(0, m.cut);
    const auto at = std::find(lines.begin(), lines.end(), first);
    ASSERT_NE(at, lines.end()) << log;
    ASSERT_NE(at + 1, lines.end());
    EXPECT_EQ(*(at + 1), std::string(12, ' ') + logged.substr(m.cut, 64) + "...");
  }
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 79u) << line;
    EXPECT_EQ(line.find(std::string(kFixedClock) + "  " + forged), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace zephanor::e2e
