// Whole runs over a netmail directory: each message's result on screen and in
// the log, the files written or left alone, the totals and the exit code.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "e2e_support.h"

namespace zephanor::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// One cell on the screen but three bytes in UTF-8, so every offset computed from it counts bytes.
// A run under LANG=C prints "*" in its place, which callers then pass to SplitMessages.
const std::string kBullet = "\u25A0";
// The closing kludge of every message formatted under the frozen clock.
const std::string kNote = "\x01NOTE: ZEPHANOR [V4.00] via 2:250/1, 12-22-2026 at 14:02:31 LOC\r\n";
// Expected right behind the 190 header bytes of a formatted message. The doubled carriage return
// belongs to the expected bytes; the lines after it end in a plain CR LF.
const std::string kAddressLine = "@QORMADDR jane@example.org\r\r\n";

// The header of a fixture message: a formatted copy starts with it unchanged.
std::string HeaderOf(const std::string& fixture) {
  // The header is a fixed block of 190 bytes, and the message text starts at offset 190. A fixture
  // shorter than that would come back whole, without an error.
  return Fixture("messages/" + fixture).substr(0, 190);
}

// The names of a scratch directory in the order the host lists them, which is
// the order the program takes the messages in.
std::vector<std::string> ListingOrder(const Scratch& s, const std::string& dir) {
  std::vector<std::string> names;
  // The names are left unsorted on purpose: directory_iterator promises no particular order, and
  // sorting would hide the order that the run is compared with.
  for (const auto& entry : std::filesystem::directory_iterator(s.File(dir))) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that itself contains "from" is
  // not replaced again and the loop ends. "from" must not be empty, since an empty string is found
  // at every position.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A transcript cut into the part before the first message, one block per
// message (from its opening line to the totals or the next opening line) and
// the part from the blank line before the totals on. The bullet is "*" where
// the transcript is plain ASCII.
struct Blocks {
  std::string before;
  std::vector<std::pair<std::string, std::string>> messages;  // file name, block
  std::string after;
};

// Walks from one opening line to the next and cuts the transcript there. Joining before, the
// blocks and after in order gives the transcript back byte for byte, which lets a test reorder the
// blocks and still compare everything.
Blocks SplitMessages(const std::string& transcript, const std::string& bullet = kBullet) {
  const std::string opening = bullet + " Opening Netmail: {";
  Blocks b;
  std::size_t start = transcript.find(opening);
  // The newline in front of the bullet is part of the match. With "(Skipped)\n\n" before the
  // totals, the first newline ends the last block and the second, the blank line, goes to "after".
  const std::size_t totals = transcript.find("\n" + bullet + " Total Messages Formatted:");
  // A run that stopped early has no opening line or no totals. The whole transcript then lands in
  // "before" and the message list stays empty, so callers check the number or names of the blocks
  // before using them.
  if (start == std::string::npos || totals == std::string::npos || totals < start) {
    b.before = transcript;
    return b;
  }
  b.before = transcript.substr(0, start);
  b.after = transcript.substr(totals);
  while (start < totals) {
    // The pattern starts with a newline, so it cannot match the opening line that sits at "start"
    // itself, only a later one.
    std::size_t next = transcript.find("\n" + opening, start);
    // The step of one leaves the newline with the block it ends, so the next block starts exactly
    // at its bullet. With no further opening line before the totals, the block runs up to the
    // totals.
    next = next == std::string::npos || next > totals ? totals : next + 1;
    const std::size_t nameAt = start + opening.size();
    // The name is what stands between "{" and the first "}" of the opening line, so fixture names
    // must not contain a closing brace.
    b.messages.emplace_back(transcript.substr(nameAt, transcript.find('}', nameAt) - nameAt),
                            transcript.substr(start, next - start));
    start = next;
  }
  return b;
}

// Keeps the order of the transcript, which is the order in which the program took the messages.
std::vector<std::string> NamesOf(const Blocks& b) {
  std::vector<std::string> names;
  for (const auto& [name, block] : b.messages) names.push_back(name);
  return names;
}

// The log lines of a session after its settings summary.
std::vector<std::string> SessionLines(const std::string& log) {
  std::vector<std::string> lines = Lines(log);
  // The line with the logging level is taken as the last one of the settings summary. If it is
  // missing, all lines are returned, so a failing comparison shows the complete log.
  auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("Logging Output Level: ") != std::string::npos;
  });
  return at == lines.end() ? lines : std::vector<std::string>(at + 1, lines.end());
}

// The time is that of the frozen clock, the same as in kNote, and two spaces part it from the
// text. Log lines can therefore be compared exactly.
std::string Stamp(const std::string& text) { return "14:02:31  " + text; }

// Points ZEPHANOR at the scratch directory itself, so the log is found as "zephanor.log" next to
// QORM.CFG. With the variable set to "main" the log is written to main/ instead.
RunOptions MainHere() {
  RunOptions o;
  o.env["ZEPHANOR"] = ".";
  return o;
}

// Puts the extra settings behind the three that the tests share. The ORIGIN address here is the
// one that kNote expects in the closing kludge, so the two must change together.
std::string Config(std::vector<std::string> extra) {
  std::vector<std::string> lines = {"OUTBOUND NETMAIL", "CHECKFOR REPLY-TO:", "ORIGIN 2:250/1"};
  lines.insert(lines.end(), extra.begin(), extra.end());
  return CfgText(lines);
}

// One message of each outcome, named 1.MSG to 12.MSG; three are formatted.
struct Outcome {
  // The name in the netmail directory, which also appears in the expected screen and log lines,
  // whereas the fixture name only says where the bytes come from.
  const char* name;
  const char* fixture;
  std::string result;     // the screen line that closes the message's block
  // Held without the time, which Stamp adds when the expected log is put together.
  std::string logged;     // its log line
  // Empty also means that the file must still equal its fixture byte for byte, header included.
  std::string formatted;  // the text written after the header; "" when left alone
};

