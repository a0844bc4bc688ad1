/*
 * Checks how the bytes of a stored message become the entries of a MessageRecord, and how those
 * entries are written out again. A MessageReader fills the record in a fixed order: Load or Open
 * takes the bytes, ReadScanWindow reads the first entries up to a limit, and ReadRest goes on from
 * there. Entry 0 is the raw header and the text lines start at 1, with WriteLast the index of the
 * last one to write. The expected notes and ages rest on a fixed or stepped clock, so the results
 * don't depend on when the tests run.
 */
#include "message/stored_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/dos_error.h"
#include "message/message_record.h"
#include "message/test_message.h"
#include "test_support.h"

namespace zephanor::message {
namespace {

using testing::Header;

// Copies of the entries from first up to end.
std::vector<std::string> Entries(const MessageLines& lines, std::size_t first, std::size_t end) {
  std::vector<std::string> texts;
  for (std::size_t i = first; i < end; ++i) texts.emplace_back(lines[i]);
  return texts;
}

// Loads a message, reads the window and the rest, and gives entries 1..WriteLast.
std::vector<std::string> ReadAll(const std::string& text, int linesToCheck = 20) {
  // The record lives only as long as this call, so the caller gets strings of its own rather than
  // anything that refers to the record.
  MessageRecord msg;
  MessageReader reader(msg);
  reader.Load(Header() + text);
  reader.ReadScanWindow(linesToCheck);
  reader.ReadRest();
  // WriteLast is an index, not a count. It is held to the last entry present, so that a wrong
  // value shows as a failed comparison and not as a read past the end.
  const int last = std::min(msg.WriteLast, static_cast<int>(msg.MsgLines.size()) - 1);
  return Entries(msg.MsgLines, 1, static_cast<std::size_t>(last) + 1);
}

// Gives the DOS code of the error that Load or ReadScanWindow throws, or 0 when both succeed. The
// caller owns the record, so it can look at what a failed read left there.
int ReadErrorCode(MessageRecord& msg, const std::string& bytes) {
  MessageReader reader(msg);
  try {
    reader.Load(bytes);
    reader.ReadScanWindow(20);
  } catch (const core::DosError& e) {
    return e.code();
  }
  return 0;
}

// A CR ends a line and takes an LF right after it along. In the empty-line case, "a", CR, CR, CR
// LF, "b", CR holds two empty lines between the letters, and both are dropped; an empty line right
// after the header stays as entry 1.
TEST(StoredMessageTest, LineSplitting) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* name;
    // Text with a NUL in it needs its length given, since a plain literal would stop at the first
    // NUL: "Hi", CR, "there", CR, NUL is 2 + 1 + 5 + 1 + 1 = 10 bytes. Literals are broken between
    // 0x1A and a following c, because c is a hex digit and would join the escape.
    std::string text;
    Lines want;
  } cases[] = {
      {"standard CR and NUL", std::string("Hi\rthere\r\0", 10), {"Hi", "there"}},
      {"CR LF reads like CR", std::string("Hi\r\nthere\r\n\0", 12), {"Hi", "there"}},
      {"lone LF stays in the line", std::string("a\nb\rc\r\0", 7), {"a\nb", "c"}},
      {"empty lines dropped", std::string("a\r\r\r\nb\r\0", 8), {"a", "b"}},
      {"first line kept when empty", std::string("\ra\r\0", 4), {"", "a"}},
      {"NUL and soft CR inside a line",
       std::string("a\0b\x8D\rc\r\0", 8),
       {std::string("a\0b\x8D", 4), "c"}},
      {"last line without CR", "Hello\rWorld", {"Hello", "World"}},
      {"last line without CR, then NUL", std::string("Hello\rWorld\0junk", 16), {"Hello", "World"}},
      {"last line CR at end of file", "Hello\rWorld\r", {"Hello", "World"}},
      // 0x1A ends the text only where nothing but 0x1A and NUL follow it.
      {"0x1A inside a line is a byte of it",
       "a\rb\x1A"
       "c\rd\r",
       {"a",
        "b\x1A"
        "c",
        "d"}},
      {"0x1A starting a line", std::string("a\r\x1A\x18\rb\r\0", 8), {"a", "\x1A\x18", "b"}},
      {"0x1A at the end", "a\rb\r\x1A", {"a", "b"}},
      {"0x1A ends a last line without CR", std::string("a\rb\x1A\0\x1A", 6), {"a", "b"}},
      {"0x1A after the NUL", std::string("a\rb\r\0\x1A\x1A", 7), {"a", "b"}},
      {"0x1A and text after the NUL",
       std::string("a\rb\r\0\x1A"
                   "c",
                   7),
       {"a", "b"}},
      {"0x1A before CR at the end", std::string("a\rb\x1A\r\0", 6), {"a", "b\x1A"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAll(c.text), c.want) << c.name;
}

TEST(StoredMessageTest, ScanWindowStopsBeforeLinesToCheck) {
  MessageRecord msg;
  MessageReader reader(msg);
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line" + std::to_string(i) + "\r";
  reader.Load(Header() + text + std::string(1, '\0'));
  reader.ReadScanWindow(20);
  // The header counts as entry 0, so a window of 20 holds entries 0 to 19 and ends with line19,
  // not line20.
  EXPECT_EQ(msg.ScanCount, 20);
  EXPECT_EQ(msg.MsgLines[19], "line19");
  reader.ReadRest();
  // ReadRest takes up at entry 20 and keeps the numbering: 30 lines behind the header make 30 the
  // last index, in 31 entries.
  EXPECT_EQ(msg.WriteLast, 30);
  EXPECT_EQ(msg.MsgLines[30], "line30");

  // A window that reaches the last line reads the message whole: the rest
  // has nothing more to take.
  MessageRecord small;
  MessageReader smallReader(small);
  smallReader.Load(testing::Message("a\rb\r"));
  smallReader.ReadScanWindow(20);
  // Header, "a" and "b": the count is what was read, not the limit of 20.
  EXPECT_EQ(small.ScanCount, 3);
  smallReader.ReadRest();
  EXPECT_EQ(Entries(small.MsgLines, 1, small.MsgLines.size()),
            (std::vector<std::string>{"a", "b"}));
  // With an empty note nothing follows the last line. The header is cut off here so that only the
  // written text is compared.
  EXPECT_EQ(FormattedBytes(small.MsgLines, small.WriteLast, "x@y", "").substr(kHeaderSize),
            std::string(kQormAddrKludge) + "x@y\r\r\na\r\nb\r\n");
}

TEST(StoredMessageTest, EveryLineIsKeptHoweverMany) {
  std::string text;
  for (int i = 1; i <= 9000; ++i) text.append("l").append(std::to_string(i)).append("\r");
  const auto lines = ReadAll(text + std::string(1, '\0'));
  // Must stop the test on a mismatch, as the indexing and back() below would be undefined on a
  // shorter list.
  ASSERT_EQ(lines.size(), 9000u);
  // ReadAll leaves the header out, so index 0 is l1 and index 8002 is l8003.
  EXPECT_EQ(lines[8002], "l8003");
  EXPECT_EQ(lines.back(), "l9000");
}

TEST(StoredMessageTest, HeaderBinaryBytesCarriedThrough) {
  MessageRecord msg;
  MessageReader reader(msg);
  std::string header = Header();
  // CR, LF and 0x1A have a meaning in the text but are plain number bytes here. If the header were
  // split like text, entry 0 would end early and the first line would not be "Text".
  header[166] = '\x0D';  // destNode 13
  header[168] = '\x0A';
  header[176] = '\x1A';  // net 26
  reader.Load(header + "Text\r" + std::string(1, '\0'));
  reader.ReadScanWindow(20);
  EXPECT_EQ(msg.MsgLines[0], header);
  EXPECT_EQ(msg.MsgLines[1], "Text");
}

TEST(StoredMessageTest, ReadErrors) {
  MessageRecord msg;
  // One byte short of the 190-byte header.
  EXPECT_EQ(ReadErrorCode(msg, Header().substr(0, 189)), 62);
  EXPECT_EQ(msg.MsgTo(), "") << "a short file leaves no To name";
  // A complete header is not enough, and neither is one line of text: with nothing but CR, 0x1A or
  // NUL behind it, the read still fails with 62.
  const std::string nothingAfterFirstLine[] = {Header(), Header() + "Hello", Header() + "Hello\r",
                                               Header() + "Hello\r\x1A" + std::string(1, '\0'),
                                               Header() + "\x1A"};
  for (const auto& bytes : nothingAfterFirstLine) {
    // A new record for each case, so nothing left by the one before can affect the result.
    MessageRecord fresh;
    // Names the failing case by its text alone. Each entry has at least 190 bytes, and substr at
    // exactly the end gives an empty string instead of throwing.
    EXPECT_EQ(ReadErrorCode(fresh, bytes), 62) << bytes.substr(190);
  }
}

TEST(StoredMessageTest, StillInWritingWithoutItsNulAndChangedJustNow) {
  constexpr std::int64_t kSecond = 1000000000;
  constexpr std::int64_t kNow = testing::FixedClock::kWallTime;
  const std::string whole = testing::Message("a\rb\r");
  struct Case {
    const char* name;
    std::string bytes;
    // Negative values lie ahead of the clock: -2 is still taken for a file being written, -3600 is
    // not. On the other side, 4 seconds counts as just now and 6 no longer does.
    std::int64_t changedBefore;  // seconds before now
    bool inWriting;
  } cases[] = {
      {"cut in the text", Header() + "a\rb", 1, true},
      {"cut in the header", Header().substr(0, 100), 1, true},
      {"nothing of the text yet", Header(), 0, true},
      {"a clock a little ahead", Header() + "a\rb\r", -2, true},
      {"whole", whole, 0, false},
      {"whole with padding", whole + "\x1A\x1A", 0, false},
      {"cut, but not changed for a while", Header() + "a\rb", 6, false},
      {"cut, changed far ahead of the clock", Header() + "a\rb", -3600, false},
      {"cut behind a 0x1A", Header() + "a\rb\r\x1A", 4, true},
  };
  for (const Case& c : cases) {
    dosfs::MessageFile file;
    file.bytes = c.bytes;
    // Modification times are in nanoseconds, so a case of 6 puts the change 6,000,000,000 before
    // now.
    file.identity.modified = kNow - c.changedBefore * kSecond;
    EXPECT_EQ(StillInWriting(file, kNow), c.inWriting) << c.name;
  }
}

TEST(StoredMessageTest, FormattedBytes) {
  const std::string header = Header();
  // The empty entries 1 and 3 must not appear in the output, yet they count for WriteLast: 4
  // reaches "Body", while 2 stops after the MSGID line.
  const MessageLines lines{header, "", "\x01MSGID: 1:2/3 abc", "", "Body"};
  const std::string note = NoteLine("2:250/1", "03-04-2024", "05:06:07");
  EXPECT_EQ(note, "\x01NOTE: ZEPHANOR [V4.00] via 2:250/1, 03-04-2024 at 05:06:07 LOC\r\n");
  // The address line ends in CR CR LF, the other lines in CR LF, and no NUL follows the note.
  EXPECT_EQ(FormattedBytes(lines, 4, "a@b.example", note),
            header + "@QORMADDR a@b.example\r\r\n\x01MSGID: 1:2/3 abc\r\nBody\r\n" + note);
  // Entries past WriteLast are not written.
  EXPECT_EQ(FormattedBytes(lines, 2, "x@y", note),
            header + "@QORMADDR x@y\r\r\n\x01MSGID: 1:2/3 abc\r\n" + note);
  // Written over a longer message formatted before, nothing of it is left.
  EXPECT_EQ(FormattedBytes(lines, 2, "x@y", note, std::string(5000, 'x')),
            header + "@QORMADDR x@y\r\r\n\x01MSGID: 1:2/3 abc\r\n" + note);
}

// The note line follows the clock's second and the origin, and is made no
// more often.
TEST(StoredMessageTest, NoteStampFollowsTheSecond) {
  // Moves the wall time and the time text separately, so a test can tell whether the note was made
  // again or kept.
  struct SteppedClock : testing::FixedClock {
    std::int64_t wall = kWallTime;
    std::string time = "05:06:07";
    std::int64_t WallTime() const override { return wall; }
    std::string TimeText() const override { return time; }
  } clock;
  constexpr std::int64_t kSecond = 1000000000;
  NoteStamp note;
  EXPECT_EQ(note.Line("2:250/1", clock), NoteLine("2:250/1", "03-04-2024", "05:06:07"));
  clock.time = "05:06:08";  // texts read within the same second are not read again
  // The start is a whole second, so this is its last nanosecond; one more, below, begins the next
  // second and brings in the new text.
  clock.wall += kSecond - 1;
  EXPECT_EQ(note.Line("2:250/1", clock), NoteLine("2:250/1", "03-04-2024", "05:06:07"));
  clock.wall += 1;
  EXPECT_EQ(note.Line("2:250/1", clock), NoteLine("2:250/1", "03-04-2024", "05:06:08"));
  // The second is unchanged here, so the new origin alone must be enough to make the line again.
  EXPECT_EQ(note.Line("1:2/3", clock), NoteLine("1:2/3", "03-04-2024", "05:06:08"));
  // Before 1970 a second is counted down, not toward zero.
  clock.wall = -kSecond / 2;
  clock.time = "23:59:59";
  EXPECT_EQ(note.Line("1:2/3", clock), NoteLine("1:2/3", "03-04-2024", "23:59:59"));
  // Half a second before and half a second after 1970 would both divide to second 0 if rounded
  // toward zero, and the note would keep 23:59:59. Counted down they are seconds -1 and 0, so the
  // text changes.
  clock.wall = kSecond / 2;
  clock.time = "00:00:00";
  EXPECT_EQ(note.Line("1:2/3", clock), NoteLine("1:2/3", "03-04-2024", "00:00:00"));
}

TEST(StoredMessageTest, OpenedFromItsDirectoryAndFormattedWhole) {
  zephanor::testing::ScratchDir dir;
  dir.Write("5.msg", testing::Message("\x01REPLYADDR a@b\rHi\r"));
  const auto netmail = dosfs::OpenDirectory("");
  MessageRecord msg;
  MessageReader reader(msg);
  // The file was written as "5.msg": the name is found without regard to case, and Open returns
  // the identity of the file it read.
  EXPECT_EQ(reader.Open(*netmail, "5.MSG", testing::FixedClock::kWallTime),
            netmail->Identity("5.msg"));
  // The text ends with its NUL, so the file counts as finished.
  EXPECT_FALSE(reader.InWriting());
  reader.ReadScanWindow(20);
  reader.ReadRest();
  NoteStamp note;
  EXPECT_EQ(FormattedMessage(msg, "a@b", note.Line("2:250/1", testing::FixedClock())),
            Header() +
                "@QORMADDR a@b\r\r\n\x01REPLYADDR a@b\r\nHi\r\n\x01NOTE: ZEPHANOR [V4.00] via "
                "2:250/1, 03-04-2024 at 05:06:07 LOC\r\n");
}

}  // namespace
}  // namespace zephanor::message
