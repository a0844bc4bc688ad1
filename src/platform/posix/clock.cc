// Local time from the C library (clock_gettime and localtime_r), so that TZ
// and a faked clock both apply.

#include <time.h>

#include "platform/local_time.h"

namespace zephanor::platform {

LocalTime LocalTimeAt(std::int64_t seconds) {
  const time_t at = static_cast<time_t>(seconds);
  struct tm parts {};
  localtime_r(&at, &parts);
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                   parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

double MonotonicSeconds() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

std::int64_t WallNow() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace zephanor::platform
