// What the console does the same on every system: the choice of mode, the
// speaker and the delays (silent and instant in transcript mode).

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/console_io.h"
#include "platform/host.h"
#include "screen/screen.h"

namespace zephanor::platform {

namespace {

void Pause(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace

bool EnvironmentSet(const char* name, std::string* value) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return false;
  if (value) *value = v;
  return true;
}

bool TerminalWanted(bool isTerminal, int rows, int cols) {
  std::string forced;
  if (EnvironmentSet("ZEPHANOR_SCREEN", &forced)) {
    if (forced == "terminal") return true;
    if (forced == "transcript") return false;
  }
  std::string term;
  if (EnvironmentSet("TERM", &term) && term == "dumb") return false;
  return isTerminal && rows >= screen::kRows && cols >= screen::kCols;
}

void FlushOutput() {
  if (screen::ScreenOutput* out = screen::TheScreen().output()) out->Flush();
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
