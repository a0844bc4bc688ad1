// What a hostile sender or a racing tosser may try on the records the
// program keeps: control bytes that would forge log entries, standard-error
// lines or the gateway's address line; a 0x1A byte inside a text; a message
// still being written; a configuration of any size; a log a killed run cut.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace zephanor::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string Header(std::string_view to) {
  std::string h(190, '\0');
  h.replace(0, 8, "John Doe");
  h.replace(36, to.size(), to);
  h.replace(72, 5, "Hello");
  h.replace(144, 19, "22 Dec 26  14:00:00");
  return h;
}

std::string Message(std::string_view text, std::string_view to = "Sysop") {
  return Header(to) + std::string(text) + std::string(1, '\0');
}

std::vector<std::string> Config(const std::vector<std::string>& extra = {}) {
  std::vector<std::string> cfg = {"OUTBOUND NETMAIL", "CHECKFOR REPLY-TO:", "ORIGIN 2:250/1",
                                  "LOGLEVEL 1", "LOGFILEPATH ."};
  cfg.insert(cfg.end(), extra.begin(), extra.end());
  return cfg;
}

RunOptions Here(std::vector<std::string> args = {}) {
  RunOptions o;
  o.args = std::move(args);
  o.env["ZEPHANOR"] = ".";
  return o;
}

// The entry a forger wants in the log, as a real run would write it.
constexpr const char* kForged = "12:34:56  Formatted: {99.msg}";

bool HasControlByte(std::string_view text) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return true;
  }
  return false;
}