// The expected texts hold for the configuration and the two control files of EveryOutcomeInOneRun.
// The WriteTo test picks entries 0 and 1 by index, so those two must stay at the front.
std::vector<Outcome> EveryOutcome() {
  // The usual start of a result line. 10.MSG spells out its own because an in-transit message is
  // reported as "Processing Result:".
  const std::string r = kBullet + " Result:";
  return {
      {"1.MSG", "replyaddr_kludge.msg", r + " From {jane@example.org}, (Saved)",
       "Formatted: {1.MSG} {From:jane@example.org}",
       kAddressLine +
           "\x01INTL 2:250/1 2:250/9\r\n\x01MSGID: 2:250/9 5f3a2b10\r\n"
           "\x01REPLYADDR jane@example.org\r\n\x01PID: Tosser 1.2\r\nHello Sysop,\r\n"
           "where do I find the current node list?\r\nJane\r\n" +
           kNote},
      {"2.MSG", "reply_to_marker.msg", r + " From {jane@example.org}, (Saved)",
       "Formatted: {2.MSG} {From:jane@example.org}",
       kAddressLine +
           "\x01MSGID: 2:250/9 5f3a2b11\r\nReply-To: jane@example.org\r\nThanks for the "
           "answer.\r\n" +
           kNote},
      {"3.MSG", "already_formatted.msg", r + " {To:Sysop} Already Formatted by ZEPHANOR, (Skipped)",
       "{3.MSG}: {To:Sysop} Already Formatted by ZEPHANOR, (Skipped)", ""},
      {"4.MSG", "own_msgid.msg", r + " {To:Jane Roe} Address Match, Outbound, (Skipped)",
       "{4.MSG}: {To:Jane Roe} Address Match, Outbound, (Skipped)", ""},
      {"5.MSG", "aka_origid.msg", r + " {To:Jane Roe} AKA Match, Outbound, (Skipped)",
       "{5.MSG}: {To:Jane Roe} AKA Match, Outbound, (Skipped)", ""},
      {"6.MSG", "echomail_area.msg", r + " {To:All} Echo Mail Message, (Skipped)",
       "{6.MSG}: {To:All} Echo Mail Message, (Skipped)", ""},
      {"7.MSG", "no_kludges.msg", r + " {To:Sysop} No KLUDGES, Not FTSC compliant, (Skipped)",
       "{7.MSG}: {To:Sysop} No KLUDGES, Not FTSC compliant, (Skipped)", ""},
      {"8.MSG", "gateway_pid.msg", r + " {To:Jane Roe} Gateway Formatted by QORM, (Skipped)",
       "{8.MSG}: {To:Jane Roe} Gateway Formatted by QORM, (Skipped)", ""},
      {"9.MSG", "noformat_flags.msg", r + " {To:Sysop} Refused by NOFORMAT.CTL, (Skipped)",
       "{9.MSG}: {To:Sysop} Refused by NOFORMAT.CTL, (Skipped)", ""},
      {"10.MSG", "intransit.msg",
       kBullet + " Processing Result: {To:Far Away} InTransit Message, (Skipped)",
       "{10.MSG}: {To:Far Away} InTransit Message, (Skipped)", ""},
      {"11.MSG", "invalid_address.msg", r + " {To:Sysop} \"x\", Invalid Address, (Skipped)",
       "{11.MSG}: {To:Sysop} \"x\", Invalid Address, (Skipped)", ""},
      {"12.MSG", "removed_lines.msg", r + " (TRUNCATED) From {jane@example.org}, (Saved)",
       "Formatted: {12.MSG} (TRUNCATED) {From:jane@example.org}",
       kAddressLine + "\x01REPLYADDR jane@example.org\r\n\x01TID: Tosser 1.2\r\nHello.\r\n" +
           kNote},
  };
}

// The run over every outcome is also kept as one exact transcript. Messages
// come in directory order, which differs between file systems, so the blocks
// are put in name order before the comparison.
TEST(MessagesTest, EveryOutcomeInOneRun) {
  Scratch s;
  s.Write("QORM.CFG", Config({"AKANODE 2:250/10", "LOGLEVEL 1", "CHECKINTRANSIT"}));
  // The expected results depend on these control files: 9.MSG, for one, is refused only because
  // NOFORMAT.CTL lists its flag. The log must report one keyword for each file.
  s.Write("NOFORMAT.CTL", "@FLAGS NOREPLY\r\n");
  s.Write("REMOVE.CTL", "@VIA\r\n");
  const std::vector<Outcome> outcomes = EveryOutcome();
  for (const auto& o : outcomes)
    s.Write(std::string("netmail/") + o.name, Fixture(std::string("messages/") + o.fixture));
  // Read before the run, because writing the formatted messages back into the directory may change
  // the order in which it is listed.
  const std::vector<std::string> order = ListingOrder(s, "netmail");

  RunResult r = s.Run(s.OnShortDrive(MainHere()));
  // Three messages are formatted, yet the code is 1: it tells whether something was formatted, not
  // how much. The test stops here on a mismatch, as the checks below need a complete transcript.
  ASSERT_EQ(r.exitCode, 1) << r.transcript << r.errors;
  EXPECT_EQ(r.errors, "");

  Blocks blocks = SplitMessages(r.transcript);
  const std::vector<std::string> taken = NamesOf(blocks);
  if (UnderWine()) {
    // wine lists in an order of its own, which is not seen from here.
    ASSERT_TRUE(std::is_permutation(taken.begin(), taken.end(), order.begin(), order.end()))
        << r.transcript;
  } else {
    ASSERT_EQ(taken, order) << r.transcript;
  }
  // The log is checked in the order the messages were taken, the screen in name order; the map
  // lets the second pass fetch each block by name.
  std::map<std::string, std::string> blockOf(blocks.messages.begin(), blocks.messages.end());
  std::vector<std::string> wantLog = {Stamp("Found {NOFORMAT.CTL}, Keywords to Check: 1..."),
                                      Stamp("Found {REMOVE.CTL}, Keywords to Check: 1..."),
                                      Stamp("Opening Netmail Directory: {NETMAIL\\}..."),
                                      Stamp("Total messages to process: 12")};
  std::map<std::string, const Outcome*> outcomeOf;
  for (const auto& o : outcomes) outcomeOf[o.name] = &o;
  // The check of "taken" above ensures that each name is a key here. For an unknown name,
  // operator[] would insert a null pointer and the dereference would crash the test.
  for (const auto& name : taken) wantLog.push_back(Stamp(outcomeOf[name]->logged));
  wantLog.insert(wantLog.end(), {Stamp("Total messages formatted: 3 of 12"),
                                 Stamp("Dropping system errorlevel: 1"),
                                 Stamp("---  0 SEC. SESSION COMPLETED WITH CLEAN EXIT  ---")});
  EXPECT_EQ(SessionLines(s.Read("zephanor.log")), wantLog);

  std::string inNameOrder = blocks.before;
  for (const auto& o : outcomes) {
    const std::string& block = blockOf[o.name];
    // The size test comes first because the subtraction below is unsigned: for a block shorter
    // than its result it would wrap around, and compare would throw instead of reporting a
    // failure. It also asks for some text in front of the result.
    EXPECT_TRUE(
        block.size() > o.result.size() + 1 &&
        block.compare(block.size() - o.result.size() - 1, std::string::npos, o.result + "\n") == 0)
        << o.name << " ends:\n"
        << block;
    const std::string stored = s.Read(std::string("netmail/") + o.name);
    const std::string original = Fixture(std::string("messages/") + o.fixture);
    // A formatted message is the untouched header plus the new text. A skipped one must equal its
    // fixture completely, so even a rewrite that changed a single byte would fail.
    EXPECT_EQ(stored, o.formatted.empty() ? original : HeaderOf(o.fixture) + o.formatted) << o.name;
    inNameOrder += block;
  }
  inNameOrder += blocks.after;
  EXPECT_EQ(ListingOrder(s, "netmail").size(), outcomes.size()) << "no file added or left behind";
  EXPECT_FALSE(s.Exists("zephanor.sem"));

  const std::string golden =
      std::string(ZEPHANOR_SOURCE_DIR) + "/tests/e2e/golden/every_outcome.txt";
  // The scratch path shows up in the transcript and would tie the golden file to one run, so a
  // fixed marker takes its place before the comparison.
  const std::string actual = ReplaceAll(inNameOrder, s.DosPath(), "<SCRATCH>");
  // With the variable set to a non-empty text, the golden file is rewritten from this run and then
  // compared with itself, so an update run says nothing about correctness. Set but empty counts as
  // not set.
  if (const char* update = std::getenv("ZEPHANOR_UPDATE_GOLDEN"); update && *update) {
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // read below already sees the new content.
    std::ofstream(golden, std::ios::binary) << actual;
  }
  // Opened in binary, like the write, so line ends are compared as they are. A golden file that
  // cannot be opened gives an empty expected text and the test fails.
  std::ifstream in(golden, std::ios::binary);
  std::ostringstream want;
  want << in.rdbuf();
  EXPECT_EQ(actual, want.str());
}

