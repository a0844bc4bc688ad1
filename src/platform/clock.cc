#include "platform/clock.h"

#include <string>

#include "platform/local_time.h"

namespace zephanor::platform {

namespace {

std::string Padded(int value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

class LocalClock final : public Clock {
 public:
  double SecondsSinceMidnight() const override {
    const LocalTime now = LocalNow();
    return now.hour * 3600.0 + now.minute * 60.0 + now.second + now.fraction;
  }
  double ElapsedSeconds() const override { return MonotonicSeconds(); }
  std::string DateText() const override {
    const LocalTime now = LocalNow();
    return Padded(now.month, 2) + "-" + Padded(now.day, 2) + "-" + Padded(now.year, 4);
  }
  std::string TimeText() const override {
    const LocalTime now = LocalNow();
    return Padded(now.hour, 2) + ":" + Padded(now.minute, 2) + ":" + Padded(now.second, 2);
  }
  std::int64_t WallTime() const override { return WallNow(); }
};

}  // namespace

// Made before the program runs and never changed: it keeps no state.
const LocalClock kLocalClock;

const Clock& SystemClock() { return kLocalClock; }

}  // namespace zephanor::platform
