// --syslog as the system's log receives it. On Linux the receiver is this
// test: a datagram socket that the run, in a private mount namespace, finds
// at /dev/log, where syslog(3) writes. Under wine the receiver is wine's
// event log, whose trace (WINEDEBUG) shows each event's type, ID and text.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"

namespace zephanor::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// syslog's severities.
constexpr int kErr = 3, kWarning = 4, kNotice = 5, kInfo = 6;
constexpr int kMail = 2, kLocal3 = 19;

struct Received {
  int facility = -1;  // -1: the event log, which has none
  int severity = -1;
  std::string text;
};

// The text of one datagram of syslog(3): "<PRI>Mmm dd hh:mm:ss zephanor[PID]: TEXT".
Received FromDatagram(const std::string& datagram) {
  Received r;
  const std::size_t close = datagram.find('>');
  const std::size_t ident = datagram.find(" zephanor[");
  const std::size_t colon = datagram.find("]: ", ident);
  if (datagram[0] != '<' || close == std::string::npos || ident == std::string::npos ||
      colon == std::string::npos) {
    ADD_FAILURE() << "not a line of zephanor: " << datagram;
    return r;
  }
  const int pri = std::atoi(datagram.substr(1, close - 1).c_str());
  r.facility = pri / 8;
  r.severity = pri % 8;
  r.text = datagram.substr(colon + 3);
  return r;
}

// A socket bound at a path of the scratch folder, read by a thread of its
// own while the run goes on: syslog(3) waits when nobody reads.
class Receiver {
 public:
  explicit Receiver(const Scratch& s) : path_(s.File("log.sock")) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Bound through a descriptor of the folder, so that the length of its
    // path does not matter.
    const int dir = open(s.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "/proc/self/fd/" + std::to_string(dir) + "/log.sock";
    name.copy(address.sun_path, sizeof address.sun_path - 1);
    const bool bound = fd_ >= 0 && dir >= 0 &&
                       bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (dir >= 0) close(dir);
    if (!bound) throw std::runtime_error("cannot bind " + path_);
    reader_ = std::thread([this] { Read(); });
  }
  ~Receiver() {
    Stop();
    close(fd_);
    unlink(path_.c_str());
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  const std::string& Path() const { return path_; }
  // What arrived, once the run has ended.
  std::vector<Received> Take() {
    Stop();
    std::vector<Received> lines;
    for (const std::string& d : datagrams_) lines.push_back(FromDatagram(d));
    return lines;
  }

 private:
  void Stop() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
  }
  void Read() {
    std::vector<char> buffer(1 << 16);
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      // Once asked to stop, what is still queued is read before the end.
      const bool stopping = stop_;
      if (poll(&p, 1, stopping ? 0 : 50) > 0) {
        const ssize_t n = recv(fd_, buffer.data(), buffer.size(), 0);
        if (n > 0) datagrams_.emplace_back(buffer.data(), static_cast<std::size_t>(n));
      } else if (stopping) {
        return;
      }
    }
  }

  std::string path_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::vector<std::string> datagrams_;
};

// The run's own /dev in a private mount namespace: a few devices of the real
// one, and the receiver's socket as /dev/log.
const char* const kPrivateDev = R"(set -e
sock=$1 real=$2
shift 2
mount --rbind /dev "$real"
mount -t tmpfs -o mode=755 tmpfs /dev
for n in null zero full random urandom tty; do
  touch "/dev/$n"
  mount --bind "$real/$n" "/dev/$n"
done
mkdir /dev/shm
mount --rbind "$real/shm" /dev/shm
touch /dev/log
mount --bind "$sock" /dev/log
exec "$@"
)";

// The text of one string of wine's trace: L"..." with its escapes.
std::string Unescaped(const std::string& quoted) {
  std::string text;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] != '\\' || i + 1 == quoted.size()) {
      text += quoted[i];
      continue;
    }
    const char next = quoted[++i];
    if (next == 'n' || next == 'r' || next == 't') {
      text += next == 'n' ? '\n' : next == 'r' ? '\r' : '\t';
    } else if (std::isxdigit(static_cast<unsigned char>(next)) && i + 3 < quoted.size()) {
      text += "\\u" + quoted.substr(i, 4);  // beyond ASCII: left as a mark
      i += 3;
    } else {
      text += next;
    }
  }
  return text;
}

// The events wine's event log traced on standard error: each
// "fixme:advapi:ReportEventW (source,TYPE,CATEGORY,ID,..." followed by
// "...:eventlog:ReportEventW L"TEXT"". The event ID is the severity.
std::vector<Received> FromWineTrace(const std::string& errors) {
  std::vector<Received> events;
  for (const std::string& line : Lines(errors)) {
    if (line.find("fixme:advapi:ReportEventW (") != std::string::npos) {
      const std::size_t id = line.find(',', line.find(',', line.find(',') + 1) + 1) + 1;
      events.push_back(
          {-1, static_cast<int>(std::strtol(line.substr(id, 10).c_str(), nullptr, 16)), ""});
    } else if (const std::size_t at = line.find(":eventlog:ReportEventW L\"");
               at != std::string::npos && !events.empty()) {
      const std::size_t from = at + 25;
      events.back().text = Unescaped(line.substr(from, line.rfind('"') - from));
    }
  }
  return events;
}

// Runs the program with the system log it would write to, and what arrived.
struct Logged {
  RunResult run;
  std::vector<Received> lines;
};

