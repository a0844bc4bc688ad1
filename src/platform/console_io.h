#pragma once
// How the screen, keyboard, speaker and delays reach the real machine:
// terminal mode (a terminal of at least 80 x 25) or transcript mode (plain
// text on standard output). Chosen once at start-up.

#include <optional>
#include <string>

#include "screen/code_page.h"
#include "screen/output_port.h"

namespace zephanor::platform {

// Decides the mode (ZEPHANOR_SCREEN, TERM, the size of the terminal), makes
// the port that shows the run there, its own texts drawn from the given code
// page, and prepares the keyboard. The port lives until EndConsole(), which
// puts the terminal back, as does a second stop request (below) that ends
// the process at once.
screen::OutputPort& StartConsole(screen::CodePage page);

// A request from outside to stop — SIGINT, SIGTERM or SIGHUP (on Windows: Ctrl-C,
// Ctrl-Break, closing the console, log-off, shutdown) — once one came: its name
// ("SIGTERM", "CTRL_C_EVENT"...), else nothing. The first request only asks the run to
// stop at its next safe point (a wait for a key then returns no key); a second one puts
// the terminal back and ends the process at once.
std::optional<std::string> StopRequested();
// Shows the last screen, puts the terminal back (default colours, cursor
// visible, keyboard mode, cursor below the output). Safe to call twice.
void EndConsole();

// Keyboard. A key is a byte code (13 Enter, 27 Esc, letters as typed);
// extended keys (arrows, function keys) come as core::kKeyExtended.
// Waits for the next key. Returns nothing when no key will ever come (the
// end of standard input when it is not a terminal).
std::optional<int> WaitKey();

// Speaker: a beep, and a tone of a frequency for a number of clock ticks of
// 1/18.2 second. Terminal mode only; silent and instant in transcript mode.
void Beep();
void Tone(int hertz, double ticks);

}  // namespace zephanor::platform
