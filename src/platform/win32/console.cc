// The console on Windows: the screen model drawn into the console's cells,
// the keyboard from console input events or from a redirected standard
// input, the bell, stop requests (Ctrl-C, Ctrl-Break, closing the console,
// log-off, shutdown), and putting the console back on every way out (the
// mode choice and the sounds are console.cc's).

#include "platform/win32/host.h"
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/keys_and_tones.h"
#include "platform/console_io.h"
#include "platform/host.h"
#include "screen/cell_console.h"
#include "screen/screen.h"

namespace zephanor::platform {

using screen::kCols;
using screen::kRows;
using screen::Screen;

namespace {

// How often a wait for a key on a pipe looks for a byte.
constexpr DWORD kPipePollMs = 10;

bool Usable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// What puts the console back when a second stop request ends the process:
// fixed before the control handler may use it, from the handler's thread.
struct ExitRestore {
  HANDLE out = INVALID_HANDLE_VALUE;
  bool cells = false;  // the console's cells were drawn (else VT output)
  WORD attr = 7;
  CONSOLE_CURSOR_INFO cursor{};
  COORD lastRow{};
  std::string sequence;  // VT output: the terminal's restore sequence
};

// Terminal mode on a Windows console: the model drawn with
// WriteConsoleOutputW at the top-left of the console's window. PC
// attributes are console attributes one to one (the blink bit shows as a
// bright background).
class ConsoleCells final : public screen::CellConsole {
 public:
  ConsoleCells(HANDLE out, const Screen& screen, const CONSOLE_SCREEN_BUFFER_INFO& info,
               bool colour)
      : CellConsole(screen),
        out_(out),
        colour_(colour),
        window_(info.srWindow),
        defaultAttr_(info.wAttributes) {
    origin_ = COORD{info.srWindow.Left, info.srWindow.Top};
    if (!::GetConsoleCursorInfo(out_, &savedCursor_)) savedCursor_ = {25, TRUE};
  }

  ExitRestore Restore() const {
    ExitRestore r;
    r.out = out_;
    r.cells = true;
    r.attr = defaultAttr_;
    r.cursor = savedCursor_;
    r.lastRow = At(kRows, 1);
    return r;
  }

 private:
  COORD At(int row, int col) const {
    return COORD{static_cast<SHORT>(origin_.X + col - 1), static_cast<SHORT>(origin_.Y + row - 1)};
  }

  void ClearWindow() override {
    const DWORD width = static_cast<DWORD>(window_.Right - window_.Left + 1);
    DWORD done = 0;
    for (SHORT y = window_.Top; y <= window_.Bottom; ++y) {
      const COORD at{window_.Left, y};
      ::FillConsoleOutputCharacterW(out_, L' ', width, at, &done);
      ::FillConsoleOutputAttribute(out_, defaultAttr_, width, at, &done);
    }
  }
  void DrawRows(int first, int last, std::span<const DrawnCell> drawn) override {
    std::vector<CHAR_INFO> cells;
    cells.reserve(drawn.size());
    for (const DrawnCell& cell : drawn) {
      CHAR_INFO ci{};
      ci.Char.UnicodeChar = static_cast<wchar_t>(cell.ch);
      ci.Attributes = colour_ ? cell.attr : defaultAttr_;
      cells.push_back(ci);
    }
    const COORD from = At(first, 1);
    const COORD to = At(last, kCols);
    SMALL_RECT region{from.X, from.Y, to.X, to.Y};
    ::WriteConsoleOutputW(out_, cells.data(),
                          COORD{static_cast<SHORT>(kCols), static_cast<SHORT>(last - first + 1)},
                          COORD{0, 0}, &region);
  }
  void PlaceCursor(int row, int col) override { ::SetConsoleCursorPosition(out_, At(row, col)); }
  void ShowCursor(bool visible) override {
    CONSOLE_CURSOR_INFO cursor = savedCursor_;
    cursor.bVisible = visible ? TRUE : FALSE;
    ::SetConsoleCursorInfo(out_, &cursor);
  }
  void LeaveAt(int row) override {
    ::SetConsoleTextAttribute(out_, defaultAttr_);
    ::SetConsoleCursorInfo(out_, &savedCursor_);
    if (row > kRows) {
      ::SetConsoleCursorPosition(out_, At(kRows, 1));
      DWORD done = 0;
      ::WriteConsoleW(out_, L"\r\n", 2, &done, nullptr);
    } else {
      ::SetConsoleCursorPosition(out_, At(row, 1));
    }
  }