Logged RunWithSystemLog(const Scratch& s, RunOptions options) {
  if (UnderWine()) {
    options.env["WINEDEBUG"] = "-all,+eventlog,fixme+advapi";
    Logged logged{s.Run(options), {}};
    logged.lines = FromWineTrace(logged.run.errors);
    return logged;
  }
  Receiver receiver(s);
  s.MakeDir(".dev");
  options.launcher = {"/usr/bin/unshare", "-m", "--propagation", "private",     "/bin/sh", "-c",
                      kPrivateDev,        "sh", receiver.Path(), s.File(".dev")};
  Logged logged{s.Run(options), {}};
  logged.lines = receiver.Take();
  return logged;
}

// A message to "to" whose reply address is the given text.
std::string MessageWithAddress(const std::string& to, const std::string& address) {
  std::string header(190, '\0');
  header.replace(0, 8, "John Doe");
  header.replace(36, to.size(), to);
  header.replace(72, 5, "Hello");
  header.replace(144, 19, "22 Dec 26  14:00:00");
  return header + "\x01REPLYADDR " + address + "\rHello\r" + std::string(1, '\0');
}

// A text as Windows compares names: without regard to case (wine spells
// the folders of its drive Z: as it likes, Z:\DEV for /dev).
std::string Folded(std::string text) {
  if (UnderWine()) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

// Whether the lines hold one of that severity whose text holds the words.
::testing::AssertionResult Arrived(const std::vector<Received>& lines, int severity,
                                   const std::string& words) {
  for (const Received& r : lines) {
    if (Folded(r.text).find(Folded(words)) == std::string::npos) continue;
    if (r.severity == severity) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "severity " << r.severity << ": " << r.text;
  }
  return ::testing::AssertionFailure() << "nothing holds: " << words;
}

// A normal run with a message's long line, a session error and the totals,
// and a run that halts without a log file: every entry reaches the system
// log whole, with the host's paths, its severity by kind and the facility
// asked for.
TEST(SystemLogTest, EntriesArriveWholeWithHostPathsAndASeverityByKind) {
  if (!UnderWine() && (geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0)) {
    GTEST_SKIP() << "a private mount namespace (unshare -m, as root) is refused here";
  }
  // Under wine the folder's path is part of the traced texts, which wine
  // cuts at a few hundred characters: a short one, whatever TMPDIR is.
  Scratch s(UnderWine() ? Scratch::MemoryBase() : "");
  s.Write("QORM.CFG", CfgText({"OUTBOUND NETMAIL", "CHECKFOR REPLY-TO:", "ORIGIN 2:250/1",
                               "LOGLEVEL 1", "LOGFILEPATH ."}));
  const std::string address = std::string(80, 'z') + "@example.org";
  s.Write("netmail/1.msg", MessageWithAddress("Sys\x1Bop", address));
  s.Write("netmail/2.msg", "too short for a header");
  // Long written: not a message a tosser is still writing.
  s.SetModified("netmail/2.msg", 10 * 365 * 86400);
  RunOptions o;
  // The texts checked hold no time, and libfaketime would be preloaded into
  // the commands that make the namespace.
  o.fixedClock = false;
  o.args = {"--syslog", "--config=" + s.File("QORM.CFG"), "--netmail=" + s.File("netmail")};
  const Logged normal = RunWithSystemLog(s, o);
  EXPECT_EQ(normal.run.exitCode, 0) << normal.run.transcript << normal.run.errors;

  const std::string messageLine =
      "{1.msg}: {To:Sys^[op} \"" + address + "\", Invalid Address, (Skipped)";
  // The log file keeps its form: the line cut at 79 columns.
  const std::string file = s.Read("zephanor.log");
  EXPECT_THAT(file, HasSubstr("{1.msg}: {To:Sys^[op} \"zzz"));
  EXPECT_THAT(file, Not(HasSubstr(messageLine)));
  const struct {
    int severity;
    std::string words;
  } normalLines[] = {
      {kInfo, "Loaded configuration file: " + SysopPath(s.File("QORM.CFG"))},
      {kInfo, "Opening Netmail Directory: {" + SysopPath(s.File("netmail")) + "}..."},
      {kInfo, messageLine},
      {kWarning, "Error reading netmail message {2.msg}!"},
      {kNotice, "Total NON-critical session ERRORS: 1"},
      {kNotice, "SESSION COMPLETED WITH CLEAN EXIT"},
  };
  for (const auto& line : normalLines) {
    EXPECT_TRUE(Arrived(normal.lines, line.severity, line.words));
  }
  for (const Received& r : normal.lines) {
    if (!UnderWine()) {
      EXPECT_EQ(r.facility, kMail) << r.text;
    }
    for (const char c : r.text) {
      EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << r.text;
    }
  }

  // No main directory and no LOGFILEPATH: no log file, and the system log
  // still has every entry.
  s.Remove("zephanor.log");
  s.Write("QORM.CFG",
          CfgText({"OUTBOUND NETMAIL", "CHECKFOR REPLY-TO:", "ORIGIN 2:250/1", "LOGLEVEL 1"}));
  o.args = {"--syslog=local3", "--config=" + s.File("QORM.CFG"), "--netmail=" + s.File("missing")};
  const Logged halted = RunWithSystemLog(s, o);
  EXPECT_EQ(halted.run.exitCode, 2) << halted.run.transcript << halted.run.errors;
  EXPECT_FALSE(s.Exists("zephanor.log"));
  EXPECT_TRUE(
      Arrived(halted.lines, kWarning,
              "Netmail path {" + SysopPath(s.File("missing")) + "} does not seem to exist!"));
  EXPECT_TRUE(Arrived(halted.lines, kErr, "Run HALTED with ERRORS Reported"));
  if (!UnderWine()) {
    for (const Received& r : halted.lines) EXPECT_EQ(r.facility, kLocal3) << r.text;
  }
}

}  // namespace
}  // namespace zephanor::e2e
