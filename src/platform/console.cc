// What the console does the same on every system: the choice of mode, the
// speaker and the delays (silent and instant in transcript mode), the
// locale's character set and the outputs on standard output (the VT
// renderer, the transcript).

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/console_io.h"
#include "platform/host.h"
#include "screen/drawn_screen.h"
#include "screen/screen.h"
#include "screen/terminal.h"
#include "screen/transcript.h"

namespace zephanor::platform {

namespace {

void Pause(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The port of the console, made at its start and kept until its end (the
// process's one console, like the signal state of the halves): the DOS
// screen with the renderer that shows it on standard output, or the
// transcript.
struct Outputs {
  std::unique_ptr<screen::OutputPort> port;
  std::unique_ptr<screen::Terminal> terminal;
  screen::DrawnScreen* screen = nullptr;
  screen::Transcript* transcript = nullptr;
};
Outputs outputs;

}  // namespace

screen::DrawnScreen& ShowScreen(screen::CodePage page) {
  auto port = std::make_unique<screen::DrawnScreen>(page, RetraceWait);
  outputs.screen = port.get();
  outputs.port = std::move(port);
  return *outputs.screen;
}

std::string ShowOnTerminal(screen::CodePage page, int rows, int cols, bool colour,
                           screen::Charset charset) {
  screen::DrawnScreen& port = ShowScreen(page);
  outputs.terminal =
      std::make_unique<screen::Terminal>(std::cout, port.Model(), rows, cols, colour, charset);
  std::string restore = outputs.terminal->RestoreSequence();
  outputs.terminal->Start();
  port.SetOutput(outputs.terminal.get());
  return restore;
}

void ShowAsTranscript(screen::CodePage page, screen::Charset charset) {
  // Between messages the transcript writes at most once a second.
  auto port = std::make_unique<screen::Transcript>(std::cout, page, charset, [] {
    return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
  });
  outputs.transcript = port.get();
  outputs.port = std::move(port);
}

screen::OutputPort& ConsolePort() { return *outputs.port; }

void FinishOutputs() {
  if (outputs.terminal) outputs.terminal->Finish();
  if (outputs.transcript) outputs.transcript->Finish();
  std::cout.flush();
  if (outputs.screen) outputs.screen->SetOutput(nullptr);
  outputs = Outputs{};
}

bool EnvironmentSet(const char* name, std::string* value) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return false;
  if (value) *value = v;
  return true;
}

bool TerminalWanted(bool isTerminal, int rows, int cols) {
  std::string forced, term;
  EnvironmentSet("ZEPHANOR_SCREEN", &forced);
  EnvironmentSet("TERM", &term);
  return screen::TerminalWanted(forced, term, isTerminal, rows, cols);
}

screen::Charset LocaleCharset() {
  std::string locale;
  if (!EnvironmentSet("LC_ALL", &locale) && !EnvironmentSet("LC_CTYPE", &locale))
    EnvironmentSet("LANG", &locale);
  return screen::LocaleCharset(locale);
}

void FlushOutput() {
  if (outputs.port) outputs.port->Flush();
}

void Beep() {
  if (Mode() != ConsoleMode::Terminal) return;
  FlushOutput();
  Bell();
}

void Tone(int /*hertz*/, double ticks) {
  if (Mode() != ConsoleMode::Terminal) return;
  FlushOutput();
  Bell();
  Pause(ticks / 18.2);
}

void RetraceWait(long periods) {
  if (Mode() != ConsoleMode::Terminal) return;
  FlushOutput();
  Pause(static_cast<double>(periods) / 31500.0);
}

}  // namespace zephanor::platform
