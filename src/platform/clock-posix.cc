/*
 * Reads the system's real-time clock and turns it into seconds since local midnight and into date
 * and time texts. Each of these methods takes its own snapshot through Now(), so a date and a time
 * fetched one after the other can fall on different sides of midnight.
 */
#include <time.h>

#include <string>

#include "platform/clock.h"

namespace zephanor::platform {

namespace {

struct LocalNow {
  struct tm parts {};
  long nanoseconds = 0;
};

// clock_gettime and localtime_r, so that TZ and a faked clock both apply.
LocalNow Now() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  LocalNow now;
  time_t seconds = ts.tv_sec;
  localtime_r(&seconds, &now.parts);
  // Kept separately because struct tm holds whole seconds only; SecondsSinceMidnight adds it back
  // as a fraction.
  now.nanoseconds = ts.tv_nsec;
  return now;
}

std::string Padded(int value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

class LocalClock final : public Clock {
 public:
  double SecondsSinceMidnight() const override;
  std::string DateText() const override;
  std::string TimeText() const override;
};

}  // namespace

const Clock& SystemClock() {
  static const LocalClock clock;
  return clock;
}

double LocalClock::SecondsSinceMidnight() const {
  const LocalNow now = Now();
  return now.parts.tm_hour * 3600.0 + now.parts.tm_min * 60.0 + now.parts.tm_sec +
         now.nanoseconds / 1e9;
}

std::string LocalClock::DateText() const {
  const LocalNow now = Now();
  // tm_mon counts from 0 and tm_year from 1900, so 4 March 2024 is held as 2, 4 and 124 and gives
  // "03-04-2024".
  return Padded(now.parts.tm_mon + 1, 2) + "-" + Padded(now.parts.tm_mday, 2) + "-" +
         Padded(now.parts.tm_year + 1900, 4);
}

std::string LocalClock::TimeText() const {
  const LocalNow now = Now();
  return Padded(now.parts.tm_hour, 2) + ":" + Padded(now.parts.tm_min, 2) + ":" +
         Padded(now.parts.tm_sec, 2);
}

}  // namespace zephanor::platform
