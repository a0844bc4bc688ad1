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

// The system clock, each text made when it is asked for.
const Clock& SystemClock();

// The system clock for one run, which asks the time for many lines within
// a second: the date and time texts are made once a second, the first time
// a second is asked for.
class RunClock final : public Clock {
 public:
  double ElapsedSeconds() const override;
  std::string DateText() const override;
  std::string TimeText() const override;
  std::int64_t WallTime() const override;

 private:
  // The texts brought to the second it is now.
  void Update() const;

  mutable std::int64_t second_ = 0;
  mutable bool made_ = false;  // the texts are second_'s
  mutable std::string date_, time_;
};

}  // namespace zephanor::platform