  HANDLE out_;
  bool colour_;
  SMALL_RECT window_;
  WORD defaultAttr_;
  COORD origin_{};
  CONSOLE_CURSOR_INFO savedCursor_{};
};

enum class InputKind { Console, Pipe, Other };

struct ConsoleState {
  bool started = false;
  ConsoleMode mode = ConsoleMode::Transcript;
  std::unique_ptr<ConsoleCells> cells;  // else the renderer or transcript of console.cc
  bool inputEnded = false;
  bool inputModeSaved = false;
  DWORD savedInputMode = 0;
  UINT savedOutputCodePage = 0;  // transcript mode on a console: its code page before
};

ConsoleState console;

// Shared with the control handler's thread.
std::atomic<long> stopType{-1};  // the first request's CTRL_* event; -1: none yet
std::atomic<bool> restoreOnExit{false};
ExitRestore exitRestore;
DWORD exitInputMode = 0;
bool exitInputModeSaved = false;

HANDLE StopEvent() {
  static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

bool Stopped() { return stopType.load() >= 0; }

HANDLE Input() { return ::GetStdHandle(STD_INPUT_HANDLE); }

InputKind KindOfInput() {
  const HANDLE in = Input();
  DWORD mode = 0;
  if (!Usable(in)) return InputKind::Other;
  if (::GetConsoleMode(in, &mode)) return InputKind::Console;
  return ::GetFileType(in) == FILE_TYPE_PIPE ? InputKind::Pipe : InputKind::Other;
}

void RestoreForExit() {
  if (!restoreOnExit.load()) return;
  const ExitRestore& r = exitRestore;
  if (r.cells) {
    ::SetConsoleTextAttribute(r.out, r.attr);
    ::SetConsoleCursorInfo(r.out, &r.cursor);
    ::SetConsoleCursorPosition(r.out, r.lastRow);
    DWORD done = 0;
    ::WriteConsoleW(r.out, L"\r\n", 2, &done, nullptr);
  } else if (!r.sequence.empty()) {
    DWORD done = 0;
    ::WriteFile(r.out, r.sequence.data(), static_cast<DWORD>(r.sequence.size()), &done, nullptr);
  }
  if (exitInputModeSaved) ::SetConsoleMode(Input(), exitInputMode);
}

BOOL WINAPI OnControl(DWORD type) {
  long none = -1;
  if (stopType.compare_exchange_strong(none, static_cast<long>(type))) {
    // The run stops at its next safe point; a wait for a key returns now.
    ::SetEvent(StopEvent());
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
      // Windows ends the process as soon as this returns: wait instead, so
      // that the run halts and ends (log written, semaphore removed); its
      // exit ends this thread.
      for (;;) ::Sleep(INFINITE);
    }
    return TRUE;
  }
  RestoreForExit();
  return FALSE;  // the system's own handler ends the process
}

void StartKeyboard() {
  console.inputEnded = false;
  const HANDLE in = Input();
  DWORD mode = 0;
  if (!Usable(in) || !::GetConsoleMode(in, &mode)) return;
  console.savedInputMode = mode;
  console.inputModeSaved = true;
  // Key events one by one, no echo; Ctrl-C stays a stop request.
  DWORD raw =
      mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_WINDOW_INPUT |
                                 ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
  raw |= ENABLE_PROCESSED_INPUT;
  ::SetConsoleMode(in, raw);
}

void RestoreKeyboard() {
  if (console.inputModeSaved) ::SetConsoleMode(Input(), console.savedInputMode);
  console.inputModeSaved = false;
}

// The key of a console input event: a character as its code page 437 byte,
// Esc as 27 (wine gives it without a character), arrows, function and other
// keys without a character as core::kKeyExtended; nothing for key releases, lone
// modifier keys and other events.
std::optional<int> KeyOf(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return std::nullopt;
  const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  const wchar_t ch = key.uChar.UnicodeChar;
  if (ch != 0) {
    if (const auto byte = win32::KeyByte(ch)) return *byte;
    return std::nullopt;
  }
  switch (key.wVirtualKeyCode) {
    case VK_ESCAPE:
      return 27;
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
      return std::nullopt;
    default:
      return core::kKeyExtended;
  }
}

std::optional<int> ConsoleKey() {
  const HANDLE in = Input();
  for (;;) {
    DWORD waiting = 0;
    if (!::GetNumberOfConsoleInputEvents(in, &waiting) || waiting == 0) return std::nullopt;
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!::ReadConsoleInputW(in, &record, 1, &got) || got == 0) return std::nullopt;
    if (const auto key = KeyOf(record)) return key;
  }
}

// Whether a byte of a redirected input can be read without waiting: always
// from a file; from a pipe when a byte is in it or its writer is gone (the
// read then ends the input).
bool InputReady() {
  const HANDLE in = Input();
  if (!Usable(in) || ::GetFileType(in) != FILE_TYPE_PIPE) return true;
  DWORD available = 0;
  if (!::PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr)) return true;
  return available > 0;
}

