// The console on a POSIX system: the terminal's size, the keyboard on a
// terminal or on piped input, the bell, stop signals, and putting the
// terminal back on every way out (the mode choice and the sounds are
// console.cc's).

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/console_io.h"
#include "platform/host.h"
#include "screen/screen.h"
#include "screen/terminal.h"

namespace zephanor::platform {

using screen::kCols;
using screen::kRows;

namespace {

// How long the rest of an escape sequence may take to follow its ESC.
constexpr int kEscapeFollowMs = 20;

struct ConsoleState {
  bool started = false;
  ConsoleMode mode = ConsoleMode::Transcript;
  bool keyboardIsTerminal = false;
  bool inputEnded = false;
};

ConsoleState console;

// Read by the signal handler, so fixed before the handler is installed.
struct termios savedTermios;
volatile sig_atomic_t termiosSaved = 0;
volatile sig_atomic_t restoreOnSignal = 0;
std::string restoreSequence;
// The first stop signal that came, 0 for none.
volatile sig_atomic_t stopSignal = 0;

void WriteRaw(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void RestoreKeyboard() {
  if (termiosSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
}

extern "C" void OnStopSignal(int sig) {
  const int savedErrno = errno;
  if (stopSignal == 0) {
    // The run stops at its next safe point; a blocked wait returns (EINTR).
    stopSignal = sig;
    errno = savedErrno;
    return;
  }
  if (restoreOnSignal) {
    WriteRaw(restoreSequence.data(), restoreSequence.size());
    RestoreKeyboard();
  }
  ::signal(sig, SIG_DFL);
  errno = savedErrno;
  ::raise(sig);
}

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a read or poll that waits for a key returns at once.
  sa.sa_flags = 0;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
  // A closed pipe is a failed write, not death; so is a write over the
  // file-size limit (EFBIG, a full disk to the program).
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

// The size of the terminal on standard output; nothing when it is none.
bool TerminalSize(int* rows, int* cols) {
  struct winsize ws {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
    return false;
  }
  *rows = ws.ws_row;
  *cols = ws.ws_col;
  return true;
}

void StartKeyboard() {
  console.keyboardIsTerminal = ::isatty(STDIN_FILENO);
  console.inputEnded = false;
  if (!console.keyboardIsTerminal) return;
  struct termios raw {};
  if (::tcgetattr(STDIN_FILENO, &raw) != 0) return;
  savedTermios = raw;
  termiosSaved = 1;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // Enter must read as CR (13), as on the PC keyboard.
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

bool InputReady(int timeoutMs) {
  struct pollfd p {};
  p.fd = STDIN_FILENO;
  p.events = POLLIN;
  for (;;) {
    const int n = ::poll(&p, 1, timeoutMs);
    if (n < 0 && errno == EINTR && stopSignal == 0) continue;
    return n > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
  }
}

// One byte of standard input; nothing when none is there (terminal) or at
// the end of the input (which is then remembered).
std::optional<unsigned char> ReadByte() {
  unsigned char b = 0;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, &b, 1);
    if (n == 1) return b;
    if (n < 0 && errno == EINTR) {
      if (stopSignal != 0) return std::nullopt;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return std::nullopt;
    // A terminal in non-blocking mode reads 0 when no key is waiting.
    if (!console.keyboardIsTerminal || n < 0) console.inputEnded = true;
    return std::nullopt;
  }
}

std::optional<unsigned char> FollowingByte() {
  if (!InputReady(kEscapeFollowMs)) return std::nullopt;
  return ReadByte();
}

// The key waiting on the terminal; nothing when none is.
std::optional<int> TerminalKeyWaiting() {
  if (console.inputEnded) return std::nullopt;
  const auto b = ReadByte();
  if (!b) return std::nullopt;
  return screen::TerminalKey(*b, FollowingByte);
}

}  // namespace

void Bell() {
  std::cout << '\a';
  std::cout.flush();
}

screen::OutputPort& StartConsole(screen::CodePage page) {
  if (console.started) return ConsolePort();
  console.started = true;
  int rows = kRows, cols = kCols;
  const bool sized = TerminalSize(&rows, &cols);
  console.mode = TerminalWanted(::isatty(STDOUT_FILENO) && sized, rows, cols)
                     ? ConsoleMode::Terminal
                     : ConsoleMode::Transcript;
  StartKeyboard();
  const screen::Charset charset = LocaleCharset();
  if (console.mode == ConsoleMode::Terminal) {
    restoreSequence = ShowOnTerminal(page, rows, cols, !EnvironmentSet("NO_COLOR"), charset);
  } else {
    ShowAsTranscript(page, charset);
  }
  restoreOnSignal = console.mode == ConsoleMode::Terminal || termiosSaved;
  InstallSignalHandlers();
  return ConsolePort();
}

void EndConsole() {
  if (!console.started) return;
  console.started = false;
  restoreOnSignal = 0;
  FinishOutputs();
  RestoreKeyboard();
  termiosSaved = 0;
}

ConsoleMode Mode() { return console.mode; }

std::optional<std::string> StopRequested() {
  switch (stopSignal) {
    case 0:
      return std::nullopt;
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(stopSignal);
  }
}

std::optional<int> WaitKey() {
  FlushOutput();
  if (stopSignal != 0) return std::nullopt;
  if (!console.keyboardIsTerminal) {
    if (console.inputEnded) return std::nullopt;
    // Blocking is fine: the input is a file or a pipe.
    const auto b = ReadByte();
    if (!b) return std::nullopt;
    return *b;
  }
  for (;;) {
    if (stopSignal != 0) return std::nullopt;
    if (auto key = TerminalKeyWaiting()) return key;
    struct pollfd p {};
    p.fd = STDIN_FILENO;
    p.events = POLLIN;
    const int n = ::poll(&p, 1, -1);
    if (n < 0 && errno != EINTR) return std::nullopt;
    // The terminal went away: no key will ever come.
    if (n > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN)) {
      return std::nullopt;
    }
  }
}

}  // namespace zephanor::platform
