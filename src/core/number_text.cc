#include "core/number_text.h"

#include <charconv>

namespace zephanor::core {

std::string Signed(long long n) {
  return n < 0 ? std::to_string(n) : std::string(" ").append(std::to_string(n));
}

std::string Bare(long long n) { return std::to_string(n); }

std::string SecondsText(double seconds) {
  // The shortest fixed form that reads back as the same number, so that
  // nothing is rounded before the cut.
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed);
  std::string digits(buf, res.ptr);
  if (auto point = digits.find('.'); point != std::string::npos && digits.size() > point + 3) {
    digits.resize(point + 3);
  }
  return " " + digits;
}

}  // namespace zephanor::core