// Standard output that is not a terminal gets each screen line whole, however
// long, where the screen wraps it at the edge of its window: a netmail
// directory with a long name, a message with a long To name. Kept as one
// exact transcript.
TEST(MessagesTest, LongLinesStandWholeInTheTranscript) {
  // With 43 characters in the name, the opening line takes 30 cells up to the brace, 43 for the
  // name, 5 for the closing part and 18 for "1 Message Located!": 96 cells, more than an 80-column
  // row holds.
  const std::string netmail = "NETMAIL-OF-THE-GATEWAY-FOR-THE-WHOLE-REGION";
  Scratch s;
  // Built with CfgText directly, since Config always sets the outbound directory to NETMAIL.
  s.Write("QORM.CFG",
          CfgText({"OUTBOUND " + netmail, "CHECKFOR REPLY-TO:", "ORIGIN 2:250/1", "LOGLEVEL 1"}));
  s.Write(netmail + "/1.MSG", Fixture("messages/long_to_name.msg"));
  RunResult r = s.Run(s.OnShortDrive(MainHere()));
  // The only message is skipped for having no kludges, so nothing is formatted and the code is 0.
  ASSERT_EQ(r.exitCode, 0) << r.transcript << r.errors;
  const std::string whole = "{" + netmail + "\\}...1 Message Located!\n";
  // The expected text runs from the opening brace to the line end, so a line break put anywhere in
  // between would make the match fail.
  EXPECT_THAT(r.transcript, HasSubstr(whole));
  EXPECT_THAT(r.transcript, HasSubstr("{To:The Regional Coordinator of Net 250} No KLUDGES, Not "
                                      "FTSC compliant, (Skipped)\n"));

  const std::string golden = std::string(ZEPHANOR_SOURCE_DIR) + "/tests/e2e/golden/whole_lines.txt";
  const std::string actual = ReplaceAll(r.transcript, s.DosPath(), "<SCRATCH>");
  if (const char* update = std::getenv("ZEPHANOR_UPDATE_GOLDEN"); update && *update) {
    std::ofstream(golden, std::ios::binary) << actual;
  }
  std::ifstream in(golden, std::ios::binary);
  std::ostringstream want;
  want << in.rdbuf();
  EXPECT_EQ(actual, want.str());
}

