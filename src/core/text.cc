#include "core/text.h"

#include <algorithm>
#include <limits>

namespace zephanor::core {

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperChar(c);
  return out;
}

bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

std::size_t FindFolded(std::string_view text, std::string_view part) {
  if (part.empty()) return 0;
  if (part.size() > text.size()) return std::string_view::npos;
  // The first character is found with memchr in each of its cases (most
  // keys begin with a control byte or "@", which has one), the rest compared.
  const char upper = UpperChar(part[0]);
  const char lower = upper >= 'A' && upper <= 'Z' ? static_cast<char>(upper - 'A' + 'a') : upper;
  const std::string_view rest = part.substr(1);
  const std::size_t lastStart = text.size() - part.size();
  std::size_t nextUpper = text.find(upper);
  std::size_t nextLower = lower == upper ? std::string_view::npos : text.find(lower);
  for (;;) {
    const std::size_t at = std::min(nextUpper, nextLower);
    if (at == std::string_view::npos || at > lastStart) return std::string_view::npos;
    if (EqualFolded(text.substr(at + 1, rest.size()), rest)) return at;
    if (at == nextUpper) {
      nextUpper = text.find(upper, at + 1);
    } else {
      nextLower = text.find(lower, at + 1);
    }
  }
}

std::string CaretNotation(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) AppendCaret(out, c);
  return out;
}

long long ReadNumber(std::string_view s) {
  constexpr long long kMax = std::numeric_limits<long long>::max();
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
  // The number is a sign, digits and an optional fraction; anything else
  // ends it. Digits are taken exactly, however many there are; a number too
  // big for 64 bits reads as the biggest one.
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  auto digit = [&](std::size_t at) { return at < s.size() && s[at] >= '0' && s[at] <= '9'; };
  bool any = false;
  long long whole = 0;
  for (; digit(i); ++i) {
    any = true;
    const int d = s[i] - '0';
    whole = whole > (kMax - d) / 10 ? kMax : whole * 10 + d;
  }
  bool fraction = false;
  if (i < s.size() && s[i] == '.') {
    for (++i; digit(i); ++i) {
      any = true;
      fraction = fraction || s[i] != '0';
    }
  }
  if (!any) return 0;
  // Rounded down, then made non-negative: -1.5 becomes -2, so 2.
  if (negative && fraction && whole < kMax) ++whole;
  return whole;
}

SwitchValue FindSwitch(std::string_view cmdLine, std::string_view sw) {
  SwitchValue result;
  std::size_t p = cmdLine.find(sw);
  if (p == std::string_view::npos) return result;
  result.found = true;
  std::size_t start = p + sw.size();
  std::size_t end = cmdLine.find_first_of(" */", start);
  if (end == std::string_view::npos) end = cmdLine.size();
  result.value = std::string(cmdLine.substr(start, end - start));
  return result;
}

}  // namespace zephanor::core
