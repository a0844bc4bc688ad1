#pragma once
// The gateway's configuration file (QORM.CFG): finding it, reading the
// program's own keywords into the settings, and accepting or rejecting it.

#include <string>
#include <string_view>

#include "config/settings.h"
#include "config/text_lines.h"
#include "console/report_log.h"
#include "dosfs/dosfs.h"

namespace zephanor::config {

// Chooses the file (--config, else /C= in the upper-cased command line, or
// the current directory; then the main directory, except after --config,
// which names exactly one file), loads and checks it. Returns only when a
// file was loaded and accepted; otherwise the installed handlers end the run.
void LoadConfiguration(Settings& settings, std::string_view cmdLine, std::string_view mainDir,
                       platform::RunDirectories& directories, console::Io& io);

// Everything after a successful open of settings.CfgPath: reads the lines of
// the file's bytes into the settings, shows "Loaded!", names the log file,
// accepts or rejects the file and evaluates LOGLEVEL. A rejected file goes
// to the configuration-reading handler, which halts the run. A file saved as
// UTF-16 is refused before it is read, with a HaltRequest naming it; a UTF-8
// mark at its start is passed over.
void ReadConfiguration(Settings& settings, std::string_view bytes, console::Io& io);
// The same from the lines kept of a file read in pieces, its first bytes
// already looked at.
void ReadConfiguration(Settings& settings, const LineTally& lines, console::Io& io);

// Why the file read into the settings was refused (or could not be read).
struct Refusal {
  bool hasLines;        // it has lines: the program's keywords are what is missing
  std::string logLine;  // the log's words
  std::string cause;    // for the sysop's line on standard error
};
Refusal RefusalOf(const Settings& settings);

}  // namespace zephanor::config