// Hostile header fields, kludge lines, settings, arguments and environment:
// no log entry and no standard-error line carries a control byte or starts
// with the forged entry; the address line ends at the first control byte.
TEST(ForgeryTest, ControlBytesNeverForgeALogEntryAStandardErrorLineOrAnAddressLine) {
  const std::string cutAt = std::string("a@b.example");
  struct Case {
    const char* name;
    std::string message;             // netmail/1.msg
    std::vector<std::string> extra;  // configuration lines
    RunOptions options;
    std::string address;  // the address line's address; "" when not formatted
    std::string logged;   // a log text in caret notation
    bool stderrLine;      // the run ends with a line on standard error
  } cases[] = {
      {"CR LF in the To name",
       Message("\x01MSGID: 1:2/3 4\rHello\r", std::string("x\r\n") + kForged),
       {},
       Here(),
       "",
       "{To:x^M^J12:34:56  Formatted: {99.msg}} No Kludges Matched",
       false},
      {"ESC and DEL in the To name",
       Message("Hello\r", std::string("Sys\x1B[8m\x7Fop\x1B[0m")),
       {},
       Here(),
       "",
       "{To:Sys^[[8m^?op^[[0m}",
       false},
      {"LF and Bcc in a reply address",
       Message("\x01REPLYADDR " + cutAt + "\nBcc: victim@evil.example\r"),
       {},
       Here(),
       cutAt,
       "{From:" + cutAt + "}",
       false},
      {"LF in a marker line",
       Message("\x01MSGID: 1:2/3 4\rREPLY-TO: " + cutAt + " \n" + kForged + "\r"),
       {},
       Here(),
       cutAt,
       "{From:" + cutAt + "}",
       false},
      {"BS hiding the address",
       Message("\x01REPLYADDR " + cutAt + "\x08\x08\x08\x08x@evil.example\r"),
       {},
       Here(),
       cutAt,
       "{From:" + cutAt + "}",
       false},
      {"nothing before the first control byte",
       Message("\x01REPLYADDR \x1B[8mx@evil.example\r"),
       {},
       Here(),
       "",
       "{To:Sysop} \"\", Invalid Address, (Skipped)",
       false},
      {"ESC and BEL in a setting",
       Message("\x01REPLYADDR " + cutAt + "\r"),
       {"ORIGIN 2:250/1\x1B]0;x\x07"},
       Here(),
       cutAt,
       "Primary Fidonet Address : 2:250/1^[]0;X^G",
       false},
      {"a newline in the ZEPHANOR variable",
       Message("Hello\r"),
       {},
       [] {
         RunOptions o = Here();
         o.env["ZEPHANOR"] = std::string("NOSUCH\n") + kForged;
         return o;
       }(),
       "",
       "ZEPHANOR Main Directory: {NOSUCH^J12:34:56  FORMATTED: {99.MSG}}",
       true},
      {"ESC in an argument",
       Message("Hello\r"),
       {},
       Here({"/N=NO\x1B[2JSUCH"}),
       "",
       "Command Line: \"/N=NO^[[2JSUCH\"",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    s.Write("QORM.CFG", CfgText(Config(c.extra)));
    s.Write("netmail/1.msg", c.message);
    const RunResult r = s.Run(c.options);

    const std::string log = s.Read("zephanor.log");
    EXPECT_THAT(log, HasSubstr(c.logged)) << log;
    for (const std::string& entry : Lines(log)) {
      EXPECT_FALSE(HasControlByte(entry)) << entry;
      EXPECT_NE(entry.rfind("12:34:56", 0), 0u) << entry;
    }
    EXPECT_EQ(log.find('\n'), log.find("\r\n") + 1) << "every line ends with CR LF";

    if (c.stderrLine) {
      ASSERT_FALSE(r.errors.empty());
      EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << r.errors;
      EXPECT_FALSE(HasControlByte(r.errors.substr(0, r.errors.size() - 1))) << r.errors;
      EXPECT_EQ(r.errors.rfind("zephanor: ", 0), 0u) << r.errors;
    } else {
      EXPECT_EQ(r.errors, "");
    }

    const std::string out = s.Read("netmail/1.msg");
    if (c.address.empty()) {
      EXPECT_EQ(out, c.message);
    } else {
      EXPECT_EQ(out.substr(190, out.find("\r\r\n") - 190), "@QORMADDR " + c.address);
    }
  }
}

// 0x1A ends a text only with nothing but 0x1A and NUL behind it.
TEST(ForgeryTest, A0x1AInsideATextIsKeptAndOneAtTheEndIsNot) {
  Scratch s;
  s.Write("QORM.CFG", CfgText(Config()));
  const std::string kludge = "\x01REPLYADDR a@b.example\r";
  s.Write("netmail/1.msg", Header("Sysop") + kludge + "arrow \x1A here\r\x1A" +
                               "begin 644 x.bin\r" + std::string("\0\x1A\x1A", 3));
  const RunResult r = s.Run(Here());
  EXPECT_EQ(r.exitCode, 1) << r.transcript;
  const std::string out = s.Read("netmail/1.msg");
  const std::string text = out.substr(out.find("\r\r\n") + 3);
  EXPECT_EQ(text.substr(0, text.find("\x01NOTE: ")),
            "\x01REPLYADDR a@b.example\r\narrow \x1A here\r\n\x1A"
            "begin 644 x.bin\r\n");
}

// A tosser writes a message in several writes without a lock: a message
// without its NUL that changed in the last seconds waits; once whole it is
// formatted at once. The file times stand in for the moments of writing.
TEST(ForgeryTest, AMessageWrittenInTwoPartsIsLeftAndThenFormattedWhole) {
  Scratch s;
  s.Write("QORM.CFG", CfgText(Config()));
  const std::string first = Header("Sysop") + "\x01MSGID: 1:2/3 4\rREPLY-TO: a@b.example\rFirs";
  const std::string whole = first + "t part, second part\r" + std::string(1, '\0');
  s.Write("netmail/1.msg", first);
  s.SetModified("netmail/1.msg", 1);
  // An old message cut short is no longer being written: formatted as it is.
  s.Write("netmail/2.msg", first);
  s.SetModified("netmail/2.msg", 60);

  RunResult r = s.Run(Here());
  EXPECT_EQ(r.exitCode, 1) << r.transcript;
  EXPECT_THAT(r.transcript, HasSubstr("Opening Netmail: {1.msg} (20 Lines to Check)... Still being"));
  EXPECT_THAT(s.Read("zephanor.log"),
              HasSubstr("14:02:31  {1.msg} still being written, left for next run\r\n"));
  EXPECT_THAT(s.Read("zephanor.log"), Not(HasSubstr("{2.msg} still being written")));
  EXPECT_EQ(s.Read("netmail/1.msg"), first);
  EXPECT_THAT(s.Read("netmail/2.msg"), HasSubstr("@QORMADDR a@b.example\r\r\n"));

  // The rest arrives; the next run, a moment later, formats the whole text.
  s.Write("netmail/1.msg", whole);
  s.SetModified("netmail/1.msg", 0);
  r = s.Run(Here());
  EXPECT_EQ(r.exitCode, 1) << r.transcript;
  const std::string out = s.Read("netmail/1.msg");
  EXPECT_THAT(out, HasSubstr("\r\nFirst part, second part\r\n\x01NOTE: "));
  EXPECT_THAT(s.Read("zephanor.log"), HasSubstr("14:02:31  Formatted: {1.msg} {From:a@b.example}"));
}

// The configuration is kept to the lines that count however long the file:
// a file of two million lines is refused with its count, as one of 501 is.
TEST(ForgeryTest, AHugeConfigurationIsRefusedWithItsCountInLittleMemory) {
  Scratch s(Scratch::MemoryBase());
  s.MakeDir("netmail");
  {
    std::ofstream cfg(s.File("QORM.CFG"), std::ios::binary);
    for (const std::string& line : Config()) cfg << line << "\r\n";
    std::string block;
    while (block.size() < (1 << 20)) block += ";" + std::string(62, '-') + "\n";
    for (int i = 0; i < 128; ++i) cfg << block;
  }
  const RunResult r = s.Run(Here());
  EXPECT_EQ(r.exitCode, 2) << r.transcript;
  const std::string count = std::to_string(5 + 128 * (1 << 20) / 64);
  EXPECT_THAT(s.Read("zephanor.log"),
              HasSubstr("Config file too long: " + count + " lines, at most 500 allowed!"));
  EXPECT_THAT(r.errors, HasSubstr(": " + count + " lines, at most 500 allowed\n"));
  // Far below the file's 128 MB (a sanitizer build needs more for itself).
  EXPECT_LT(r.peakRssKb, 64 * 1024);
}

// A killed run left the log cut in the middle of an entry: the next run's
// entries start on lines of their own.
TEST(ForgeryTest, ALogCutMidEntryGetsItsLineEndBeforeTheNextRun) {
  Scratch s;
  s.Write("QORM.CFG", CfgText(Config()));
  s.Write("netmail/1.msg", Message("Hello\r"));
  const std::string cut = "12:00:00  Total messages to process: 1\r\n12:00:01  Formatted: {7";
  s.Write("zephanor.log", cut);
  const RunResult r = s.Run(Here());
  EXPECT_EQ(r.exitCode, 0) << r.transcript;
  const std::vector<std::string> lines = Lines(s.Read("zephanor.log"));
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(lines[1], "12:00:01  Formatted: {7");
  EXPECT_EQ(lines[2], std::string(10, ' ') + std::string(66, '='));
}

}  // namespace
}  // namespace zephanor::e2e