// One byte of a redirected standard input; nothing at its end (which is then
// remembered).
std::optional<unsigned char> ReadByte() {
  const HANDLE in = Input();
  unsigned char b = 0;
  DWORD got = 0;
  if (Usable(in) && ::ReadFile(in, &b, 1, &got, nullptr) && got == 1) return b;
  console.inputEnded = true;
  return std::nullopt;
}

}  // namespace

void Bell() {
  if (console.cells) {
    DWORD done = 0;
    ::WriteConsoleW(::GetStdHandle(STD_OUTPUT_HANDLE), L"\a", 1, &done, nullptr);
  } else {
    std::cout << '\a';
    std::cout.flush();
  }
}

namespace {

// Unix line ends also on what is written before the console starts
// (--version, an unknown option).
[[maybe_unused]] const bool binaryOutput = [] {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return true;
}();

}  // namespace

screen::OutputPort& StartConsole(screen::CodePage page) {
  if (console.started) return ConsolePort();
  console.started = true;
  // Every byte goes out as it is, "\n" included, as on the other systems.
  std::cout.flush();
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);

  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  const bool isConsole = Usable(out) && ::GetConsoleScreenBufferInfo(out, &info);
  console.mode = TerminalWanted(isConsole, info.srWindow.Bottom - info.srWindow.Top + 1,
                                info.srWindow.Right - info.srWindow.Left + 1)
                     ? ConsoleMode::Terminal
                     : ConsoleMode::Transcript;
  StartKeyboard();
  const bool colour = !EnvironmentSet("NO_COLOR");
  ExitRestore restore;
  restore.out = out;
  if (console.mode == ConsoleMode::Terminal && isConsole) {
    screen::DrawnScreen& port = ShowScreen(page);
    console.cells = std::make_unique<ConsoleCells>(out, port.Model(), info, colour);
    restore = console.cells->Restore();
    console.cells->Start();
    port.SetOutput(console.cells.get());
  } else if (console.mode == ConsoleMode::Terminal) {
    restore.sequence = ShowOnTerminal(page, kRows, kCols, colour, screen::Charset::Utf8);
  } else {
    if (isConsole) {
      // The transcript is UTF-8, also on a console too small for the screen.
      console.savedOutputCodePage = ::GetConsoleOutputCP();
      ::SetConsoleOutputCP(CP_UTF8);
    }
    ShowAsTranscript(page, screen::Charset::Utf8);
  }
  exitRestore = restore;
  exitInputMode = console.savedInputMode;
  exitInputModeSaved = console.inputModeSaved;
  restoreOnExit = console.mode == ConsoleMode::Terminal || console.inputModeSaved;
  StopEvent();
  ::SetConsoleCtrlHandler(OnControl, TRUE);
  return ConsolePort();
}

void EndConsole() {
  if (!console.started) return;
  console.started = false;
  restoreOnExit = false;
  if (console.cells) console.cells->Finish();
  FinishOutputs();
  RestoreKeyboard();
  if (console.savedOutputCodePage != 0) ::SetConsoleOutputCP(console.savedOutputCodePage);
  console.savedOutputCodePage = 0;
  console.cells.reset();
}

ConsoleMode Mode() { return console.mode; }

std::optional<std::string> StopRequested() {
  switch (stopType.load()) {
    case -1:
      return std::nullopt;
    case CTRL_C_EVENT:
      return "CTRL_C_EVENT";
    case CTRL_BREAK_EVENT:
      return "CTRL_BREAK_EVENT";
    case CTRL_CLOSE_EVENT:
      return "CTRL_CLOSE_EVENT";
    case CTRL_LOGOFF_EVENT:
      return "CTRL_LOGOFF_EVENT";
    case CTRL_SHUTDOWN_EVENT:
      return "CTRL_SHUTDOWN_EVENT";
    default:
      return "control event " + std::to_string(stopType.load());
  }
}

std::optional<int> WaitKey() {
  FlushOutput();
  for (;;) {
    if (Stopped() || console.inputEnded) return std::nullopt;
    const InputKind kind = KindOfInput();
    if (kind == InputKind::Console) {
      if (auto key = ConsoleKey()) return key;
      const HANDLE waitFor[] = {Input(), StopEvent()};
      if (::WaitForMultipleObjects(2, waitFor, FALSE, INFINITE) == WAIT_FAILED) {
        return std::nullopt;
      }
      continue;
    }
    if (kind == InputKind::Other || InputReady()) {
      const auto b = ReadByte();
      if (!b) return std::nullopt;
      return *b;
    }
    // A pipe with nothing in it yet: look again soon, or stop.
    ::WaitForSingleObject(StopEvent(), kPipePollMs);
  }
}

}  // namespace zephanor::platform
