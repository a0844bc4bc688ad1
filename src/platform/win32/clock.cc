// The clock on Windows: local time from the C library, so that TZ applies as
// on the other systems.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <sys/timeb.h>
#include <time.h>
#include <windows.h>

#include "platform/local_time.h"

namespace zephanor::platform {

LocalTime LocalTimeAt(std::int64_t seconds) {
  const __time64_t at = seconds;
  struct tm parts {};
  _localtime64_s(&parts, &at);
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                   parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

double MonotonicSeconds() {
  LARGE_INTEGER count{}, frequency{};
  ::QueryPerformanceCounter(&count);
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::int64_t WallNow() {
  struct __timeb64 stamp {};
  _ftime64_s(&stamp);
  return static_cast<std::int64_t>(stamp.time) * 1000000000 +
         static_cast<std::int64_t>(stamp.millitm) * 1000000;
}

}  // namespace zephanor::platform
