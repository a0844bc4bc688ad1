// The process on Windows: the C library's arguments and environment as the
// program's bytes (from the ANSI code page), free memory and stack from the
// Win32 API.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/process.h"
#include "platform/win32/host.h"

namespace zephanor::platform {

// The C library's copy of the environment, so that its changes are seen.
char** EnvironmentEntries() { return _environ; }

std::string ProgramText(std::string_view text) { return win32::NameFromAnsi(text); }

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
