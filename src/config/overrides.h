#pragma once
// Completing the settings after the configuration file: the command-line
// overrides, the directory write tests, the log size limit and the settings
// summary. Called once each, in this order.

#include <memory>
#include <string_view>

#include "config/settings.h"
#include "console/log_file.h"
#include "console/report_log.h"
#include "dosfs/directory.h"
#include "dosfs/dosfs.h"

namespace zephanor::config {

// /DEBUG, /N= and /W= of the upper-cased command line, then LINESTOCHECK.
// An empty /N= or /W= value halts the run (throws core::HaltRequest).
void ApplyOverrides(Settings& settings, std::string_view cmdLine, screen::OutputPort& port);

// The directories the run works in, opened once from their DOS paths.
struct WorkDirs {
  std::unique_ptr<dosfs::Directory> netmail;
  std::unique_ptr<dosfs::Directory> writeTo;  // WriteTo mode, when not the netmail one
  bool writeToIsNetmail = false;
  // The directory another run holds, when one does: nothing was touched.
  const dosfs::Directory* held = nullptr;

  // The WriteTo directory's handle; nullptr outside WriteTo mode.
  dosfs::Directory* WriteTo() const { return writeToIsNetmail ? netmail.get() : writeTo.get(); }
};

// Makes sure the netmail (and WriteTo) directory ends in "\", opens it,
// takes it for the run and proves it can be written to. A failure is thrown
// at its place: the netmail directory's handler halts the run, the WriteTo
// directory's leads to the create prompt, which ends it. A directory
// another run holds is left untouched and named in dirs.held. The paths
// resolve through the run's directories.
void CheckWorkPaths(Settings& settings, WorkDirs& dirs,
                    const dosfs::RunDirectories& paths = dosfs::RunDirectories());

// Turns LOGSIZE into the log's purge limit and the summary's purge note, and
// while logging is on purges a log file longer than the limit (shown and
// logged); a failure to measure or delete it is thrown at its place.
void PrepareLogSize(Settings& settings, console::Io& io, console::LogFile& logFile);

// The settings summary on the screen, with its main lines logged.
void ShowSettingsSummary(const Settings& settings, console::Io& io,
                         const console::LogFile& logFile);

}  // namespace zephanor::config
