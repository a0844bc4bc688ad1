#include "core/text.h"

#include <algorithm>
#include <limits>

namespace zephanor::core {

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
  return FoldedSearch(text, part).In(text);
}

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The place in the key of the byte it is found by.
std::size_t AnchorOf(std::string_view key) {
  const auto single = std::find_if(key.begin(), key.end(), [](char c) { return !IsLetter(c); });
  return single == key.end() ? 0 : static_cast<std::size_t>(single - key.begin());
}

}  // namespace

FoldedSearch::FoldedSearch(std::string_view text, std::string_view key)
    : text_(text), key_(key), anchor_(AnchorOf(key)) {
  const char byte = key.empty() ? '\0' : key[anchor_];
  upper_.byte = UpperChar(byte);
  lower_.byte = LowerChar(byte);
  // A byte of one case is looked for once: the second cursor finds nothing.
  if (lower_.byte == upper_.byte) lower_ = {byte, std::string_view::npos, true};
}

std::size_t FoldedSearch::Cursor::From(std::string_view text, std::size_t from) {
  // The place found before still holds when nothing stands between: the
  // places asked from only grow.
  if (!known || (next != std::string_view::npos && next < from)) {
    next = text.find(byte, from);
    known = true;
  }
  return next;
}

std::size_t FoldedSearch::Search(std::string_view line) {
  constexpr auto npos = std::string_view::npos;
  if (key_.empty()) return 0;
  if (line.size() < key_.size()) return npos;
  const auto start = static_cast<std::size_t>(line.data() - text_.data());
  // The places of the byte where the key would stand wholly in the line.
  std::size_t from = start + anchor_;
  const std::size_t last = start + line.size() - key_.size() + anchor_;
  for (;;) {
    const std::size_t at = std::min(upper_.From(text_, from), lower_.From(text_, from));
    nearest_ = at;
    if (at == npos || at > last) return npos;
    if (EqualFolded(text_.substr(at - anchor_, key_.size()), key_)) return at - anchor_ - start;
    from = at + 1;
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
