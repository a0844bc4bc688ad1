#pragma once
// The local time of day as the system gives it, one implementation per
// system (posix/clock.cc, win32/clock.cc); clock.cc makes the program's
// clock of it.

#include <cstdint>

namespace zephanor::platform {

struct LocalTime {
  int year = 0, month = 0, day = 0;  // month and day from 1
  int hour = 0, minute = 0, second = 0;
};

// The local time at a moment given in whole seconds since 1970 (UTC).
LocalTime LocalTimeAt(std::int64_t seconds);
// Seconds since some fixed moment, on the system's monotonic clock.
double MonotonicSeconds();
// Nanoseconds since 1970 (UTC), the time of day's source.
std::int64_t WallNow();

}  // namespace zephanor::platform
