#include "driver/long_options.h"

#include <string_view>

#include "core/program.h"

namespace zephanor::driver {

LongOptions TakeLongOptions(int argc, const char* const* argv) {
  LongOptions options;
  for (int i = 0; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (i == 0 || word.substr(0, 2) != "--") {
      options.DosArgs.push_back(argv[i]);
    } else if (word == "--help") {
      options.Help = true;
    } else if (word == "--version") {
      options.Version = true;
    } else if (word == "--dry-run") {
      options.DryRun = true;
    } else if (word.starts_with("--codepage=")) {
      options.CodePage = std::string(word.substr(word.find('=') + 1));
    } else if (options.Unknown.empty()) {
      options.Unknown = std::string(word);
    }
  }
  return options;
}

std::string VersionLine() {
  return std::string(core::kProgName) + " " + std::string(core::kVersionStr);
}

}  // namespace zephanor::driver
