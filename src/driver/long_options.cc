/*
 * Splits the command line into long options and the words left for the DOS switches, and builds
 * the refusal, version and usage texts. TakeLongOptions walks the arguments once and does not stop
 * at a mistake: it notes the first of each kind in LongOptions and reads on. Refusal then turns
 * those notes into one message, so a caller asks it before acting on the options. The table of
 * value options serves both the parser and the search for cut DOS switches.
 */
#include "driver/long_options.h"

#include <string_view>

#include "console/system_log.h"
#include "core/program.h"
#include "core/text.h"
#include "screen/code_page.h"

namespace zephanor::driver {

namespace {

// An option with a value: "--name=VALUE" or "--name VALUE".
struct ValueOption {
  std::string_view name;  // "--netmail"
  std::string_view dos;   // the switch it stands for, "/N="; "" for none
  // A pointer to the member that takes the value, so one loop can fill whichever field the option
  // names.
  std::string LongOptions::*value;
};

constexpr ValueOption kValueOptions[] = {
    {"--config", "/C=", &LongOptions::Config},
    {"--netmail", "/N=", &LongOptions::Netmail},
    {"--writeto", "/W=", &LongOptions::WriteTo},
    {"--codepage", "", &LongOptions::CodePage},
};

constexpr std::string_view kSysLog = "--syslog=";
constexpr const char* kDefaultFacility = "mail";

// A DOS value switch followed at once by "/" has an empty value, and the
// rest of the path reads as switches ("/var" holds "/V").
void FindCutSwitch(std::string_view word, LongOptions& options) {
  // The first cut switch found is kept; later words do not replace it.
  if (!options.CutSwitch.empty()) return;
  // The search runs on an upper-case copy so that "/n=/var" is found too, while the offset is
  // applied to the word as typed. This counts on both having the same length.
  const std::string upper = core::UpperCase(std::string(word));
  for (const ValueOption& option : kValueOptions) {
    // With no switch to look for, the search would be for "/" alone and would match nearly any DOS
    // switch.
    if (option.dos.empty()) continue;
    // "/DEBUG/N=/var" gives offset 6, so CutWord becomes "/N=/var" and CutRemedy "--netmail=PATH".
    const std::size_t at = upper.find(std::string(option.dos) + "/");
    if (at == std::string::npos) continue;
    options.CutSwitch = option.dos;
    options.CutWord = std::string(word.substr(at));
    options.CutRemedy = std::string(option.name) + "=PATH";
    return;
  }
}

}  // namespace

LongOptions TakeLongOptions(int argc, const char* const* argv) {
  LongOptions options;
  bool ended = false;
  for (int i = 0; i < argc; ++i) {
    const std::string_view word = argv[i];
    // The program name stays first in DosArgs whatever it looks like, and after "--" each word
    // goes there, a second "--" included.
    if (i == 0 || ended || word.substr(0, 2) != "--") {
      // Only the pointer is kept, so the argument strings must outlive the returned options.
      options.DosArgs.push_back(argv[i]);
      if (i > 0) FindCutSwitch(word, options);
      continue;
    }
    if (word == "--") {
      ended = true;
      continue;
    }
    // Added before the word is recognized, because the branch that takes a value from the next
    // word extends this last entry.
    options.Given.emplace_back(word);
    if (word == "--help") {
      options.Help = true;
    } else if (word == "--version") {
      options.Version = true;
    } else if (word == "--dry-run") {
      options.DryRun = true;
    } else if (word == "--syslog") {
      // Its value is optional, so it is never the next word.
      options.SysLog = kDefaultFacility;
    } else if (word.substr(0, kSysLog.size()) == kSysLog) {
      options.SysLog = std::string(word.substr(kSysLog.size()));
      // The last facility given is the one used, but the first bad one is remembered. BadFacility
      // is an optional so that even an empty value can be held as bad.
      if (!options.BadFacility && !console::FacilityNamed(options.SysLog)) {
        options.BadFacility = options.SysLog;
      }
    } else {
      bool known = false;
      for (const ValueOption& option : kValueOptions) {
        if (word == option.name) {
          known = true;
          if (i + 1 < argc) {
            // Takes the next word as it stands, even one that begins with "--": "--config --help"
            // reads a file named "--help" and shows no help.
            options.*option.value = argv[++i];
            options.Given.back() += std::string(" ") + argv[i];
          }
        } else if (word.substr(0, option.name.size() + 1) == std::string(option.name) + "=") {
          known = true;
          options.*option.value = std::string(word.substr(option.name.size() + 1));
        } else {
          // Skips the checks below for options this word does not name; their values are still
          // empty and would count as missing.
          continue;
        }
        // Unknown and MissingArgument are set together and only while Unknown is empty, so the
        // flag always describes the word held there.
        if ((options.*option.value).empty() && options.Unknown.empty()) {
          options.Unknown = std::string(option.name);
          options.MissingArgument = true;
        }
        // Each value is checked, not only the one that counts: a wrong one
        // is a mistake whatever follows it.
        if (option.value == &LongOptions::CodePage && !options.CodePage.empty() &&
            options.BadCodePage.empty() && !screen::ScreenCodePageNumbered(options.CodePage)) {
          options.BadCodePage = options.CodePage;
        }
      }
      if (!known && options.Unknown.empty()) options.Unknown = std::string(word);
    }
  }
  return options;
}

// Reports one mistake, by a fixed rank and not by place on the command line. MissingArgument is
// tested first because it sets Unknown as well, which would otherwise read as an unrecognized
// option.
std::string Refusal(const LongOptions& options) {
  if (options.MissingArgument) {
    return "zephanor: option '" + core::CaretNotation(options.Unknown) +
           "' requires an argument\n" + "Try 'zephanor --help' for more information.\n";
  }
  if (!options.Unknown.empty()) {
    return "zephanor: unrecognized option '" + core::CaretNotation(options.Unknown) + "'\n" +
           "Try 'zephanor --help' for more information.\n";
  }
  if (!options.BadCodePage.empty()) {
    return "zephanor: invalid argument '" + core::CaretNotation(options.BadCodePage) +
           "' for '--codepage'\n" + "Valid arguments are: 437, 850, 852, 865, 866\n" +
           "Try 'zephanor --help' for more information.\n";
  }
  if (options.BadFacility) {
    return "zephanor: invalid argument '" + core::CaretNotation(*options.BadFacility) +
           "' for '--syslog'\n" + "Valid arguments are: " + console::FacilityNames() + "\n" +
           "Try 'zephanor --help' for more information.\n";
  }
  if (!options.CutSwitch.empty()) {
    return "zephanor: " + core::CaretNotation(options.CutWord) +
           ": \"/\" ends a switch value, so " + options.CutSwitch +
           " has none; write the path with backslashes or use " + options.CutRemedy + "\n";
  }
  return "";
}

// Has no line end of its own, unlike the usage and refusal texts; the caller adds it.
std::string VersionLine() {
  return std::string(core::kProgName) + " " + std::string(core::kVersionStr) + " (" +
         std::string(core::kPackageVersion) + ")";
}

// The code pages are written out by hand both here and in Refusal, so a change to the accepted
// pages has to reach both texts.
std::string UsageText() {
  return "Usage: zephanor [OPTION]... [/C=FILE] [/N=DIR] [/W=DIR] [/DEBUG]\n"
         "Prepare inbound FidoNet netmail for the reply feature of the QORM gateway:\n"
         "one pass over the netmail directory, reported in a log file.\n"
         "\n"
         "      --config=PATH    read this configuration file (a host path) and no other\n"
         "      --netmail=PATH   work on this netmail directory, like /N=\n"
         "      --writeto=PATH   write formatted messages to this directory, like /W=\n"
         "      --dry-run        make the whole pass but write nothing\n"
         "      --codepage=N     the screen's code page: 437 (default), 850, 852, 865, 866\n"
         "      --syslog[=FACILITY]\n"
         "                       also send each log entry to the system log (syslog, on\n"
         "                       Windows the event log); FACILITY: mail (default), daemon,\n"
         "                       user, local0 to local7\n"
         "      --help           display this help and exit\n"
         "      --version        output version information and exit\n"
         "      --               end of the long options\n"
         "An option with a value also takes it as the next word (--netmail PATH).\n"
         "\n"
         "DOS switches (a value ends at a blank or \"/\"; write it with backslashes):\n"
         "  /C=FILE   configuration file          /N=DIR   netmail directory\n"
         "  /W=DIR    WriteTo directory           /DEBUG   pause after each message\n"
         "  /V        version screen              /?       DOS help screen\n"
         "\n"
         "Environment:\n"
         "  ZEPHANOR             the main directory (configuration, semaphore, log)\n"
         "  ZEPHANOR_DRIVE_X     the host directory of DOS drive X: (default /)\n"
         "  ZEPHANOR_SCREEN      'terminal' or 'transcript'\n"
         "  ZEPHANOR_CODEPAGE    the screen's code page when --codepage is not given\n"
         "  NO_COLOR             no colours on a terminal\n"
         "\n"
         "Exit status:\n"
         "  0  no message formatted        1  one or more messages formatted\n"
         "  2  halted by an error          3  another run is working (semaphore)\n"
         "\n"
         "The manual page zephanor(1) says more.\n";
}

}  // namespace zephanor::driver