// The directory already holds 12.MSG, so the two formatted messages become 13 and 14, while the
// skipped one uses up no number and stays where it was.
TEST(MessagesTest, WriteToNumbersOnFromTheHighestAndRemovesOnlyTheFormatted) {
  Scratch s;
  s.Write("QORM.CFG", Config({"WRITETO OUT", "LOGLEVEL 1"}));
  // 12 must win by value although "7.MSG" sorts behind "12.MSG" as text, and NOTES.MSG, which has
  // no number, must not disturb the search. Each file holds its own name as content.
  for (const char* name : {"12.MSG", "7.MSG", "NOTES.MSG"})
    s.Write(std::string("out/") + name, name);
  s.Write("netmail/1.MSG", Fixture("messages/replyaddr_kludge.msg"));
  s.Write("netmail/2.MSG", Fixture("messages/no_kludges.msg"));
  s.Write("netmail/3.MSG", Fixture("messages/reply_to_marker.msg"));
  // The keys are the names in this test: reply_to_marker.msg is 3.MSG here, though its expected
  // text comes from the entry called 2.MSG in EveryOutcome.
  const std::map<std::string, std::string> formatted = {
      {"1.MSG", HeaderOf("replyaddr_kludge.msg") + EveryOutcome()[0].formatted},
      {"3.MSG", HeaderOf("reply_to_marker.msg") + EveryOutcome()[1].formatted}};

  RunResult r = s.Run(MainHere());
  ASSERT_EQ(r.exitCode, 1) << r.transcript << r.errors;
  // The numbers go in the order the messages were taken.
  Blocks blocks = SplitMessages(r.transcript);
  std::vector<std::string> order = NamesOf(blocks);
  ASSERT_EQ(order.size(), 3u) << r.transcript;
  order.erase(std::find(order.begin(), order.end(), "2.MSG"));  // skipped: takes no number

  // The new files have lower-case names on disk, while the screen and the log below show them as
  // 13.MSG and 14.MSG. The list also proves that the three earlier files are still there.
  EXPECT_EQ(s.List("out"),
            (std::vector<std::string>{"12.MSG", "13.msg", "14.msg", "7.MSG", "NOTES.MSG"}));
  // Which message becomes 13 depends on the directory order, so the expected content is looked up
  // by the name that was taken first.
  EXPECT_EQ(s.Read("out/13.msg"), formatted.at(order[0]));
  EXPECT_EQ(s.Read("out/14.msg"), formatted.at(order[1]));
  // The incoming file of each formatted message is removed once its copy is written; only the
  // skipped message is left, unchanged.
  EXPECT_EQ(s.List("netmail"), std::vector<std::string>{"2.MSG"});
  EXPECT_EQ(s.Read("netmail/2.MSG"), Fixture("messages/no_kludges.msg"));

  EXPECT_THAT(
      r.transcript,
      HasSubstr("\n" + kBullet + " Studying WriteTo Directory for HIGHEST Netmail...Found #12!\n"));
  std::map<std::string, std::string> blockOf(blocks.messages.begin(), blocks.messages.end());
  // The result line names the new file, and an empty line follows it.
  EXPECT_THAT(blockOf[order[0]],
              HasSubstr("\n" + kBullet + " Result: From {jane@example.org}, (Saved) (13.MSG)\n\n"));
  EXPECT_THAT(blockOf[order[1]],
              HasSubstr("\n" + kBullet + " Result: From {jane@example.org}, (Saved) (14.MSG)\n\n"));
  EXPECT_THAT(blockOf["2.MSG"], HasSubstr("(Skipped)\n"));
  // This holds even when 2.MSG is taken last, because SplitMessages gives the blank line before
  // the totals to "after" and not to the last block.
  EXPECT_THAT(blockOf["2.MSG"], Not(HasSubstr("(Skipped)\n\n")));

  const std::string log = s.Read("zephanor.log");
  // Joined into one string, so the five lines must follow each other directly and in this order,
  // each ended by CR LF.
  EXPECT_THAT(log, HasSubstr(Stamp("Opening Netmail Directory: {NETMAIL\\}...\r\n") +
                             Stamp("Routing Processed Mail to: {OUT\\}\r\n") +
                             Stamp("Total messages to process: 3\r\n") +
                             Stamp("WriteTo path being examined for HIGHEST NETMAIL...\r\n") +
                             Stamp("WriteTo path contains HIGH MSG #12: Increment Mode On!\r\n")));
  EXPECT_THAT(
      log, HasSubstr(Stamp("Formatted: {" + order[0] + "} {From:jane@example.org} (13.MSG)\r\n")));
  EXPECT_THAT(
      log, HasSubstr(Stamp("Formatted: {" + order[1] + "} {From:jane@example.org} (14.MSG)\r\n")));
  EXPECT_THAT(log, HasSubstr(Stamp("Total messages formatted: 2 of 3\r\n")));
}

// A WriteTo copy has the mode of its incoming message, as a message
// formatted in place keeps its own: private mail stays private.
TEST(MessagesTest, WriteToCopiesKeepTheModeOfTheirMessage) {
  Scratch s;
  s.Write("QORM.CFG", Config({"WRITETO OUT", "LOGLEVEL 1"}));
  // The target starts out empty, so there is no highest number to go on from and the copies are
  // named 1.msg and 2.msg.
  s.MakeDir("out");
  // Two different modes are used, so a program that gave all its copies one fixed mode would fail
  // for at least one of them.
  const std::map<std::string, std::filesystem::perms> modeOf = {
      {"replyaddr_kludge.msg", std::filesystem::perms(0600)},
      {"reply_to_marker.msg", std::filesystem::perms(0640)}};
  int n = 0;
  // The map goes in key order, and "reply_to_marker.msg" sorts before "replyaddr_kludge.msg"
  // because "_" comes before "a". So 1.MSG gets mode 0640 and 2.MSG gets 0600.
  for (const auto& [fixture, mode] : modeOf) {
    const std::string name = "netmail/" + std::to_string(++n) + ".MSG";
    s.Write(name, Fixture("messages/" + fixture));
    std::filesystem::permissions(s.File(name), mode);
  }
  RunResult r = s.Run(MainHere());
  ASSERT_EQ(r.exitCode, 1) << r.transcript << r.errors;
  ASSERT_EQ(s.List("out"), (std::vector<std::string>{"1.msg", "2.msg"}));
  for (const std::string& copy : s.List("out")) {
    const std::string header = s.Read("out/" + copy).substr(0, 190);
    // The number of a copy follows the directory order and does not tell its source. The header is
    // carried over unchanged, so its 190 bytes identify the fixture, provided no two fixtures here
    // share a header.
    const auto it = std::find_if(modeOf.begin(), modeOf.end(),
                                 [&](const auto& m) { return HeaderOf(m.first) == header; });
    ASSERT_NE(it, modeOf.end()) << copy;
    EXPECT_EQ(std::filesystem::status(s.File("out/" + copy)).permissions(), it->second) << copy;
  }
}

