#pragma once
// What the sysop reads on standard error about a run: the one cause of its
// end and the warnings about what to mend though it went on; and the paths
// such a line names, as they stand on disk and spelled as the sysop wrote
// them.

#include <string>
#include <vector>

#include "dosfs/dosfs.h"
#include "driver/error_model.h"

namespace zephanor::driver {

class Diagnostics {
 public:
  // Paths resolve through the run's directories; names are spelled as they
  // stand in what the sysop wrote: the command line, the environment and the
  // long options (sysopText), and the configuration file (cfgText). All
  // must outlive it.
  Diagnostics(const dosfs::RunDirectories& directories, const std::string& sysopText,
              const std::string& cfgText)
      : directories_(directories), sysopText_(sysopText), cfgText_(cfgText) {}

  // Keeps the first cause of a run's end: a later failure (the log of a
  // halting run, say) does not hide it.
  void Diagnose(const std::string& text) {
    if (cause_.empty()) cause_ = text;
  }
  void Warn(const std::string& text) { warnings_.push_back(text); }
  // "<path as on disk>: <cause>" (without the program's name); empty for a
  // run that did its job.
  const std::string& Cause() const { return cause_; }
  const std::vector<std::string>& Warnings() const { return warnings_; }

  // The path a DOS path names on disk; where a directory on the way is
  // missing, the path up to it, its name spelled as the sysop wrote it.
  std::string OnDisk(std::string dosPath) const;
  // What the last failure the error model recorded named and why:
  // "path: cause".
  std::string FailureText(const ErrorModel& errors) const;

 private:
  // A host path whose last name does not exist, that name spelled as the
  // sysop wrote it.
  std::string AsWritten(std::string path) const;

  const dosfs::RunDirectories& directories_;
  const std::string& sysopText_;
  const std::string& cfgText_;
  std::string cause_;
  std::vector<std::string> warnings_;
};

}  // namespace zephanor::driver
