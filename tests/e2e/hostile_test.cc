// Hostile and odd input: control bytes and escape sequences in messages,
// huge lines, truncated files, things that only look like messages, files
// that vanish, odd names, too many messages and a full WriteTo directory.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <thread>

#include "e2e_support.h"

namespace zephanor::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

std::string Header(std::string_view from, std::string_view to, std::string_view subject) {
  std::string h(190, '\0');
  h.replace(0, from.size(), from);
  h.replace(36, to.size(), to);
  h.replace(72, subject.size(), subject);
  h.replace(144, 19, "22 Dec 26  14:00:00");
  return h;
}

// A stored message: header, text, terminating NUL.
std::string Message(std::string_view text, std::string_view from = "John Doe",
                    std::string_view to = "Sysop", std::string_view subject = "Hello") {
  return Header(from, to, subject) + std::string(text) + std::string(1, '\0');
}

// A message that is formatted with the given address.
std::string Formattable(const std::string& address) {
  return Message("\x01MSGID: 1:234/56 1a2b3c4d\rREPLY-TO: " + address + "\rHello.\r");
}

bool IsFormatted(const std::string& bytes) {
  return bytes.size() > 200 && bytes.compare(190, 10, "@QORMADDR ") == 0;
}

void Prepare(const Scratch& s, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> cfg = {"OUTBOUND NETMAIL", "CHECKFOR REPLY-TO:", "ORIGIN 2:250/1",
                                  "LOGLEVEL 1"};
  cfg.insert(cfg.end(), extra.begin(), extra.end());
  s.Write("QORM.CFG", CfgText(cfg));
  s.MakeDir("netmail");
}

RunOptions Options(std::vector<std::string> args = {}) {
  RunOptions o;
  o.args = std::move(args);
  o.env["ZEPHANOR"] = ".";
  return o;
}

// Every byte 0x00-0x1F except the line end and the end-of-file byte, then
// DEL and the one-byte CSI.
std::string ControlBytes() {
  std::string bytes;
  for (int c = 0; c < 0x20; ++c) {
    if (c != 0x0D && c != 0x1A) bytes += static_cast<char>(c);
  }
  return bytes + "\x7F\x9B";
}

constexpr const char* kOsc = "\x1b]0;pwned\x07";
constexpr const char* kClear = "\x1b[2J";

// A message that tries every control byte and two escape sequences in its
// From, To and Subject fields, kludge lines and reply address.
std::string HostileMessage() {
  std::string from;  // 0x01-0x1F (CR and 0x1A included: header bytes are not text), DEL, CSI
  for (int c = 1; c < 0x20; ++c) from += static_cast<char>(c);
  from += "\x7F\x9B";
  const std::string to = std::string(kOsc) + kClear + "Sysop";
  const std::string subject = std::string("\x1b[31mred") + kOsc +
                              "\x9b"
                              "2J" +
                              kClear;
  const std::string text =
      std::string("\x01MSGID: 1:234/56 ") + kOsc + "\r\x01PID: " + ControlBytes() + "\r\x01" +
      kClear + "\rREPLY-TO: ab@example.org" + kOsc + "\r" + ControlBytes() + "\rpwned\r";
  return Message(text, from, to, subject);
}

// True when the bytes are well-formed UTF-8.
bool ValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const int n = c < 0x80             ? 0
                  : (c & 0xE0) == 0xC0 ? 1
                  : (c & 0xF0) == 0xE0 ? 2
                  : (c & 0xF8) == 0xF0 ? 3
                                       : -1;
    if (n < 0 || s.size() - i <= static_cast<std::size_t>(n)) return false;
    for (int k = 1; k <= n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n + 1;
  }
  return true;
}

