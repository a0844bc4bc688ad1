#include "core/text.h"

#include <cmath>
#include <cstdlib>

namespace zephanor::core {

char UpperChar(char c) {
  auto b = static_cast<unsigned char>(c);
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 'a' + 'A');
  switch (b) {
    case 0x81: return '\x9A';
    case 0x82: return '\x90';
    case 0x84: return '\x8E';
    case 0x86: return '\x8F';
    case 0x87: return '\x80';
    case 0x94: return '\x99';
    case 0xA4: return '\xA5';
    default: return c;
  }
}

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperChar(c);
  return out;
}

long long ReadNumber(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
  // The number is a sign, digits and an optional fraction; anything else
  // ends it.
  std::size_t j = i;
  if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
  std::size_t digitsStart = j;
  while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
  if (j < s.size() && s[j] == '.') {
    ++j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
  }
  if (j == digitsStart || (j == digitsStart + 1 && s[digitsStart] == '.')) return 0;
  std::string number(s.substr(i, j - i));
  double value = std::strtod(number.c_str(), nullptr);
  if (!std::isfinite(value) || std::fabs(value) > 9.0e15) return 0;
  return static_cast<long long>(std::fabs(std::floor(value)));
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
