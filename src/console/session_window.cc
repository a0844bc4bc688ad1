#include "console/session_window.h"

#include "core/keys_and_tones.h"
#include "core/run_requests.h"
#include "platform/console_io.h"

namespace zephanor::console {

namespace {

// The pause's rising tones.
constexpr core::Tone kPauseTones[] = {{1600, 0.2}, {1800, 0.2}, {2000, 0.2}};

}  // namespace

PauseAnswer DebugPause(screen::OutputPort& port) {
  port.PausePrompt(" ENTER=Continue, S=Stop, N=Non-Stop ");
  for (const core::Tone& tone : kPauseTones) platform::Tone(tone.hertz, tone.ticks);
  for (;;) {
    // When no key will ever come, the run goes on as after Enter.
    const int key = platform::WaitKey().value_or(core::kKeyEnter);
    switch (key) {
      case core::kKeyEnter:
      case core::kKeyEscape:
        return PauseAnswer::Continue;
      case 'S':
      case 's':
        port.ClearWindow();
        throw core::EndRequest{};
      case 'N':
      case 'n':
        port.ClearWindow();
        return PauseAnswer::NonStop;
      default:
        break;
    }
  }
}

}  // namespace zephanor::console
