// The process on Windows: the arguments and the environment in UTF-16, as
// the program's bytes (UTF-8), free memory and stack from the Win32 API.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/process.h"
#include "platform/win32/host.h"

// The C library's own splitting of the command line into arguments, in
// UTF-16: what it gives a wmain(). No declaration in the public headers.
extern "C" {
struct CrtStartupInfo {
  int newMode;
};
__declspec(dllimport) int __cdecl __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env,
                                                 int expandWildcards, CrtStartupInfo* info);
}

namespace zephanor::platform {

namespace {

// The block GetEnvironmentStringsW gives, freed with it.
class EnvironmentBlock {
 public:
  EnvironmentBlock() : block_(::GetEnvironmentStringsW()) {}
  ~EnvironmentBlock() {
    if (block_ != nullptr) ::FreeEnvironmentStringsW(block_);
  }
  EnvironmentBlock(const EnvironmentBlock&) = delete;
  EnvironmentBlock& operator=(const EnvironmentBlock&) = delete;
  const wchar_t* get() const { return block_; }

 private:
  wchar_t* block_;
};

}  // namespace

std::vector<std::string> HostArguments(int argc, const char* const* argv) {
  int count = 0;
  wchar_t** wide = nullptr;
  wchar_t** env = nullptr;
  // No wildcard is expanded: "*" and "?" reach the program as typed, as
  // they do on POSIX when quoted. The new-handler mode the call sets is the
  // C library's default, which the program never changes.
  CrtStartupInfo info{0};
  if (__wgetmainargs(&count, &wide, &env, 0, &info) < 0 || wide == nullptr || count != argc) {
    // Not expected; the C library's own then, in the ANSI code page.
    std::vector<std::string> texts;
    for (int i = 0; i < argc; ++i) texts.push_back(win32::TextFromAnsi(argv[i]));
    return texts;
  }
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) texts.push_back(win32::TextFromWide(wide[i]));
  return texts;
}

std::vector<std::string> EnvironmentEntries() {
  std::vector<std::string> entries;
  const EnvironmentBlock block;
  // Entries end with a NUL each, the block with an empty one.
  for (const wchar_t* entry = block.get(); entry != nullptr && *entry != L'\0';) {
    const std::wstring_view text(entry);
    entries.push_back(win32::TextFromWide(text));
    entry += text.size() + 1;
  }
  return entries;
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
