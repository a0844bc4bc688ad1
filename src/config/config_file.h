#pragma once
// The gateway's configuration file (QORM.CFG): finding it, reading the
// program's own keywords into the settings, and accepting or rejecting it.

#include <optional>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "config/text_lines.h"
#include "console/log_file.h"
#include "console/report_log.h"
#include "core/failure.h"
#include "dosfs/dosfs.h"

namespace zephanor::config {

// The run finds and reads its configuration in these steps, handling a
// failure of the first place before it tries the second.

// The file the run reads first (settings.CfgPath): --config, else /C= in
// the upper-cased command line, else the current directory's; shown as
// attempted. A /C= without a file name halts.
void ChooseConfiguration(Settings& settings, std::string_view cmdLine, screen::OutputPort& port);
// Where the first place failed (except after --config, which names exactly
// one file): the main directory's file of the default name, or the current
// directory's without one; shown as attempted.
void ChooseSecondPlace(Settings& settings, std::string_view mainDir, screen::OutputPort& port);

// The configuration file as it is read: its first bytes say whether it was
// saved as UTF-16, which has a NUL beside every letter and is not read; a
// UTF-8 mark before the first line is not part of that line. The lines that
// count are kept, however big the file is.
class CfgBytes {
 public:
  CfgBytes();
  // Takes the next piece; false once nothing more is needed.
  bool Feed(std::string_view piece);
  // After the last piece.
  void End();
  bool Utf16() const { return utf16_; }
  const LineTally& Lines() const { return lines_; }

 private:
  bool Look();

  std::string head_;
  bool looked_ = false;
  bool utf16_ = false;
  LineTally lines_;
};

enum class ConfigPlace { First, Second };
// A configuration file as read, or the failure to read it, at the place of
// that attempt (the first place's handler goes on to the second place, the
// second's halts).
struct ConfigFile {
  CfgBytes bytes;
  std::optional<core::Failure> failure;
};
ConfigFile ReadConfigurationFile(const Settings& settings, dosfs::RunDirectories& directories,
                                 ConfigPlace where);

// Everything after a successful read of settings.CfgPath: reads the lines
// into the settings, shows "Loaded!", names the log file and accepts the
// file or refuses it (throws core::Failure for the configuration-reading
// handler, which halts the run). A file saved as UTF-16 is refused before it
// is read, with a HaltRequest naming it.
void ReadConfiguration(Settings& settings, std::string_view bytes, console::Io& io,
                       console::LogFile& logFile);
// The same from a file read in pieces.
void ReadConfiguration(Settings& settings, const ConfigFile& file, console::Io& io,
                       console::LogFile& logFile);
// LOGLEVEL, once the file is accepted: 1 and 2 log, any other level
// switches logging off for the whole run; without the keyword the default
// 1, said in the log.
void TakeLogLevel(const Settings& settings, console::LogQueue& log);

// Why the file read into the settings was refused (or could not be read).
struct Refusal {
  bool hasLines;        // it has lines: the program's keywords are what is missing
  std::string logLine;  // the log's words
  std::string cause;    // for the sysop's line on standard error
};
Refusal RefusalOf(const Settings& settings);

}  // namespace zephanor::config
