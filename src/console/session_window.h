#pragma once
// The framed session activity window, and the debug pause inside it.

#include <string>

namespace zephanor::console {

// Saves rows 1-25, columns 1-79, draws the animated window with the title
// and confines output to its text window. Returns the saved image.
std::string OpenSessionWindow(const std::string& title);
// Full-screen text window, the saved image put back. Returns false (and
// changes nothing) when the window had never been opened (no image).
bool CloseSessionWindow(const std::string& savedScreen);

enum class PauseAnswer {
  Continue,  // Enter or Esc, or no key will ever come
  NonStop,   // N: no further pauses
};
// Waits for Enter or Esc, S or N. S (stop) asks for the normal end of the
// run (throws core::EndRequest).
PauseAnswer DebugPause();

}  // namespace zephanor::console
