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

// Three numbers, each zero-padded to its width, between two separators.
std::string Fields(int first, std::size_t firstWidth, int second, int third, std::size_t thirdWidth,
                   char separator) {
  std::string text;
  AppendPadded(text, first, firstWidth);
  text += separator;
  AppendPadded(text, second, 2);
  text += separator;
  AppendPadded(text, third, thirdWidth);
  return text;
}

std::string DateOf(const LocalTime& t) { return Fields(t.month, 2, t.day, t.year, 4, '-'); }

std::string TimeOf(const LocalTime& t) { return Fields(t.hour, 2, t.minute, t.second, 2, ':'); }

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