TEST(HostileTest, ControlBytesInAMessageReachTheTranscriptOnlyAsGlyphs) {
  Scratch s;
  Prepare(s);
  const std::string hostile = HostileMessage();
  s.Write("netmail/1.msg", hostile);
  // A file name can carry an escape sequence too; no DOS name can spell it,
  // so it is no message and stays as it is.
  const std::string oddName = std::string("netmail/\x1b[2J\x07.msg");
  s.Write(oddName, Formattable("c@example.org"));
  RunResult r = s.Run(Options());
  EXPECT_EQ(r.exitCode, 1) << r.transcript;
  for (unsigned char c : r.transcript) {
    ASSERT_TRUE(c >= 0x20 || c == '\n') << "raw byte " << int(c) << " in " << r.transcript;
    ASSERT_NE(c, 0x7F);
  }
  EXPECT_TRUE(ValidUtf8(r.transcript));
  EXPECT_THAT(r.transcript, Not(HasSubstr("\xC2\x9B")));   // C1 CSI as a code point
  EXPECT_THAT(r.transcript, HasSubstr("\u2190]0;pwned"));  // ESC shown as its glyph
  EXPECT_THAT(r.transcript, HasSubstr("Total Messages Formatted: 1 of 1"));
  EXPECT_EQ(s.Read(oddName), Formattable("c@example.org"));

  // The message itself is carried through byte for byte.
  const std::string out = s.Read("netmail/1.msg");
  ASSERT_TRUE(IsFormatted(out));
  EXPECT_EQ(out.substr(0, 190), hostile.substr(0, 190));
  // The address ends at its first control byte: no sequence reaches the
  // gateway.
  const std::string addressLine = "@QORMADDR ab@example.org\r\r\n";
  EXPECT_EQ(out.substr(190, addressLine.size()), addressLine);
  EXPECT_THAT(out, HasSubstr("\r\n" + ControlBytes() + "\r\n"));
}

// The environment and arguments of a "zephanor /DEBUG" started by hand (on a
// pseudo-terminal, or with keys from a pipe), kept alive for execve.
struct DebugExec {
  DebugExec(const std::string& screen, const std::string& term)
      : env{"PATH=/usr/bin:/bin",
            "TZ=UTC",
            "TERM=" + term,
            "LANG=C.UTF-8",
            "ZEPHANOR=.",
            "ZEPHANOR_SCREEN=" + screen,
            "ASAN_OPTIONS=verify_asan_link_order=0"},
        args(ProgramCommand()) {
    for (const auto& [k, v] : ProgramEnvironment()) env.push_back(k + "=" + v);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    args.push_back("/DEBUG");
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
  }
  [[noreturn]] void Exec() {
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  std::vector<std::string> env;
  std::vector<char*> envp;
  std::vector<std::string> args;
  std::vector<char*> argv;
};

// Runs zephanor /DEBUG on a pseudo-terminal of 80 x 25 in terminal mode,
// pressing Enter until it ends (every debug pause shows the screen), and
// returns everything it sent to the terminal.
std::string RunOnTerminal(const Scratch& s) {
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  DebugExec exec("terminal", "xterm");
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    if (chdir(s.path().c_str()) != 0) _exit(126);
    exec.Exec();
  }
  std::string output;
  char buffer[4096];
  for (;;) {
    struct pollfd p = {master, POLLIN, 0};
    const int ready = poll(&p, 1, 100);
    if (ready == 0) {
      if (write(master, "\r", 1) != 1) break;
      continue;
    }
    if (ready < 0 && errno == EINTR) continue;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<std::size_t>(n));
    } else if (!(n < 0 && errno == EINTR)) {
      break;  // EIO: the program has ended and closed the terminal
    }
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << output;
  return output;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(HostileTest, NoByteOfAMessageReachesARealTerminalRaw) {
  Scratch plain;
  Prepare(plain);
  plain.Write("netmail/1.msg", Formattable("b@example.org"));
  const std::string baseline = RunOnTerminal(plain);

  Scratch s;
  Prepare(s);
  s.Write("netmail/1.msg", HostileMessage());
  const std::string output = RunOnTerminal(s);
  ASSERT_THAT(output, HasSubstr("pwned"));  // the message was shown

  EXPECT_THAT(output, Not(HasSubstr("\x1b]")));
  EXPECT_THAT(output, Not(HasSubstr("\xC2\x9B")));
  EXPECT_EQ(Count(output, kClear), Count(baseline, kClear));
  // Outside the program's own CSI sequences only CR, LF and BEL are controls.
  const std::regex csi("^\x1b\\[[0-9;?]*[A-Za-z]");
  for (std::size_t i = 0; i < output.size(); ++i) {
    const auto c = static_cast<unsigned char>(output[i]);
    if (c == 0x1b) {
      std::smatch m;
      const std::string rest = output.substr(i, 24);
      ASSERT_TRUE(std::regex_search(rest, m, csi)) << "stray ESC at " << i << ": " << rest;
      i += static_cast<std::size_t>(m.length(0)) - 1;
      continue;
    }
    // Under wine the console host, not the program, writes the terminal, and
    // it moves the cursor one column back with BS when that is shortest.
    const bool hostCursorMove = c == '\b' && UnderWine();
    ASSERT_TRUE(c >= 0x20 || c == '\r' || c == '\n' || c == '\a' || hostCursorMove)
        << "raw byte " << int(c);
    ASSERT_NE(c, 0x7F);
  }
  EXPECT_TRUE(ValidUtf8(output));
}

