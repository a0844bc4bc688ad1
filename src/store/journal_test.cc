/*
 * Checks the journal of a WriteTo commit at two levels. The format tests pin the checksum and the
 * text of a line to literal values, and take lines through writing and parsing. The finishing
 * tests fill an in-memory netmail directory and a copy directory, store a journal naming the pairs
 * in the netmail directory and call FinishJournal(). They judge it by its report and by the files
 * that are left. The files must be in place before the journal text is built, because each line
 * takes its identities and checksum from them.
 */
#include "store/journal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "memory_directory.h"

namespace zephanor::store {
namespace {

using dosfs::MemoryDirectory;
using platform::FileIdentity;

// Everything but inode and size is fixed, so two identities differ just where a test means them
// to.
FileIdentity Id(std::uint64_t inode, std::int64_t size) {
  FileIdentity id;
  id.device = 2049;
  id.inode = inode;
  id.size = size;
  id.modified = 1797948151123456789;
  id.owner = 1000;
  id.group = 100;
  id.mode = 0600;
  return id;
}

// The sums a journal written by an earlier build holds: they never change.
TEST(JournalFormatTest, TheChecksumOfATextStaysWhatItWas) {
  // Were one of these to change, a line left by the earlier build would be refused as CopyDiffers
  // although its copy is intact.
  EXPECT_EQ(Checksum(""), 0x5ab7f56e7b12884dULL);
  EXPECT_EQ(Checksum("a"), 0x8ce9325a87ca2d2eULL);
  EXPECT_EQ(Checksum("formatted message"), 0x1e2511e5badcbe22ULL);
  // Longer texts too, whole words and a rest.
  EXPECT_EQ(Checksum(std::string(32, 'z')), 0x326a0e6a56ec310eULL);
  std::string text;
  for (int i = 0; i < 15; ++i) text += "Line of a formatted message\r";
  // 15 lines of 28 bytes make 420, and the resize adds one NUL: 421 bytes are 52 whole words and a
  // rest of 5.
  text.resize(421);
  EXPECT_EQ(Checksum(text), 0x4d8610c6aae502beULL);
}

// Any change within one 8-byte word, and a byte more or less, changes it.
TEST(JournalFormatTest, TheChecksumSeesEveryChangeWithinAWord) {
  std::string text;
  // 37 bytes are four whole words and a rest of 5, so the flipped bits below fall in both.
  for (int i = 0; i < 37; ++i) text += static_cast<char>('A' + i % 26);
  const std::uint64_t sum = Checksum(text);
  for (std::size_t at = 0; at < text.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string changed = text;
      changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
      EXPECT_NE(Checksum(changed), sum) << at << " " << bit;
    }
  }
  std::string word = text;
  // Replaces the second word whole. The length is passed because the NUL in the literal would
  // otherwise end it after one byte.
  word.replace(8, 8, "\xFF\x00\x7F\x80\x01\xFE\x55\xAA", 8);
  EXPECT_NE(Checksum(word), sum);
  // A sum that filled the last word with zeros and left out the length would miss this added NUL;
  // the two runs of zeros below test the length in the same way.
  EXPECT_NE(Checksum(text + '\0'), sum);
  EXPECT_NE(Checksum(text.substr(0, 36)), sum);
  EXPECT_NE(Checksum(std::string(8, '\0')), Checksum(std::string(16, '\0')));
}

// The line as it stands in a journal a killed run leaves for the next one.
TEST(JournalFormatTest, ALineIsWrittenInItsFixedForm) {
  // In the text the octal mode 0600 becomes decimal 384, and 0xabc is filled up with zeros to 16
  // hex digits.
  JournalLine line{"2.msg", Id(12, 300), {2049, 7}, "/var/out", "15.msg", Id(99, 342), 0xabc};
  std::string text;
  AppendJournalLine(text, line);
  EXPECT_EQ(text,
            "2.msg\t2049 12 300 1797948151123456789 1000 100 384\t2049 7\t/var/out\t15.msg\t"
            "2049 99 342 1797948151123456789 1000 100 384\t0000000000000abc\n");
}

// The names hold what could break the format: tabs, line ends and "%". A name that really contains
// "%41" must come back so and not as "A", which works only if the "%" is itself escaped.
TEST(JournalFormatTest, EveryLineReadsBackAsWritten) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  const JournalLine lines[] = {
      {"1.msg", Id(1, 0), {0, 0}, "", "1.msg", Id(2, 0), 0},
      {"a%41\t\r\x7F.msg", Id(3, 5), {kMax, kMax}, "/o%41t\n", "%%.msg", Id(4, 9), kMax},
      {"\xC3\xA9t\xC3\xA9.msg",
       Id(kMax, std::numeric_limits<std::int64_t>::max()),
       {1, 2},
       "C:\\OUT",
       "x.msg",
       Id(5, -1),
       1},
  };
  for (const JournalLine& line : lines) {
    std::string text;
    AppendJournalLine(text, line);
    ASSERT_EQ(text.back(), '\n');
    text.pop_back();
    // A raw line end, such as the one in the directory "/o%41t\n", would split the line in two for
    // the reader of a journal.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_EQ(ParseJournalLine(text), line) << text;
  }
}

