#pragma once
// What happens with the command tail before the configuration is read: the
// help and version switches, the session header in the log, the checks that
// refuse a malformed tail, and the main directory from the environment.

#include <string>

namespace zephanor::driver {

// Section 2: keeps the upper-cased tail; shows the help or version screen
// (and ends the run) when it asks for one.
void CheckHelpAndVersion(const std::string& commandTail);
// Section 3: logging on, the session header queued, the banner.
void StartSessionLog();
// Section 4: refuses a tail without "=" or "/", and the hyphen switches.
void CheckCommandLine();
// Section 5: MainDir from the environment variable named like the program,
// and the default log file name.
void FindMainDirectory();

}  // namespace zephanor::driver
