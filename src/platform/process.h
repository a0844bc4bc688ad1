#pragma once
// The process as the program sees it: its command tail, its environment and
// the memory still free to it.

#include <cstdint>
#include <string>

namespace zephanor::platform {

// The arguments after the program name, joined by single blanks, leading
// blanks removed and trailing blanks kept.
std::string CommandTail(int argc, const char* const* argv);
// The value of the environment entry whose name matches exactly and is
// followed by "=", a blank or the end of the entry; "" when there is none.
std::string EnvironmentValue(const std::string& name);
// Bytes of memory still available to the process.
std::int64_t FreeMemory();
// Bytes of stack still free.
std::int64_t FreeStack();

}  // namespace zephanor::platform
