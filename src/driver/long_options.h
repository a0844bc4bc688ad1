#pragma once
// The GNU long options beside the DOS switches: words of the command line
// that begin with "--" are taken out before the DOS command line is read,
// up to a word "--", which ends them.

#include <optional>
#include <string>
#include <vector>

namespace zephanor::driver {

struct LongOptions {
  bool Help = false;     // --help: the usage summary, exit code 0
  bool Version = false;  // --version: one line, exit code 0
  bool DryRun = false;   // --dry-run: the whole pass, nothing written
  // --config=PATH, --netmail=PATH, --writeto=PATH (or the path as the next
  // word): host paths, overriding /C=, /N=, /W=; empty when not given.
  std::string Config, Netmail, WriteTo;
  // The first word refused: an unknown option, or an option without its
  // value. Refused() says why.
  std::string Unknown;
  bool MissingArgument = false;
  // A DOS value switch cut short by a "/" right after its "=", and the long
  // option that takes its path.
  std::string CutSwitch, CutWord, CutRemedy;
  // --codepage=N (or N as the next word): the screen's code page, as given
  // last; empty when not given. The first value given that names none.
  std::string CodePage, BadCodePage;
  // --syslog[=FACILITY]: the facility's name, "mail" when none is given;
  // empty when the option is not given. The first value that names none.
  std::string SysLog;
  std::optional<std::string> BadFacility;
  // The arguments without the long options, the program name first.
  std::vector<const char*> DosArgs;
  // The long options as given, in their order, each value taken as the
  // next word beside its option ("--" that ends them left out).
  std::vector<std::string> Given;
};

LongOptions TakeLongOptions(int argc, const char* const* argv);

// The lines for standard error when the command line is refused before
// anything is done; empty when it is not.
std::string Refusal(const LongOptions& options);

// The line --version prints.
std::string VersionLine();
// The usage summary --help prints.
std::string UsageText();

}  // namespace zephanor::driver
