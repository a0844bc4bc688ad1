#include "core/dos_names.h"

namespace zephanor::core {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = AsciiUpper(c);
  return folded;
}

std::string LowerCaseName(std::string_view name) {
  std::string lowered(name);
  for (char& c : lowered) c = AsciiLower(c);
  return lowered;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' || AsciiUpper(pattern[p]) == AsciiUpper(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool DosCanSpell(std::string_view hostName) {
  for (char c : hostName) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

bool Listable(std::string_view hostName) {
  return !hostName.empty() && hostName[0] != '.' && DosCanSpell(hostName);
}

bool SingleFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && DosCanSpell(name) &&
         name.find_first_of("*?") == std::string_view::npos;
}

}  // namespace zephanor::core