// Covers one message and several, and none, one and two formatted. The exit code is 1 for "1 of 1"
// and for "2 of 5" alike, and 0 for "None of 5".
TEST(MessagesTest, CountsAndExitCodeFollowWhatWasFormatted) {
  struct Case {
    std::vector<const char*> fixtures;
    // Differs in wording as well as in number: a single message is announced as "Message", more
    // than one as "Messages".
    std::string located;
    std::string totals;
    int exitCode;
  } cases[] = {
      {{"reply_to_marker.msg"}, "1 Message Located!", "1 of 1", 1},
      {{"no_kludges.msg", "echomail_area.msg", "own_msgid.msg", "gateway_pid.msg",
        "already_formatted.msg"},
       "5 Messages Located!",
       "None of 5",
       0},
      {{"no_kludges.msg", "replyaddr_kludge.msg", "own_msgid.msg", "reply_to_marker.msg",
        "already_formatted.msg"},
       "5 Messages Located!",
       "2 of 5",
       1},
  };
  for (const auto& c : cases) {
    // A fresh directory for each case, so neither the log nor messages of an earlier case enter
    // the counts.
    Scratch s;
    s.Write("QORM.CFG", Config({"LOGLEVEL 1"}));
    for (std::size_t i = 0; i < c.fixtures.size(); ++i) {
      s.Write("netmail/" + std::to_string(i + 1) + ".MSG",
              Fixture(std::string("messages/") + c.fixtures[i]));
    }
    RunResult r = s.Run(MainHere());
    const std::string level = std::to_string(c.exitCode);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.totals << r.transcript;
    EXPECT_THAT(r.transcript,
                HasSubstr(" Opening Netmail Directory: {NETMAIL\\}..." + c.located + "\n"));
    // The two newlines in front ask for a blank line before the totals, and "Completed!" must
    // follow on the very next line.
    EXPECT_THAT(
        r.transcript,
        HasSubstr("\n\n" + kBullet + " Total Messages Formatted: " + c.totals + "\nCompleted!\n"));
    EXPECT_THAT(r.transcript, HasSubstr(", exiting with system errorlevel " + level + "...\n\n"));
    const std::vector<std::string> log = Lines(s.Read("zephanor.log"));
    // Guards the index arithmetic below: with fewer than three lines the unsigned subtraction
    // would wrap around.
    ASSERT_GE(log.size(), 3u);
    // Counted from the end, because the number of message lines before it varies by case. The last
    // line of all, which closes the session, is not looked at here.
    EXPECT_EQ(log[log.size() - 3], Stamp("Total messages formatted: " + c.totals));
    EXPECT_EQ(log[log.size() - 2], Stamp("Dropping system errorlevel: " + level));
  }
}

// Messages that cannot be read are skipped with an error line and counted as
// non-critical errors; the exit code still depends only on what was formatted.
TEST(MessagesTest, UnreadableMessagesAreSkippedAndCounted) {
  // The same two bad messages are run alone and with a good one. The error count stays 2 both
  // times, while the exit code goes from 0 to 1.
  for (bool withGoodOne : {false, true}) {
    Scratch s;
    s.Write("QORM.CFG", Config({"LOGLEVEL 1"}));
    s.Write("netmail/1.MSG", Fixture("messages/first_line_only.msg"));
    s.Write("netmail/2.MSG", Fixture("messages/short_file.msg"));
    if (withGoodOne) s.Write("netmail/3.MSG", Fixture("messages/replyaddr_kludge.msg"));
    RunResult r = s.Run(MainHere());
    EXPECT_EQ(r.exitCode, withGoodOne ? 1 : 0) << r.transcript;

    Blocks blocks = SplitMessages(r.transcript);
    std::map<std::string, std::string> blockOf(blocks.messages.begin(), blocks.messages.end());
    // The error line is printed behind the opening line when the header could
    // not be read, and on a line of its own when the text failed after the
    // header block; no verdict follows it.
    auto errorLine = [&](const std::string& name) {
      const std::vector<std::string> order = NamesOf(blocks);
      // The expected routine number depends on the position in the run, not on the kind of
      // failure: "#20" for the message taken first and "#30" for the other, whichever the
      // directory lists first.
      const bool first = order.front() == name;
      return " {Input Past End} at routine #" + std::string(first ? "20" : "30") + "...\n";
    };
    EXPECT_THAT(blockOf["1.MSG"], HasSubstr("\n (ERROR!)\n" + kBullet + errorLine("1.MSG")));
    // The configuration sets no LINESTOCHECK, so the opening line shows 20.
    EXPECT_THAT(blockOf["2.MSG"],
                HasSubstr(" (20 Lines to Check)... (ERROR!)\n" + kBullet + errorLine("2.MSG")));
    EXPECT_EQ(s.Read("netmail/1.MSG"), Fixture("messages/first_line_only.msg"));
    EXPECT_EQ(s.Read("netmail/2.MSG"), Fixture("messages/short_file.msg"));

    const std::string log = s.Read("zephanor.log");
    for (const char* name : {"1.MSG", "2.MSG"}) {
      // The match ends before the routine number, since that depends on the order in which the
      // messages were taken.
      EXPECT_THAT(
          log, HasSubstr(Stamp("Error reading netmail message {" + std::string(name) + "}!\r\n") +
                         Stamp("ERROR #62 {Input Past End} IN ROUTINE #")));
    }
    EXPECT_THAT(log, Not(HasSubstr("No Kludges Matched")));
    // Unreadable messages still count as messages: with the good one the total is "1 of 3",
    // without it "None of 2". The error total stands directly between that line and the exit code.
    EXPECT_THAT(
        log,
        HasSubstr(Stamp("Total messages formatted: ") + (withGoodOne ? "1 of 3" : "None of 2") +
                  "\r\n" + Stamp("Total NON-critical session ERRORS: 2\r\n") +
                  Stamp("Dropping system errorlevel: ") + (withGoodOne ? "1" : "0") + "\r\n"));
  }
}

// A message too big for the memory the run may use is a message that cannot
// be read: it is skipped and the run goes on with the next one. Its size, not
// memory, is the cause the log and standard error give: the read bound turns
// it away before any memory is taken.
TEST(MessagesTest, AMessageTooBigForTheMemoryLeftIsSkipped) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reserves a huge range of addresses for its shadow memory, so a program built
  // with it could not even start under the limit set below.
  GTEST_SKIP() << "an address-space limit does not go with AddressSanitizer";
