#pragma once
// The clock the program reads. The system clock is local time from the C
// library, so TZ and a faked clock work; tests may hand the parts a fixed
// clock instead.

#include <cstdint>
#include <string>

namespace zephanor::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds on a clock that only goes forward (neither midnight nor a
  // change of the time of day moves it), for elapsed time.
  virtual double ElapsedSeconds() const = 0;
  // The local date as "MM-DD-YYYY".
  virtual std::string DateText() const = 0;
  // The local time of day as "HH:MM:SS".
  virtual std::string TimeText() const = 0;
  // Nanoseconds since 1970 (UTC), the measure of a file's modification time
  // (FileIdentity::modified).
  virtual std::int64_t WallTime() const = 0;
};

const Clock& SystemClock();

}  // namespace zephanor::platform
