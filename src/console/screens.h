#pragma once
// The banner that opens every run, and the help and version screens.

#include <string_view>

namespace zephanor::console {

void ShowBanner();
// The help screen; cfgFileName is the default configuration file's name.
void ShowHelp(std::string_view cfgFileName);
void ShowVersion();

}  // namespace zephanor::console