#else
  Scratch s;
  s.Write("QORM.CFG", Config({"LOGLEVEL 1"}));
  s.MakeDir("netmail");
  // 400 MB of nothing, without taking the disk space.
  s.Write("netmail/1.MSG", "");
  // 400 MiB is above both limits in play: the 256 MiB of address space given to the run and the 64
  // MiB that the program reads of one file.
  std::filesystem::resize_file(s.File("netmail/1.MSG"), 400LL << 20);
  s.Write("netmail/2.MSG", Fixture("messages/replyaddr_kludge.msg"));
  RunOptions o = MainHere();
  o.addressSpaceLimit = 256LL << 20;
  RunResult r = s.Run(o);
  EXPECT_EQ(r.exitCode, 1) << r.transcript << r.errors;
  // The screen still names the error {Out Of Memory}; the size as the cause is looked for in the
  // log and on standard error. The routine number is left open, as it depends on the order of the
  // messages.
  EXPECT_THAT(r.transcript, HasSubstr(" (ERROR!)\n" + kBullet + " {Out Of Memory} at routine #"));
  EXPECT_THAT(r.transcript, HasSubstr("Total Messages Formatted: 1 of 2"));
  EXPECT_EQ(std::filesystem::file_size(s.File("netmail/1.MSG")), 400ULL << 20);
  const std::string log = s.Read("zephanor.log");
  EXPECT_THAT(log, HasSubstr(Stamp("Error reading netmail message {1.MSG}!\r\n") +
                             Stamp("ERROR #7 {Out Of Memory} IN ROUTINE #")));
  // 64 MiB is 64 * 1024 * 1024 = 67108864 bytes, and the text gives both forms.
  const std::string cause =
      "larger than 64 MiB (67108864 bytes), the most zephanor reads of one file";
  EXPECT_THAT(
      log, HasSubstr(Stamp("Message {1.MSG} larger than 64 MiB, the limit: left as it is!\r\n")));
  EXPECT_THAT(log, HasSubstr(Stamp("Total NON-critical session ERRORS: 1\r\n")));
  // Compared as a whole, so the big message yields exactly one line on standard error and the good
  // one adds nothing.
  EXPECT_EQ(r.errors, "zephanor: " + s.File("netmail/1.MSG") + ": " + cause +
                          "; skipped and left as it is\n");
#endif
}

// One formatted and two skipped messages: the screen reports all three, the log only the formatted
// one, yet the log's totals still say "1 of 3".
TEST(MessagesTest, ReducedLoggingLeavesOutSkippedMessages) {
  Scratch s;
  s.Write("QORM.CFG", Config({"LOGLEVEL 2"}));
  s.Write("netmail/1.MSG", Fixture("messages/replyaddr_kludge.msg"));
  s.Write("netmail/2.MSG", Fixture("messages/no_kludges.msg"));
  s.Write("netmail/3.MSG", Fixture("messages/echomail_area.msg"));
  RunResult r = s.Run(MainHere());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.transcript, HasSubstr(" Log Output Level to Use : Reduced\n"));
  EXPECT_THAT(r.transcript,
              HasSubstr(" Result: {To:Sysop} No KLUDGES, Not FTSC compliant, (Skipped)\n"));
  EXPECT_THAT(r.transcript, HasSubstr(" Result: {To:All} Echo Mail Message, (Skipped)\n"));
  std::vector<std::string> session = SessionLines(s.Read("zephanor.log"));
  // The complete list is compared, so an extra line for either skipped message would fail, not
  // just a missing one.
  EXPECT_EQ(
      session,
      (std::vector<std::string>{
          Stamp("Opening Netmail Directory: {NETMAIL\\}..."), Stamp("Total messages to process: 3"),
          Stamp("Formatted: {1.MSG} {From:jane@example.org}"),
          Stamp("Total messages formatted: 1 of 3"), Stamp("Dropping system errorlevel: 1"),
          Stamp("---  0 SEC. SESSION COMPLETED WITH CLEAN EXIT  ---")}));
}

// LINESTOCHECK 0 shows as given on the first opening line, then becomes 10 for
// the whole run: the scan window is the first nine lines of every message.
TEST(MessagesTest, LinesToCheckZeroBecomesTenAtTheFirstMessage) {
  Scratch s;
  s.Write("QORM.CFG", Config({"LINESTOCHECK 0", "LOGLEVEL 1"}));
  std::string text = "\x01MSGID: 2:250/9 1\r";
  for (int i = 2; i <= 9; ++i) text += "line " + std::to_string(i) + "\r";
  const std::string lateReply = text + "\x01REPLYADDR jane@example.org\r" + std::string(1, '\0');
  const std::string earlyReply = text.substr(0, text.rfind("line 9")) +
                                 "\x01REPLYADDR jane@example.org\r" + std::string("line 10\r\0", 9);
  const std::string header = HeaderOf("no_kludges.msg");
  // Three messages with the late address and one with the early one: with a window of ten lines
  // the three would be formatted too, with one of eight the fourth would not.
  for (const char* name : {"1.MSG", "2.MSG", "3.MSG"})
    s.Write(std::string("netmail/") + name, header + lateReply);
  s.Write("netmail/4.MSG", header + earlyReply);

  RunResult r = s.Run(MainHere());
  EXPECT_EQ(r.exitCode, 1) << r.transcript;
  // The settings screen comes before the first message, so it still shows the configured 0.
  EXPECT_THAT(r.transcript, HasSubstr(" Address Formats to Check: 1 (First 0 Lines)\n"));
  Blocks blocks = SplitMessages(r.transcript);
  ASSERT_EQ(blocks.messages.size(), 4u) << r.transcript;
  const std::string warning = "\n** Using default of 10 LinesToCheck **\n\n";
  for (std::size_t i = 0; i < blocks.messages.size(); ++i) {
    // The index is the position in the run and the name tells the content. The warning and the "0"
    // belong to whichever message came first, the result to 4.MSG wherever it stands.
    const auto& [name, block] = blocks.messages[i];
    EXPECT_THAT(block,
                HasSubstr("{" + name + "} (" + (i == 0 ? "0" : "10") + " Lines to Check)...\n"))
        << i;
    EXPECT_EQ(block.find(warning) != std::string::npos, i == 0) << block;
    EXPECT_THAT(block,
                HasSubstr(name == "4.MSG" ? "(Saved)\n" : " No Kludges Matched, (Skipped)\n"))
        << block;
  }
  // First and last occurrence being the same means that the warning is printed only once in the
  // whole transcript, not only once among the message blocks.
  EXPECT_EQ(r.transcript.find("LinesToCheck **"), r.transcript.rfind("LinesToCheck **"));
}