// A whole journal holds its lines as each is written alone, also where the
// copy's directory changes from one line to the next.
TEST(JournalFormatTest, AJournalsTextIsItsHeaderAndItsLines) {
  const JournalLine lines[] = {
      {"1.msg", Id(1, 10), {2049, 7}, "/out", "5.msg", Id(2, 12), 1},
      {"2.msg", Id(3, 10), {2049, 7}, "/out", "6.msg", Id(4, 12), 2},
      {"3.msg", Id(5, 10), {2049, 8}, "/out", "7.msg", Id(6, 12), 3},
      {"4.msg", Id(7, 10), {2049, 8}, "/o%t", "8.msg", Id(8, 12), 4},
  };
  // Room for 2 lines but 4 are added: the number is no limit. The third line changes only the
  // directory's numbers and the fourth only its path, so either change alone must renew the fields
  // kept from the line before.
  JournalText journal(2);
  std::string expected = std::string(kJournalHeader) + "\n";
  for (const JournalLine& line : lines) {
    journal.Add(line);
    AppendJournalLine(expected, line);
  }
  EXPECT_EQ(journal.Text(), expected);
}

TEST(JournalFormatTest, ATextThatIsNotALineIsRefused) {
  std::string good;
  AppendJournalLine(good, {"2.msg", Id(12, 300), {2049, 7}, "/out", "15.msg", Id(99, 342), 1});
  good.pop_back();
  // Each case below is this line with one change, so its refusal proves something only if the line
  // itself parses.
  ASSERT_TRUE(ParseJournalLine(good));
  // Changes the first place where `from` occurs. It must occur: replace() throws when find() gives
  // npos.
  const auto replaced = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"a field missing", good.substr(0, good.rfind('\t'))},
      {"a field more", good + "\t0"},
      {"an escape cut short", replaced("2.msg", "2.ms%4")},
      {"an escape not in hex", replaced("2.msg", "%G1.msg")},
      {"a number missing", replaced("2049 7", "2049")},
      {"a number more", replaced("2049 7", "2049 7 8")},
      {"a sign", replaced("2049 7", "2049 +7")},
      {"a negative inode", replaced("2049 12 300", "2049 -12 300")},
      {"two blanks", replaced("2049 7", "2049  7")},
      {"a trailing blank", replaced("\t2049 7\t", "\t2049 7 \t")},
      {"a letter in a number", replaced("2049 7", "2049 7x")},
      {"a checksum cut short", good.substr(0, good.size() - 1)},
      {"a checksum too long", good + "0"},
      {"a checksum not in hex", replaced("0000000000000001", "000000000000000g")},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(ParseJournalLine(c.text)) << c.what << ": " << c.text;
  }
}

// --- Finishing a journal -------------------------------------------------------

// Netmail messages 1.msg to n.msg, each with its copy in place in OUT, and
// the journal line that names them.
class FinishTest : public ::testing::Test {
 protected:
  // Adds to `lines` without clearing them. Copies are numbered from 101, so 1.msg goes with
  // 101.msg and the names do not collide when `to` is `net` itself.
  void Copied(int n, MemoryDirectory& to) {
    for (int i = 1; i <= n; ++i) {
      const std::string name = std::to_string(i) + ".msg";
      net.PutFile(name, "message " + std::to_string(i));
      const std::string copy = std::to_string(100 + i) + ".msg";
      to.PutFile(copy, "formatted " + std::to_string(i));
      lines.push_back({name, *net.Identity(name), *to.Itself(), to.Where(), copy,
                       *to.Identity(copy), Checksum(*to.FileBytes(copy))});
    }
  }
  // Built from `lines` as they are at the call, so a test that alters a line must do so first.
  std::string Journal() const {
    std::string text = std::string(kJournalHeader) + "\n";
    for (const JournalLine& line : lines) AppendJournalLine(text, line);
    return text;
  }
  std::size_t Messages() { return net.List("*.MSG").size(); }

  MemoryDirectory net{"/net"};
  MemoryDirectory out{"/out"};
  std::vector<JournalLine> lines;
};

