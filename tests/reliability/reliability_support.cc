/*
 * Builds stored messages together with the bytes a run should turn them into, lays them out in a
 * scratch directory and runs the program on them in a child process. MakeNetmail or
 * MakeLongMessage supplies the messages, Populate writes them beside a configuration, and
 * RunZephanor returns exit code, transcript and errors. The expected note line carries a fixed
 * date and time, so it can match only under the frozen clock that RunZephanor sets up. During a
 * run the output sits in two hidden scratch files, which TranscriptSize can measure from a
 * killWhen callback.
 */
#include "reliability_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace zephanor::reliability {

namespace {

constexpr const char* kStdout = ".stdout";
constexpr const char* kStderr = ".stderr";

// Cuts the text to width - 1 bytes and pads with NULs, so the field has its exact width and ends
// in at least one NUL; width must be at least 1.
std::string Field(const std::string& text, std::size_t width) {
  std::string f = text.substr(0, width - 1);
  f.resize(width, '\0');
  return f;
}

// Low byte first, 16 bits: 299 (0x012B) becomes 2B 01.
void PutWord(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// Text fields of 36 + 36 + 72 + 20 bytes and 13 words make 190 bytes. i must not be negative, as i
// % 3 indexes kTo.
std::string Header(int i) {
  static const char* const kTo[] = {"Sysop", "John Doe", "Jane Roe"};
  std::string h = Field("Sender " + std::to_string(i), 36) + Field(kTo[i % 3], 36) +
                  Field("Test message " + std::to_string(i), 72) + Field("22 Dec 26  14:02:31", 20);
  // timesRead, destNode (now and then 13 or 26: a CR or 0x1A byte in the
  // header), origNode, cost, origNet, destNet, destZone, origZone, destPoint,
  // origPoint, replyTo; then the attribute (private) and nextReply.
  for (unsigned w :
       {0u, static_cast<unsigned>(i % 300), 9u, 0u, 250u, 250u, 2u, 2u, 0u, 0u, 0u, 1u, 0u}) {
    PutWord(h, w);
  }
  return h;
}

std::string NoteLine() {
  return std::string("\x01NOTE: ZEPHANOR [V4.00] via ") + kOrigin + ", " + kNoteDate + " at " +
         kNoteTime + " LOC\r\n";
}

}  // namespace

TestMessage MakeMessage(int i) {
  const std::string soh = "\x01";
  const std::string address = std::string("a").append(std::to_string(i)) + "@b.example";
  std::vector<std::string> lines;
  bool leftAlone = true;
  switch (i % 40) {
    case 0:
      lines = {"AREA:NET_DEV", soh + "MSGID: 2:250/9 " + std::to_string(i),
               soh + "REPLYADDR " + address, "An echomail message."};
      break;
    case 10:
      lines = {"Hello,", "a message without kludge lines.", "Bye"};
      break;
    case 20:
      lines = {"@QORMADDR " + address, "", soh + "REPLYADDR " + address, "Formatted before."};
      break;
    case 30:
      lines = {soh + "MSGID: " + std::string(kOrigin) + " 6a7b8c9d", soh + "REPLYADDR " + address,
               "Sent by this system."};
      break;
    case 35:
      lines = {soh + "REPLYADDR", "An empty address."};
      break;
    default:
      leftAlone = false;
      if (i % 3 == 0) lines.push_back(soh + "INTL 2:250/1 2:250/9");
      if (i % 2 == 0) lines.push_back(soh + "MSGID: 2:250/9 " + std::to_string(100000 + i));
      lines.push_back(soh + "REPLYADDR " + address);
      // Message 6 gets INTL, MSGID and 7 lines; message 15 gets INTL and 2 lines with an empty one
      // between them; message 22 gets MSGID and 40 lines.
      const int body = i % 11 == 0 ? 40 : 1 + i % 7;
      for (int k = 1; k <= body; ++k) {
        lines.push_back("Line " + std::to_string(k) + " of message " + std::to_string(i) + ".");
        if (i % 5 == 0 && k == 1) lines.push_back("");
      }
  }
  const std::string end = i % 4 == 1 ? "\r\n" : "\r";
  TestMessage m;
  m.name = std::to_string(i) + ".msg";
  m.original = Header(i);
  for (const auto& line : lines) m.original += line + end;
  m.original += '\0';
  // Messages left alone keep formatted empty. For the others CR LF replaces either line end, empty
  // lines drop out, and the closing NUL of the original is gone.
  if (!leftAlone) {
    m.formatted = Header(i) + "@QORMADDR " + address + "\r\r\n";
    for (const auto& line : lines) {
      if (!line.empty()) m.formatted += line + "\r\n";
    }
    m.formatted += NoteLine();
  }
  return m;
}

TestMessage MakeLongMessage(int i, int lines) {
  const std::string address = "long" + std::to_string(i) + "@b.example";
  TestMessage m;
  m.name = std::to_string(i) + ".msg";
  m.original = Header(i) + "\x01REPLYADDR " + address + "\r";
  m.formatted = Header(i) + "@QORMADDR " + address + "\r\r\n\x01REPLYADDR " + address + "\r\n";
  for (int k = 0; k < lines; ++k) {
    const std::string line = "Line " + std::to_string(k) + " of a long text.";
    m.original += line + "\r";
    m.formatted += line + "\r\n";
  }
  m.original += '\0';
  m.formatted += NoteLine();
  return m;
}

// Numbers start at 1, so the first message left alone is 10.msg, and a set needs 40 messages to
// hold all five such shapes.
std::vector<TestMessage> MakeNetmail(int count) {
  std::vector<TestMessage> messages;
  for (int i = 1; i <= count; ++i) messages.push_back(MakeMessage(i));
  return messages;
}

// The text ends in CR LF, so a test can append further lines to it.
std::string ConfigText(bool writeTo) {
  std::string cfg = "; reliability tests\r\nOUTBOUND NETMAIL\r\nCHECKFOR REPLY-TO:\r\nORIGIN " +
                    std::string(kOrigin) + "\r\nLOGSIZE 20000\r\n";
  if (writeTo) cfg += "WRITETO OUT\r\n";
  return cfg;
}

void Populate(const Scratch& scratch, const std::vector<TestMessage>& messages, bool writeTo) {
  scratch.Write("QORM.CFG", ConfigText(writeTo));
  scratch.MakeDir("netmail");
  if (writeTo) scratch.MakeDir("out");
  for (const auto& m : messages) scratch.Write("netmail/" + m.name, m.original);
}

RunResult RunZephanor(const Scratch& scratch, const RunOptions& options) {
  std::map<std::string, std::string> env = {
      {"PATH", "/usr/bin:/bin"},
      {"TZ", "UTC"},
      {"ZEPHANOR_SCREEN", "transcript"},
      {"TERM", "dumb"},
      {"LANG", "C.UTF-8"},
      {"ZEPHANOR", scratch.path()},
      // Preloaded libraries come ahead of a sanitizer runtime.
      {"ASAN_OPTIONS", "verify_asan_link_order=0"},
      {"UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1"},
      {"FAKETIME", kFixedTime}};
  const std::string faketime = e2e::FakeTimeLibrary();
  if (faketime.empty()) throw std::runtime_error("libfaketime is not installed");
  env["LD_PRELOAD"] = options.preload.empty() ? faketime : options.preload + ":" + faketime;
  // Applied last, so a test can override any default above, even LD_PRELOAD.
  for (const auto& [k, v] : options.env) env[k] = v;
  // envp and argv only point into these strings. Each vector of strings is complete before a
  // pointer is taken, because growing it could move them.
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string bin = ZEPHANOR_BIN;
  std::vector<std::string> args = options.args;
  std::vector<char*> argv = {bin.data()};
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const std::string outPath = scratch.File(kStdout);
  const std::string errPath = scratch.File(kStderr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  // The strings and pointer arrays were built before the fork, so the child has only system calls
  // left to make. It leaves through _exit, which skips the exit handlers and stdio buffers
  // inherited from the test process.
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || ::chdir(scratch.path().c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // The limit survives execve and also covers the redirected transcript. Zero is a real limit;
    // only a negative value means none.
    if (options.fileSizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                         static_cast<rlim_t>(options.fileSizeLimit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }

  RunResult result;
  int status = 0;
  for (;;) {
    // Without killWhen this blocks until the child ends, so the empty function below is never
    // called; with it the loop polls about every 100 microseconds.
    const pid_t done = ::waitpid(pid, &status, options.killWhen ? WNOHANG : 0);
    if (done == pid) break;
    if (done < 0) throw std::runtime_error("waitpid failed");
    if (options.killWhen()) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  e2e::ReleaseFakeTime(pid);
  // Taken from the wait status, not from the request to kill: a program that ends just before the
  // signal reports its own exit code. Death by SIGKILL gives 128 + 9 = 137.
  result.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.transcript = scratch.Read(kStdout);
  result.errors = scratch.Read(kStderr);
  scratch.Remove(kStdout);
  scratch.Remove(kStderr);
  return result;
}

// Gives 0 while the child has not yet created the file, and again once RunZephanor has removed it.
long long TranscriptSize(const Scratch& scratch) {
  struct stat st {};
  return ::stat(scratch.File(kStdout).c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

std::string LogText(const Scratch& scratch) {
  std::string log = scratch.Read("zephanor.log");
  log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
  return log;
}

bool IsMessageName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  // The unsigned char parameter matters: std::tolower is undefined for negative char values, which
  // bytes above 0x7F can be.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return ext == ".msg";
}

// The prefix has 10 characters and the suffix 4, so more than 14 means at least one character
// between them. The journal's name fails on the suffix.
bool IsTemporaryName(const std::string& name) {
  return name.size() > 14 && name.rfind(".zephanor-", 0) == 0 &&
         name.compare(name.size() - 4, 4, ".tmp") == 0;
}

bool Sanitized() {
#ifdef ZEPHANOR_SANITIZED
  return true;
#else
  return false;
#endif
}

}  // namespace zephanor::reliability
