// The process on Windows: the command tail and the environment of the C
// library as the program's bytes (host.h), free memory and stack from
// the Win32 API.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/process.h"
#include "platform/win32/host.h"

namespace zephanor::platform {

std::string CommandTail(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += win32::NameFromAnsi(argv[i]);
  }
  tail.erase(0, std::min(tail.find_first_not_of(' '), tail.size()));
  return tail;
}

// The C library's copy of the environment, so that its changes are seen.
std::string EnvironmentValue(const std::string& name) {
  if (name.empty() || _environ == nullptr) return "";
  for (char** entry = _environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (text.substr(0, name.size()) != name) continue;
    if (text.size() == name.size()) return "";
    const char next = text[name.size()];
    if (next == '=' || next == ' ') return win32::NameFromAnsi(text.substr(name.size() + 1));
  }
  return "";
}

std::int64_t FreeMemory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!::GlobalMemoryStatusEx(&status)) return 0;
  // Physical memory still available, capped by the address space left.
  return static_cast<std::int64_t>(std::min(status.ullAvailPhys, status.ullAvailVirtual));
}

std::int64_t FreeStack() {
  ULONG_PTR low = 0, high = 0;
  ::GetCurrentThreadStackLimits(&low, &high);
  // The frame address, not a local's, as on the other systems.
  const auto here = reinterpret_cast<ULONG_PTR>(__builtin_frame_address(0));
  if (here <= low || here > high) return 0;
  return static_cast<std::int64_t>(here - low);
}

}  // namespace zephanor::platform