// The current directory wins when both places have the files, the main directory serves when the
// current one has none, and copies in the netmail directory are not picked up at all.
TEST(MessagesTest, ControlFilesAreTakenFromTheCurrentThenTheMainDirectory) {
  struct Case {
    // An empty string stands for the current directory; the others end in a slash because the file
    // name is appended directly.
    std::vector<std::string> places;  // folders holding both control files
    std::string prefix;               // as shown in the "Found" lines; "-" for none
  } cases[] = {
      {{""}, ""},
      {{"main/"}, "MAIN\\"},
      {{"", "main/"}, ""},
      {{"netmail/"}, "-"},
  };
  for (const auto& c : cases) {
    Scratch s;
    s.Write("QORM.CFG", Config({"LOGLEVEL 1"}));
    s.MakeDir("main");
    for (const auto& place : c.places) {
      s.Write(place + "NOFORMAT.CTL", "@FLAGS NOREPLY\r\n");
      // Two keywords here against one in NOFORMAT.CTL, so the counts in the two "Found" lines
      // cannot be mixed up unnoticed.
      s.Write(place + "REMOVE.CTL", "@TID:\r\n@VIA\r\n");
    }
    s.Write("netmail/1.MSG", Fixture("messages/noformat_flags.msg"));
    s.Write("netmail/2.MSG", Fixture("messages/removed_lines.msg"));
    RunOptions o;
    o.env["ZEPHANOR"] = "main";
    RunResult r = s.Run(o);
    EXPECT_EQ(r.exitCode, 1) << r.transcript;
    // The log follows ZEPHANOR into main/, even in the cases where the control files come from the
    // current directory.
    const std::string log = s.Read("main/zephanor.log");
    const bool found = c.prefix != "-";
    for (const std::string& line :
         {"Found {" + c.prefix + "NOFORMAT.CTL}, Keywords to Check: 1...",
          "Found {" + c.prefix + "REMOVE.CTL}, Keywords to Check: 2..."}) {
      // Checked in both directions: the line must be there when the files are found and must be
      // missing when they are not.
      EXPECT_EQ(r.transcript.find("\n" + kBullet + " " + line + "\n") != std::string::npos, found)
          << line;
      EXPECT_EQ(log.find(Stamp(line) + "\r\n") != std::string::npos, found) << line;
    }
    // Needed for the case with "-": the lines built above would then contain a prefix that is not
    // a real one, so their absence alone would prove little. Here no "Found" line of any kind may
    // appear.
    EXPECT_EQ(log.find("Found {") != std::string::npos, found);
    EXPECT_EQ(r.transcript.find("Refused by NOFORMAT.CTL") != std::string::npos, found);
    // The smiling face is how the screen shows the control byte 0x01 that starts a kludge line.
    EXPECT_EQ(r.transcript.find("\nTAGGED: \"\u263AVia 2:250/9 @20240314.092653 Tosser\"\n") !=
                  std::string::npos,
              found);
    // Shows that the keywords were really applied and not only counted: the TID kludge is gone
    // from the stored file exactly when REMOVE.CTL was found.
    EXPECT_EQ(s.Read("netmail/2.MSG").find("\x01TID") == std::string::npos, found);
  }
}

// A header row as the transcript shows it: the right-hand field at column 50.
std::string HeaderRow(const std::string& left, const std::string& right) {
  int cells = 0;
  // Counts characters, not bytes, by leaving out the UTF-8 continuation bytes (10xxxxxx). "From:
  // Günter Weiß" has 19 bytes but 17 cells, so 32 spaces follow and the right field starts at
  // column 50. The left text must not exceed 49 cells, or the padding would become a huge unsigned
  // number.
  for (unsigned char c : left) cells += (c & 0xC0) != 0x80;
  return left + std::string(static_cast<std::size_t>(49 - cells), ' ') + right;
}