// A line counts only with its line end. Without the last byte the second line is passed over in
// silence, giving 1 finished and 0 refused, whereas a complete but malformed line is reported and
// the whole ones around it are still finished.
TEST_F(FinishTest, OnlyCompleteLinesOfAKnownJournalCount) {
  // Gives the offset of the second message's line; the line end in the search keeps it to a name
  // that begins a line.
  const auto secondLine = [](const std::string& whole) { return whole.find("\n2.msg") + 1; };
  const struct {
    const char* what;
    std::function<std::string(const std::string&)> text;
    std::size_t finished;
    std::size_t refused;
    std::optional<Distrust> journal;
  } cases[] = {
      {"cut in its first line", [](const std::string& w) { return w.substr(0, 10); }, 0, 0,
       std::nullopt},
      {"cut in its last line", [](const std::string& w) { return w.substr(0, w.size() - 1); }, 1, 0,
       std::nullopt},
      {"a damaged line among whole ones",
       [&](const std::string& w) {
         return w.substr(0, secondLine(w)) + "2.msg\tx\n" + w.substr(secondLine(w));
       },
       2, 1, std::nullopt},
      {"of another format",
       [](const std::string& w) { return "zephanor journal 1\n" + w.substr(w.find('\n') + 1); }, 0,
       0, Distrust::UnknownFormat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    net = MemoryDirectory("/net");
    out = MemoryDirectory("/out");
    // The fixture lives through the loop, so lines of the case before would otherwise be in this
    // journal too.
    lines.clear();
    Copied(2, out);
    net.PutFile(std::string(kJournalName), c.text(Journal()));
    const JournalReport report = FinishJournal(net, &out);
    EXPECT_EQ(report.finished.size(), c.finished);
    EXPECT_EQ(report.refused.size(), c.refused);
    EXPECT_EQ(report.journal, c.journal);
    EXPECT_EQ(Messages(), 2 - c.finished);
    // The journal is gone in each case, believed or not, so the next start does not meet it again.
    EXPECT_FALSE(net.FileBytes(std::string(kJournalName)));
  }
}

TEST_F(FinishTest, ALineOfAJournalOfTheRunsOwnIsStillHeldToWhatItNames) {
  const struct {
    const char* what;
    std::function<void(JournalLine&)> change;
  } cases[] = {
      {"not a message", [](JournalLine& l) { l.incoming = "QORM.CFG"; }},
      {"not a name", [](JournalLine& l) { l.copy = "../1.msg"; }},
      {"the copy is the message itself",
       [this](JournalLine& l) {
         l.copy = l.incoming;
         l.copyId = l.incomingId;
         // Identity and checksum now both fit, so only the equal names are left to refuse the
         // line. Believing it would delete the message with no copy remaining.
         l.checksum = Checksum(*net.FileBytes(l.incoming));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    net = MemoryDirectory("/net");
    lines.clear();
    Copied(1, net);  // WriteTo is the netmail directory
    net.PutFile("QORM.CFG", "config");
    c.change(lines[0]);
    net.PutFile(std::string(kJournalName), Journal());
    const JournalReport report = FinishJournal(net, &net);
    EXPECT_TRUE(report.finished.empty());
    ASSERT_EQ(report.refused.size(), 1u);
    EXPECT_EQ(report.refused[0].why, Distrust::Damaged);
    EXPECT_TRUE(net.FileBytes("1.msg"));
    EXPECT_TRUE(net.FileBytes("QORM.CFG"));
  }
}

// A journal of thousands of lines it does not believe is told in a few.
TEST_F(FinishTest, RefusalsBeyondTheFirstFewAreOnlyCounted) {
  // Without a WriteTo directory each of the 15 lines is refused: 10 are listed and 5 counted.
  Copied(JournalReport::kRefusalsListed + 5, out);
  net.PutFile(std::string(kJournalName), Journal());
  const JournalReport report = FinishJournal(net, nullptr);
  EXPECT_EQ(report.refused.size(), JournalReport::kRefusalsListed);
  EXPECT_EQ(report.moreRefused, 5u);
  EXPECT_EQ(report.refused[0].incoming, "1.msg");
  EXPECT_EQ(Messages(), JournalReport::kRefusalsListed + 5);
}

// The same lines would finish both messages in a journal of the run's own. Here none is even
// refused singly: the report names the journal as a whole, and the journal is still removed.
TEST_F(FinishTest, AJournalOfAnotherUserIsNotBelievedAtAll) {
  Copied(2, out);
  net.PutFile(std::string(kJournalName), Journal());
  net.SetForeign(std::string(kJournalName));
  const JournalReport report = FinishJournal(net, &out);
  EXPECT_EQ(report.journal, Distrust::NotOwn);
  EXPECT_TRUE(report.finished.empty());
  EXPECT_TRUE(report.refused.empty());
  EXPECT_EQ(Messages(), 2u);
  EXPECT_FALSE(net.FileBytes(std::string(kJournalName)));
}

}  // namespace
}  // namespace zephanor::store
