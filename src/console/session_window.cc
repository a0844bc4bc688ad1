#include "console/session_window.h"

#include "core/run_requests.h"
#include "platform/console_io.h"

namespace zephanor::console {

PauseAnswer DebugPause(screen::OutputPort& port) {
  port.PausePrompt(" ENTER=Continue, S=Stop, N=Non-Stop ");
  platform::Tone(1600, 0.2);
  platform::Tone(1800, 0.2);
  platform::Tone(2000, 0.2);
  for (;;) {
    // When no key will ever come, the run goes on as after Enter.
    const int key = platform::WaitKey().value_or(13);
    switch (key) {
      case 13:
      case 27:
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
