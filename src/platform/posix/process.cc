#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "platform/process.h"

extern char** environ;

namespace zephanor::platform {

namespace {

constexpr std::int64_t kDefaultStack = 8 * 1024 * 1024;

// The value of a "Name:  1234 kB" line of /proc/meminfo, in bytes; -1 when
// there is none.
std::int64_t MemInfoBytes(const std::string& field) {
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, field.size() + 1, field + ":") != 0) continue;
    std::istringstream value(line.substr(field.size() + 1));
    std::int64_t kb = -1;
    if (value >> kb) return kb * 1024;
  }
  return -1;
}

// The process's current virtual size in bytes, 0 when unknown.
std::int64_t VirtualSize() {
  std::ifstream in("/proc/self/statm");
  std::int64_t pages = 0;
  if (!(in >> pages)) return 0;
  return pages * sysconf(_SC_PAGESIZE);
}

// Where the stack of the main thread ends (its highest address). Noted during
// start-up, before main runs, as a fallback where the thread cannot tell.
std::uintptr_t StackTop() {
#if defined(__GLIBC__)
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* low = nullptr;
    std::size_t size = 0;
    const bool known = pthread_attr_getstack(&attr, &low, &size) == 0;
    pthread_attr_destroy(&attr);
    if (known) return reinterpret_cast<std::uintptr_t>(low) + size;
  }
#endif
  static const std::uintptr_t noted = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  return noted;
}

const std::uintptr_t kStartupStackTop = StackTop();

}  // namespace

std::string CommandTail(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  tail.erase(0, std::min(tail.find_first_not_of(' '), tail.size()));
  return tail;
}

std::string EnvironmentValue(const std::string& name) {
  if (name.empty() || environ == nullptr) return "";
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (text.substr(0, name.size()) != name) continue;
    if (text.size() == name.size()) return "";
    const char next = text[name.size()];
    if (next == '=' || next == ' ') return std::string(text.substr(name.size() + 1));
  }
  return "";
}

std::int64_t FreeMemory() {
  std::int64_t available = MemInfoBytes("MemAvailable");
  if (available < 0) {
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    available = pages > 0 ? static_cast<std::int64_t>(pages) * sysconf(_SC_PAGESIZE) : 0;
  }
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const std::int64_t room = static_cast<std::int64_t>(std::min<rlim_t>(
                                  limit.rlim_cur, std::numeric_limits<std::int64_t>::max())) -
                              VirtualSize();
    available = std::min(available, std::max<std::int64_t>(room, 0));
  }
  return available;
}

std::int64_t FreeStack() {
  std::int64_t size = kDefaultStack;
  struct rlimit limit {};
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    size = static_cast<std::int64_t>(
        std::min<rlim_t>(limit.rlim_cur, std::numeric_limits<std::int64_t>::max()));
  }
  // The frame address, not a local's: sanitizers may move locals off the stack.
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  const std::uintptr_t top = std::max(StackTop(), kStartupStackTop);
  const std::int64_t used = here < top ? static_cast<std::int64_t>(top - here) : 0;
  return std::clamp<std::int64_t>(size - used, 0, size);
}

}  // namespace zephanor::platform
