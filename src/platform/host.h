#pragma once
// What each system's half (posix/, win32/) gives the portable files of the
// platform layer, the few calls that differ, and what the portable files
// give the halves in turn; declared once. The file system's part is in
// file_system.h.

#include <string>
#include <vector>

#include "screen/code_page.h"
#include "screen/drawn_screen.h"
#include "screen/output_port.h"

namespace zephanor::platform {

// The DOS error code for an error number of the host system (errno; on
// Windows, GetLastError()).
int DosCodeForHostError(int hostError);

// The program's arguments as the program's bytes, the program name first:
// main()'s on POSIX; on Windows the UTF-16 ones in UTF-8 (main()'s are in
// the ANSI code page, which cannot hold every letter).
std::vector<std::string> HostArguments(int argc, const char* const* argv);
// The environment as it is now, "NAME=value" entries as the program's bytes
// (on Windows from UTF-16, as the arguments).
std::vector<std::string> EnvironmentEntries();

// --- The console (console.cc) --------------------------------------------
enum class ConsoleMode { Terminal, Transcript };
// The mode StartConsole() chose.
ConsoleMode Mode();
// Brings the terminal or the transcript up to date now (the port's Flush).
// Done before every wait and at the end.
void FlushOutput();
// Waits for the given number of horizontal retrace periods of a 31.5 kHz
// display (terminal mode only): the pace of the session window's frames.
void RetraceWait(long periods);
// Sounds the terminal's or console's bell now.
void Bell();

// True when the environment variable is set and not empty; its value then.
bool EnvironmentSet(const char* name, std::string* value = nullptr);
// Terminal mode unless ZEPHANOR_SCREEN or TERM say otherwise: on a terminal
// or console whose window is at least 80 x 25.
bool TerminalWanted(bool isTerminal, int rows, int cols);
// Makes the console's port: the DOS screen in the given code page, shown by
// the system's own output (the Windows console), which the caller attaches.
screen::DrawnScreen& ShowScreen(screen::CodePage page);
// Makes the port and shows it on standard output through the VT renderer,
// started now; returns the sequence that puts the terminal back.
std::string ShowOnTerminal(screen::CodePage page, int rows, int cols, bool colour,
                           screen::Charset charset);
// Makes the port and shows it on standard output as a plain transcript.
void ShowAsTranscript(screen::CodePage page, screen::Charset charset);
// The port made last.
screen::OutputPort& ConsolePort();
// Finishes the renderer or transcript, detaches every output from the port
// and lets the port go.
void FinishOutputs();
// UTF-8 only when the locale's character set is UTF-8: the first of LC_ALL,
// LC_CTYPE and LANG that is set names it, as the C library would read it.
screen::Charset LocaleCharset();

}  // namespace zephanor::platform