TEST(HostileTest, FilesTooShortToHoldAMessageAreSkippedAndLeftAlone) {
  Scratch s;
  Prepare(s);
  const std::string full = Formattable("a@example.org");
  const std::map<std::string, std::string> files = {
      {"netmail/0.msg", ""},
      {"netmail/1.msg", full.substr(0, 1)},
      {"netmail/189.msg", full.substr(0, 189)},
      {"netmail/190.msg", full.substr(0, 190)},
      // One line and no line end after it: nothing follows the first line.
      {"netmail/191.msg", full.substr(0, 190) + "REPLY-TO: a@example.org"},
  };
  for (const auto& [name, bytes] : files) s.Write(name, bytes);
  RunResult r = s.Run(Options());
  EXPECT_EQ(r.exitCode, 0) << r.transcript;
  EXPECT_THAT(r.transcript, HasSubstr("Total Messages Formatted: None of 5"));
  // The header alone is a message with no text, left alone without an error.
  EXPECT_THAT(s.Read("zephanor.log"), HasSubstr("Total NON-critical session ERRORS: 4"));
  EXPECT_THAT(s.Read("zephanor.log"), HasSubstr("{190.msg}: {To:Sysop} Empty Message, (Skipped)"));
  for (const auto& [name, bytes] : files) EXPECT_EQ(s.Read(name), bytes) << name;
}

TEST(HostileTest, DirectoriesAndLinksNamedLikeMessagesAreLeftAlone) {
  Scratch s;
  Prepare(s);
  const std::string target = Formattable("t@example.org");
  s.Write("elsewhere.msg", target);
  s.MakeDir("netmail/dir.msg");
  s.Write("netmail/dir.msg/inner.msg", target);
  fs::create_symlink("../elsewhere.msg", s.File("netmail/link.msg"));
  fs::create_symlink("../nowhere.msg", s.File("netmail/dangling.msg"));
  fs::create_directory_symlink("dir.msg", s.File("netmail/dirlink.msg"));
  s.Write("netmail/real.msg", Formattable("r@example.org"));
  RunResult r = s.Run(Options());
  EXPECT_EQ(r.exitCode, 1) << r.transcript;
  EXPECT_THAT(r.transcript, HasSubstr("1 Message Located!"));
  EXPECT_TRUE(IsFormatted(s.Read("netmail/real.msg")));
  EXPECT_EQ(s.Read("elsewhere.msg"), target);
  EXPECT_EQ(s.Read("netmail/dir.msg/inner.msg"), target);
  EXPECT_TRUE(fs::is_symlink(s.File("netmail/link.msg")));
  EXPECT_TRUE(fs::is_symlink(s.File("netmail/dangling.msg")));
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(s.File("netmail/dir.msg"))));
  EXPECT_EQ(s.List("netmail"), (std::vector<std::string>{"dangling.msg", "dir.msg", "dirlink.msg",
                                                         "link.msg", "real.msg"}));
}

