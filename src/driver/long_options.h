#pragma once
// The GNU long options beside the DOS switches: words of the command line
// that begin with "--" are taken out before the DOS command line is read.

#include <optional>
#include <string>
#include <vector>

namespace zephanor::driver {

struct LongOptions {
  bool Help = false;     // --help: the help screen, exit code 0
  bool Version = false;  // --version: one line, exit code 0
  bool DryRun = false;   // --dry-run: the whole pass, nothing written
  // --codepage=N: the screen's code page, as given (checked by main).
  std::optional<std::string> CodePage;
  std::string Unknown;   // the first "--" word that is none of these
  // The arguments without the long options, the program name first.
  std::vector<const char*> DosArgs;
};

LongOptions TakeLongOptions(int argc, const char* const* argv);

// The line --version prints.
std::string VersionLine();

}  // namespace zephanor::driver
