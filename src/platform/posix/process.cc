#include "platform/process.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/posix/host.h"

extern char** environ;

namespace zephanor::platform {

namespace {

constexpr std::int64_t kDefaultStack = 8 * 1024 * 1024;

// Where the stack of the main thread ends (its highest address), where the
// thread can tell; 0 where it cannot.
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
  return 0;
}

// A frame address, near the stack's top when taken during start-up.
[[gnu::noinline]] std::uintptr_t FrameHere() {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

// Noted during start-up, before main runs: the stack's top, else a frame
// near it.
const std::uintptr_t kStartupStackTop = std::max(StackTop(), FrameHere());

}  // namespace

std::vector<std::string> HostArguments(int argc, const char* const* argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::vector<std::string> EnvironmentEntries() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return entries;
}

std::int64_t FreeMemory() {
  // An unknown amount (-1) counts as 0.
  std::int64_t available = std::max<std::int64_t>(posix::AvailableMemory(), 0);
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    // Capped before the cast, as a larger unsigned limit would turn negative. A limit of 1024 MiB
    // with 300 MiB mapped leaves room for 724 MiB.
    const std::int64_t room = static_cast<std::int64_t>(std::min<rlim_t>(
                                  limit.rlim_cur, std::numeric_limits<std::int64_t>::max())) -
                              posix::VirtualSize();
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
  // The stack grows downwards: with the top 1 MiB above this frame and a limit of 8 MiB, 7 MiB are
  // free.
  const std::int64_t used = here < top ? static_cast<std::int64_t>(top - here) : 0;
  return std::clamp<std::int64_t>(size - used, 0, size);
}

}  // namespace zephanor::platform