TEST(HostileTest, OddFileNamesAreHandledLikeAnyOther) {
  Scratch s;
  Prepare(s);
  const std::vector<std::string> names = {
      "\xC3\x9C"
      "bersicht-\xE2\x82\xAC.msg",     // UTF-8
      "\xFE\xFF.msg",                  // not UTF-8
      std::string(251, 'n') + ".msg",  // 255 bytes
      "with blank.msg", "semi;colon{}.MSG"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    s.Write("netmail/" + names[i], Formattable("n" + std::to_string(i) + "@example.org"));
  }
  RunResult r = s.Run(Options());
  EXPECT_EQ(r.exitCode, 1) << r.transcript;
  EXPECT_TRUE(ValidUtf8(r.transcript));
  EXPECT_THAT(r.transcript, HasSubstr("Total Messages Formatted: 5 of 5"));
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string out = s.Read("netmail/" + names[i]);
    EXPECT_TRUE(IsFormatted(out)) << i;
    EXPECT_THAT(out, HasSubstr("@QORMADDR n" + std::to_string(i) + "@example.org\r")) << i;
  }
  EXPECT_EQ(s.List("netmail").size(), names.size());  // no stray temporary file
}

// A message that vanishes after the listing, while the run waits at its first
// debug pause: the run skips it and goes on.
TEST(HostileTest, AMessageThatVanishesBeforeItsTurnIsSkipped) {
  Scratch s;
  Prepare(s);
  s.Write("netmail/1.msg", Formattable("one@example.org"));
  s.Write("netmail/2.msg", Formattable("two@example.org"));
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  const std::string outPath = s.File(".out");
  DebugExec exec("transcript", "dumb");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || chdir(s.path().c_str()) != 0) _exit(126);
    dup2(keys[0], 0);
    dup2(out, 1);
    close(keys[1]);
    exec.Exec();
  }
  close(keys[0]);
  // The first pause comes after the listing, before the first message.
  bool paused = false;
  for (int i = 0; i < 600 && !paused; ++i) {
    paused = s.Read(".out").find("ENTER=Continue") != std::string::npos;
    if (!paused) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  fs::remove(s.File("netmail/2.msg"));
  ASSERT_EQ(write(keys[1], "N", 1), 1);  // on without further pauses
  close(keys[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(paused) << s.Read(".out");
  const std::string transcript = s.Read(".out");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << transcript;
  EXPECT_THAT(transcript, HasSubstr("2 Messages Located!"));
  EXPECT_THAT(transcript, HasSubstr("Total Messages Formatted: 1 of 2"));
  EXPECT_TRUE(IsFormatted(s.Read("netmail/1.msg")));
  const std::string log = s.Read("zephanor.log");
  EXPECT_THAT(log, HasSubstr("Error reading netmail message {2.msg}!"));
  EXPECT_THAT(log, HasSubstr("ERROR #53 "));
  EXPECT_EQ(s.List("netmail"), std::vector<std::string>{"1.msg"});
}

// The 100 MB line is streamed to and from its files, so that the test's own
// memory, which a forked run starts with, stays small.
constexpr std::size_t kBigLine = 100u << 20;
constexpr std::size_t kChunk = 1u << 20;

std::string BigChunk(std::size_t index) {
  std::string chunk(kChunk, 'x');
  for (std::size_t i = 0; i < kChunk; i += 4096) chunk[i] = static_cast<char>('a' + index % 26);
  return chunk;
}

// Writes before, the big line and after; returns the file's size.
std::size_t WriteWithBigLine(const std::string& path, const std::string& before,
                             const std::string& after) {
  std::ofstream out(path, std::ios::binary);
  out << before;
  for (std::size_t k = 0; k < kBigLine / kChunk; ++k) out << BigChunk(k);
  out << after;
  return before.size() + kBigLine + after.size();
}

// True when the file holds exactly before, the big line and after.
bool HoldsBigLine(const std::string& path, const std::string& before, const std::string& after) {
  std::ifstream in(path, std::ios::binary);
  std::string part(before.size(), '\0');
  if (!in.read(part.data(), static_cast<std::streamsize>(part.size())) || part != before) {
    return false;
  }
  std::string chunk(kChunk, '\0');
  for (std::size_t k = 0; k < kBigLine / kChunk; ++k) {
    if (!in.read(chunk.data(), kChunk) || chunk != BigChunk(k)) return false;
  }
  part.assign(after.size(), '\0');
  if (!in.read(part.data(), static_cast<std::streamsize>(part.size())) || part != after) {
    return false;
  }
  return in.peek() == std::ifstream::traits_type::eof();
}

// A message far larger than any real one (100 MB, past the read limit of
// 64 MiB) is left as it is with a read error, whatever its shape, and the
// run's memory stays bounded.
TEST(HostileTest, AHundredMegabyteMessageIsLeftAsItIsInBoundedMemory) {
  const std::string header = Header("John Doe", "Sysop", "Big");
  const std::string kludges = "\x01MSGID: 1:2/3 4\rREPLY-TO: big@example.org\r";
  struct Case {
    const char* name;
    std::string before, after;
  } cases[] = {
      {"a long line behind the address", header + kludges, std::string("\r\0", 2)},
      {"the only line", header + "REPLY-TO: big@example.org ", std::string(1, '\0')},
      {"the marker line", header + "\x01MSGID: 1:2/3 4\rREPLY-TO: ", std::string("\r\0", 2)},
  };
  for (const auto& c : cases) {
    Scratch s;
    Prepare(s);
    const std::size_t size = WriteWithBigLine(s.File("netmail/1.msg"), c.before, c.after);
    RunResult r = s.Run(Options());
    std::cout << "[ figures  ] 100 MB message, " << c.name << ": peak memory " << r.peakRssKb / 1024
              << " MB\n";
    EXPECT_EQ(r.exitCode, 0) << c.name << r.transcript.substr(0, 4000);
    EXPECT_THAT(r.transcript, HasSubstr(" (ERROR!)")) << c.name;
    // Well below the message's size (a sanitizer build needs more for itself).
    EXPECT_LT(r.peakRssKb * 1024, static_cast<long>(4 * size)) << c.name;
    EXPECT_TRUE(HoldsBigLine(s.File("netmail/1.msg"), c.before, c.after)) << c.name;
  }
}

// Objects a hostile or careless neighbour may leave where the program works:
// no hang, nothing outside the mail directory touched, nothing lost.
TEST(HostileTest, FifosLinksAndPathNamesNeitherHangNorReachOutside) {
  struct Case {
    const char* name;
    std::function<void(const Scratch&)> plant;
    int exitCode;
  };
  const std::vector<Case> cases = {
      {"a FIFO named like a message",
       [](const Scratch& s) { ::mkfifo(s.File("netmail/2.msg").c_str(), 0644); }, 1},
      {"a FIFO as the log",
       [](const Scratch& s) { ::mkfifo(s.File("zephanor.log").c_str(), 0644); }, 2},
      {"a FIFO as TEMP.$$$",
       [](const Scratch& s) { ::mkfifo(s.File("netmail/temp.$$$").c_str(), 0644); }, 2},
      {"a FIFO as NOFORMAT.CTL",
       [](const Scratch& s) { ::mkfifo(s.File("NOFORMAT.CTL").c_str(), 0644); }, 1},
      {"a link to /dev/zero as a message",
       [](const Scratch& s) {
         ASSERT_EQ(::symlink("/dev/zero", s.File("netmail/2.msg").c_str()), 0);
       },
       1},
      {"a link to an outside file as a message",
       [](const Scratch& s) {
         ASSERT_EQ(
             ::symlink(s.File("elsewhere/victim.msg").c_str(), s.File("netmail/2.msg").c_str()), 0);
       },
       1},
      {"a dangling link as TEMP.$$$",
       [](const Scratch& s) {
         ASSERT_EQ(
             ::symlink(s.File("elsewhere/created").c_str(), s.File("netmail/temp.$$$").c_str()), 0);
       },
       2},
      {"a link as the log",
       [](const Scratch& s) {
         ASSERT_EQ(
             ::symlink(s.File("elsewhere/victim.msg").c_str(), s.File("zephanor.log").c_str()), 0);
       },
       2},
      {"a name that spells a path outside",
       [](const Scratch& s) {
         s.Write("netmail/\\.\\..\\elsewhere\\victim.msg", Formattable("x@example.org"));
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    Prepare(s, {"LOGFILEPATH ."});
    s.Write("netmail/1.msg", Formattable("a@example.org"));
    const std::string victim = Formattable("v@example.org");
    s.Write("elsewhere/victim.msg", victim);
    c.plant(s);
    RunOptions o = Options();
    bool ended = true;
    o.whileRunning = [&](int pid, const std::string& out) {
      // The run ends on its own within seconds, or it hangs.
      ended = !WaitForText(pid, out, "\x01never printed\x01", 15);
      if (!ended) ::kill(pid, SIGKILL);
    };
    const RunResult r = s.Run(o);
    ASSERT_TRUE(ended) << "the run hung";
    EXPECT_EQ(r.exitCode, c.exitCode) << r.transcript;
    EXPECT_EQ(s.Read("elsewhere/victim.msg"), victim);
    EXPECT_FALSE(s.Exists("elsewhere/created"));
    EXPECT_EQ(s.List("elsewhere"), std::vector<std::string>{"victim.msg"});
    if (c.exitCode == 1) {
      EXPECT_TRUE(IsFormatted(s.Read("netmail/1.msg")));
    } else if (c.exitCode == 2) {
      EXPECT_EQ(s.Read("netmail/1.msg"), Formattable("a@example.org"));
    }
    EXPECT_FALSE(s.Exists("zephanor.sem"));
  }
}

// 5,000 messages: the first 4,002 listed are handled, the rest wait for the
// next run, untouched; none is lost.
TEST(HostileTest, FiveThousandMessagesAreHandledUpToTheListCapacity) {
  Scratch s;
  Prepare(s, {"LOGLEVEL 2"});
  constexpr int kFiles = 5000;
  for (int i = 1; i <= kFiles; ++i) {
    s.Write("netmail/" + std::to_string(i) + ".msg",
            Formattable(std::string("u").append(std::to_string(i)) + "@example.org"));
  }
  RunResult r = s.Run(Options());
  std::cout << "[ figures  ] " << kFiles << " messages: peak memory " << r.peakRssKb / 1024
            << " MB\n";
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.transcript, HasSubstr("4002 Messages Located!"));
  EXPECT_THAT(r.transcript, HasSubstr("Total Messages Formatted: 4002 of 4002"));
  int formatted = 0, unchanged = 0;
  for (int i = 1; i <= kFiles; ++i) {
    const std::string address = std::string("u").append(std::to_string(i)) + "@example.org";
    const std::string bytes = s.Read("netmail/" + std::to_string(i) + ".msg");
    if (bytes == Formattable(address)) {
      ++unchanged;
    } else if (IsFormatted(bytes) && bytes.find("@QORMADDR " + address + "\r") == 190) {
      ++formatted;
    }
  }
  EXPECT_EQ(formatted, 4002);
  EXPECT_EQ(unchanged, kFiles - 4002);
  // The messages and the hidden list of those left for the next pass.
  EXPECT_EQ(s.List("netmail").size(), static_cast<std::size_t>(kFiles) + 1);
  EXPECT_TRUE(s.Exists("netmail/.zephanor-queue"));
}

// In place the formatted messages stay, so a second pass over the same
// directory order would take them again: the messages one pass leaves come
// first in the next. Over three runs each of 4,100 messages is formatted
// once and the screen's count stays at the capacity.
TEST(HostileTest, MessagesBeyondTheCapacityAreReachedByTheNextRuns) {
  Scratch s;
  Prepare(s);
  constexpr int kFiles = 4100;
  for (int i = 1; i <= kFiles; ++i) {
    s.Write("netmail/" + std::to_string(i) + ".msg",
            Formattable(std::string("u").append(std::to_string(i)) + "@example.org"));
  }
  const struct {
    int exitCode;
    const char* totals;
  } runs[] = {{1, "4002 of 4002"}, {1, "98 of 4002"}, {0, "None of 4002"}};
  std::map<std::string, int> timesFormatted;
  for (const auto& run : runs) {
    SCOPED_TRACE(run.totals);
    RunResult r = s.Run(Options());
    EXPECT_EQ(r.exitCode, run.exitCode) << r.errors;
    EXPECT_THAT(r.transcript, HasSubstr("4002 Messages Located!"));
    EXPECT_THAT(r.transcript, HasSubstr(std::string("Total Messages Formatted: ") + run.totals));
    static const std::regex kFormatted(R"(Formatted: \{([0-9]+\.msg)\})");
    const std::string log = s.Read("zephanor.log");
    for (std::sregex_iterator it(log.begin(), log.end(), kFormatted), end; it != end; ++it) {
      ++timesFormatted[(*it)[1]];
    }
    s.Remove("zephanor.log");
  }
  EXPECT_EQ(timesFormatted.size(), static_cast<std::size_t>(kFiles));
  for (const auto& [name, times] : timesFormatted) EXPECT_EQ(times, 1) << name;
  for (int i = 1; i <= kFiles; ++i) {
    const std::string bytes = s.Read("netmail/" + std::to_string(i) + ".msg");
    EXPECT_EQ(bytes.find("@QORMADDR u" + std::to_string(i) + "@example.org\r"), 190u) << i;
  }
  // Once the gateway has taken enough, a pass lists every message and the
  // queue goes.
  EXPECT_TRUE(s.Exists("netmail/.zephanor-queue"));
  for (int i = 1; i <= kFiles - 4002; ++i) s.Remove("netmail/" + std::to_string(i) + ".msg");
  EXPECT_EQ(s.Run(Options()).exitCode, 0);
  EXPECT_FALSE(s.Exists("netmail/.zephanor-queue"));
}

// More *.MSG files in the WriteTo directory than the run can number from:
// the run halts before it touches any message.
TEST(HostileTest, AWriteToDirectoryOverItsCapacityHaltsTheRunUntouched) {
  Scratch s;
  Prepare(s, {"WRITETO OUT"});
  s.MakeDir("out");
  for (int i = 1; i <= 2003; ++i) s.Write("out/" + std::to_string(i) + ".msg", "x");
  const std::string incoming = Formattable("w@example.org");
  s.Write("netmail/1.msg", incoming);
  RunResult r = s.Run(Options());
  EXPECT_EQ(r.exitCode, 2) << r.transcript;
  EXPECT_THAT(s.Read("zephanor.log"), HasSubstr("Generic ERROR Reported!"));
  EXPECT_EQ(s.Read("netmail/1.msg"), incoming);
  EXPECT_EQ(s.List("out").size(), 2003u);
  EXPECT_FALSE(s.Exists("zephanor.sem"));
}

}  // namespace
}  // namespace zephanor::e2e
