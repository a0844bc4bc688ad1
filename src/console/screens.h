#pragma once
// The banner that opens every run, and the help and version screens.

#include <string_view>

#include "screen/output_port.h"

namespace zephanor::console {

void ShowBanner(screen::OutputPort& port);
// The help screen; cfgFileName is the default configuration file's name.
void ShowHelp(screen::OutputPort& port, std::string_view cfgFileName);
void ShowVersion(screen::OutputPort& port);

}  // namespace zephanor::console
