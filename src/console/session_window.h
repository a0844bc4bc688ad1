#pragma once
// The framed session activity window, and the debug pause inside it.

namespace zephanor::console {

// Saves rows 1-25, columns 1-79 into SavedScreen, draws the animated window
// with WindowTitle and confines output to its text window.
void OpenSessionWindow();
// Full-screen text window, SavedScreen put back (when the window was open).
// Returns false when the window had never been opened.
bool CloseSessionWindow();
// Waits for Enter or Esc (continue), S (stop: the normal end of the run) or
// N (no further pauses).
void DebugPause();

}  // namespace zephanor::console
