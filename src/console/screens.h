#pragma once
// The banner that opens every run, and the help and version screens.

namespace zephanor::console {

void ShowBanner();
// Both end the run with exit code 0 (they throw driver::RunEnded).
[[noreturn]] void ShowHelp();
[[noreturn]] void ShowVersion();

}  // namespace zephanor::console
