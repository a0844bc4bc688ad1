// The clock on Windows: local time from the C library, so that TZ applies as
// on the other systems.

#include <sys/timeb.h>
#include <time.h>

#include <string>

#include "platform/clock.h"

namespace zephanor::platform {

namespace {

struct LocalNow {
  struct tm parts {};
  int milliseconds = 0;
};

// Takes the seconds and the milliseconds from one stamp, so the fraction belongs to the same
// second as the calendar fields.
LocalNow Now() {
  struct __timeb64 stamp {};
  _ftime64_s(&stamp);
  LocalNow now;
  _localtime64_s(&now.parts, &stamp.time);
  now.milliseconds = stamp.millitm;
  return now;
}

// Adds zeros on the left and never shortens: 7 at width 2 gives "07", and a number already wider
// stays whole.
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
  // Built from the clock reading, not from time passed: on a day when daylight saving starts or
  // ends, the two differ.
  return now.parts.tm_hour * 3600.0 + now.parts.tm_min * 60.0 + now.parts.tm_sec +
         now.milliseconds / 1e3;
}

std::string LocalClock::DateText() const {
  const LocalNow now = Now();
  // The month is stored from 0 and the year as an offset from 1900, hence the + 1 and + 1900.
  return Padded(now.parts.tm_mon + 1, 2) + "-" + Padded(now.parts.tm_mday, 2) + "-" +
         Padded(now.parts.tm_year + 1900, 4);
}

std::string LocalClock::TimeText() const {
  const LocalNow now = Now();
  return Padded(now.parts.tm_hour, 2) + ":" + Padded(now.parts.tm_min, 2) + ":" +
         Padded(now.parts.tm_sec, 2);
}

}  // namespace zephanor::platform
