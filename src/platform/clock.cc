#include "platform/clock.h"

#include <charconv>
#include <string>

#include "platform/local_time.h"

namespace zephanor::platform {

namespace {

constexpr std::int64_t kNanoseconds = 1000000000;

// Whole seconds since 1970 of a wall time in nanoseconds.
std::int64_t SecondOf(std::int64_t wall) {
  return wall / kNanoseconds - (wall % kNanoseconds < 0 ? 1 : 0);
}

// The value in at least width digits, zeros in front.
void AppendPadded(std::string& text, int value, std::size_t width) {
  char digits[16];
  const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const auto length = static_cast<std::size_t>(end - digits);
  if (length < width) text.append(width - length, '0');
  text.append(digits, length);
}

std::string DateOf(const LocalTime& t) {
  std::string text;
  AppendPadded(text, t.month, 2);
  text += '-';
  AppendPadded(text, t.day, 2);
  text += '-';
  AppendPadded(text, t.year, 4);
  return text;
}

std::string TimeOf(const LocalTime& t) {
  std::string text;
  AppendPadded(text, t.hour, 2);
  text += ':';
  AppendPadded(text, t.minute, 2);
  text += ':';
  AppendPadded(text, t.second, 2);
  return text;
}

LocalTime LocalNow() { return LocalTimeAt(SecondOf(WallNow())); }

class LocalClock final : public Clock {
 public:
  double ElapsedSeconds() const override { return MonotonicSeconds(); }
  std::string DateText() const override { return DateOf(LocalNow()); }
  std::string TimeText() const override { return TimeOf(LocalNow()); }
  std::int64_t WallTime() const override { return WallNow(); }
};

}  // namespace

// Made before the program runs and never changed: it keeps no state.
const LocalClock kLocalClock;

const Clock& SystemClock() { return kLocalClock; }

double RunClock::ElapsedSeconds() const { return MonotonicSeconds(); }

std::string RunClock::DateText() const {
  Update();
  return date_;
}

std::string RunClock::TimeText() const {
  Update();
  return time_;
}

std::int64_t RunClock::WallTime() const { return WallNow(); }

void RunClock::Update() const {
  const std::int64_t second = SecondOf(WallNow());
  if (made_ && second == second_) return;
  const LocalTime now = LocalTimeAt(second);
  date_ = DateOf(now);
  time_ = TimeOf(now);
  second_ = second;
  made_ = true;
}

}  // namespace zephanor::platform
