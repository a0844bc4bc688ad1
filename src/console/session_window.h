#pragma once
// The debug pause inside the session activity window.

#include "screen/output_port.h"

namespace zephanor::console {

enum class PauseAnswer {
  Continue,  // Enter or Esc, or no key will ever come
  NonStop,   // N: no further pauses
};
// Shows the prompt bar, sounds the pause's tones and waits for Enter or Esc,
// S or N. S (stop) clears the window and asks for the normal end of the run
// (throws core::EndRequest); N clears the window.
PauseAnswer DebugPause(screen::OutputPort& port);

}  // namespace zephanor::console
