#pragma once
// The run from start-up to the exit code: the numbered sections in their
// fixed order, the session start, the directory scan and the message loop.

namespace zephanor::driver {

// Runs one whole session and returns the exit code (0, 1, 2 or 3).
int RunProgram(int argc, const char* const* argv);

}  // namespace zephanor::driver
