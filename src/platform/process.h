#pragma once
// The process as the program sees it: its command tail, its environment and
// the memory still free to it.

#include <cstdint>
#include <string>
#include <vector>

namespace zephanor::platform {

// The program's arguments as the program's bytes, the program name first, in
// the form main() takes them. On POSIX they are what the system gave; on
// Windows they are the UTF-16 command line in UTF-8, like every name and
// path, so that no letter outside the ANSI code page becomes "?" or another
// letter.
class ProgramArguments {
 public:
  ProgramArguments(int argc, const char* const* argv);
  int Count() const { return static_cast<int>(texts_.size()); }
  // Count() texts and a null pointer, valid while this lives.
  const char* const* Values() const { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<const char*> pointers_;
};

// The value of the environment entry of that name, as
// core::EnvironmentValueIn() finds it; "" when there is none.
// On Windows the environment is read in UTF-16, as the arguments are.
std::string EnvironmentValue(const std::string& name);
// Bytes of memory still available to the process.
std::int64_t FreeMemory();
// Bytes of stack still free.
std::int64_t FreeStack();

}  // namespace zephanor::platform