// Messages written in their senders' code pages, three naming it in a CHRS
// kludge and one naming none: each block shows its header fields and kludge
// lines in the message's own character set (in UTF-8, or as ASCII stand-ins
// in the C locale), the rest in the screen's code page; the files and the log
// keep their bytes whatever the screen shows.
TEST(MessagesTest, EachMessageShowsInItsOwnCharacterSet) {
  const std::map<std::string, std::string> fixtureOf = {{"1.MSG", "chrs_cp866.msg"},
                                                        {"2.MSG", "chrs_cp850.msg"},
                                                        {"3.MSG", "chrs_cp865.msg"},
                                                        {"4.MSG", "chrs_none.msg"}};
  const std::string date = "Date: 14 Mar 24";
  const std::string time = "Time: 09:26:53";
  const std::string r = kBullet + " Result:";
  using Shown = std::map<std::string, std::vector<std::string>>;  // lines of each block
  // 4.MSG is left out because it names no character set: its lines depend on the code page of the
  // screen and are added for each case by "with".
  const Shown inUtf8 = {
      {"1.MSG",
       {HeaderRow("From: Иван Петров", date), HeaderRow("To  : Sysop", time),
        "Subj: Вопрос о нодлисте", "☺MSGID: 2:5020/9 6b1c2d3e", "☺CHRS: CP866 2", "☺PID: Почта 1.0",
        "☺REPLYADDR ivan@example.org", r + " From {ivan@example.org}, (Saved)"}},
      {"2.MSG",
       {HeaderRow("From: José Gonçalves", date), HeaderRow("To  : Ørjan Ström", time),
        "Subj: São Paulo & Ørsted", "☺CHRS: CP850 2",
        r + " {To:Ørjan Ström} No Kludges Matched, (Skipped)"}},
      {"3.MSG",
       {HeaderRow("From: Bjørn Østergård", date), "Subj: Hilsen fra Tromsø", "☺CHRS: CP865 2",
        r + " From {bjorn@example.org}, (Saved)"}},
  };
  // The bytes 0x81 and 0xE1 are "ü" and "ß" in code page 437 but "Б" and "с" in 866, which is why
  // the next list shows the same name and subject differently.
  const std::vector<std::string> none437 = {HeaderRow("From: Günter Weiß", date), "Subj: Grüße"};
  // The same bytes on a screen with code page 866 loaded.
  const std::vector<std::string> none866 = {HeaderRow("From: GБnter Weiс", date), "Subj: GrБсe"};
  const Shown inAscii = {
      {"1.MSG",
       {HeaderRow("From: Ivan Petrov", date), "Subj: Vopros o nodliste", "@PID: Pocta 1.0",
        "* Result: From {ivan@example.org}, (Saved)"}},
      {"2.MSG",
       {HeaderRow("From: Jose Goncalves", date), HeaderRow("To  : Orjan Strom", time),
        "Subj: Sao Paulo & Orsted", "* Result: {To:Orjan Strom} No Kludges Matched, (Skipped)"}},
      {"3.MSG", {HeaderRow("From: Bjorn Ostergard", date), "Subj: Hilsen fra Tromso"}},
      {"4.MSG", {HeaderRow("From: Gunter WeiB", date), "Subj: GruBe"}},
  };
  // Takes the map by value, so adding 4.MSG changes a copy and inUtf8 can serve several cases.
  const auto with = [](Shown shown, const std::vector<std::string>& none) {
    shown["4.MSG"] = none;
    return shown;
  };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    Shown shown;
    // Standard error is compared as a whole; an empty text means that the run must not print
    // anything there.
    std::string errors;
  } cases[] = {
      {"UTF-8, code page 437", {}, {}, with(inUtf8, none437), ""},
      {"C locale", {}, {{"LANG", "C"}}, inAscii, ""},
      {"--codepage=866", {"--codepage=866"}, {}, with(inUtf8, none866), ""},
      {"ZEPHANOR_CODEPAGE=866", {}, {{"ZEPHANOR_CODEPAGE", "866"}}, with(inUtf8, none866), ""},
      {"--codepage beats the variable",
       {"--codepage=437"},
       {{"ZEPHANOR_CODEPAGE", "866"}},
       with(inUtf8, none437),
       ""},
      {"a variable naming no code page is passed over",
       {},
       {{"ZEPHANOR_CODEPAGE", "1251"}},
       with(inUtf8, none437),
       "zephanor: ZEPHANOR_CODEPAGE: unknown code page '1251', using 437\n"},
  };

  // What every run leaves on disk, byte for byte: raw code page bytes.
  const std::string soh = "\x01";
  // The control byte is joined from "soh" before CHRS because a hex escape takes as many hex
  // digits as follow: in "\x01CHRS" the "C" would become part of the number.
  const std::string cp866Kludges = "\x01MSGID: 2:5020/9 6b1c2d3e\r\n" + soh +
                                   "CHRS: CP866 2\r\n\x01PID: \x8F\xAE\xE7\xE2\xA0 1.0\r\n"
                                   "\x01REPLYADDR ivan@example.org\r\n";
  // One set of expected files serves all cases, since the screen's code page and the locale must
  // not reach the disk. 2.MSG has no reply address, is skipped and so must equal its fixture.
  const std::map<std::string, std::string> files = {
      {"1.MSG", HeaderOf("chrs_cp866.msg") + "@QORMADDR ivan@example.org\r\r\n" + cp866Kludges +
                    "\x8F\xE0\xA8\xA2\xA5\xE2!\r\n"
                    "\x83\xA4\xA5 \xAD\xA0\xA9\xE2\xA8 \xAD\xAE\xA4\xAB\xA8\xE1\xE2?\r\n" +
                    kNote},
      {"2.MSG", Fixture("messages/chrs_cp850.msg")},
      {"3.MSG", HeaderOf("chrs_cp865.msg") + "@QORMADDR bjorn@example.org\r\r\n" + soh +
                    "CHRS: CP865 2\r\n\x01MSGID: 2:201/3 8d3e4f50\r\n"
                    "Reply-To: bjorn@example.org\r\nHei p\x86 deg!\r\n" +
                    kNote},
      {"4.MSG", HeaderOf("chrs_none.msg") +
                    "@QORMADDR guenter@example.org\r\r\n"
                    "\x01MSGID: 2:240/5 9e4f5061\r\n\x01REPLYADDR guenter@example.org\r\n"
                    "Hallo!\r\n" +
                    kNote},
  };
  // The To name of 2.MSG is expected as its raw code page 850 bytes, 0x9D for "Ø" and 0x94 for
  // "ö", not as the UTF-8 that the screen shows.
  const std::map<std::string, std::string> logged = {
      {"1.MSG", "Formatted: {1.MSG} {From:ivan@example.org}"},
      {"2.MSG", "{2.MSG}: {To:\x9Drjan Str\x94m} No Kludges Matched, (Skipped)"},
      {"3.MSG", "Formatted: {3.MSG} {From:bjorn@example.org}"},
      {"4.MSG", "Formatted: {4.MSG} {From:guenter@example.org}"},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (UnderWine() && c.env.count("LANG")) continue;  // Windows writes UTF-8 whatever LANG says
    Scratch s;
    s.Write("QORM.CFG", Config({"LOGLEVEL 1"}));
    for (const auto& [name, fixture] : fixtureOf) {
      s.Write("netmail/" + name, Fixture("messages/" + fixture));
    }
    RunOptions o = MainHere();
    o.args = c.args;
    // Added on top of the environment from MainHere, so ZEPHANOR still points to the scratch
    // directory.
    for (const auto& [k, v] : c.env) o.env[k] = v;
    const RunResult run = s.Run(o);
    ASSERT_EQ(run.exitCode, 1) << run.transcript << run.errors;
    EXPECT_EQ(run.errors, c.errors);

    // Only the C locale case sets LANG, so its presence decides which bullet the transcript is cut
    // at.
    const bool ascii = c.env.count("LANG") != 0;
    const Blocks blocks = SplitMessages(run.transcript, ascii ? "*" : kBullet);
    const std::map<std::string, std::string> blockOf(blocks.messages.begin(),
                                                     blocks.messages.end());
    // Makes sure that the lookups with "at" below find their block; a missing name would throw
    // instead of giving a readable failure.
    ASSERT_EQ(blockOf.size(), 4u) << run.transcript;
    for (const auto& [name, lines] : c.shown) {
      for (const std::string& line : lines) {
        // The newlines on both sides make this a match of the complete line, so extra text before
        // or after it fails.
        EXPECT_THAT(blockOf.at(name), HasSubstr("\n" + line + "\n")) << name;
      }
    }
    if (ascii) {
      // Covers the whole transcript, not only the blocks: apart from line ends, each byte must be
      // printable ASCII from 0x20 to 0x7E.
      for (unsigned char b : run.transcript) ASSERT_TRUE(b == '\n' || (b >= 0x20 && b < 0x7F));
    }

    for (const auto& [name, bytes] : files) EXPECT_EQ(s.Read("netmail/" + name), bytes) << name;
    const std::vector<std::string> log = SessionLines(s.Read("zephanor.log"));
    for (const auto& [name, line] : logged) {
      // Counted rather than compared by position, because the order of the log lines follows the
      // directory. Exactly one match also rules out a message logged twice.
      EXPECT_EQ(std::count(log.begin(), log.end(), Stamp(line)), 1) << line;
    }
  }
}

}  // namespace
}  // namespace zephanor::e2e
