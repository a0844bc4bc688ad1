/*
 * Compares, matches and vets file names by the rules of DOS, looking at bytes rather than at
 * characters of a locale. AsciiUpper is the base of the case-blind functions, among them
 * SameIgnoringCase, WildcardMatch and the search for device names. The checks on names work on one
 * component, while DeviceNameIn cuts a whole path into components and tests one after the other.
 * Nothing here touches the disk.
 */
#include "core/dos_names.h"

#include <algorithm>
#include <array>

namespace zephanor::core {

// Bytes outside a to z stay as they are, so the UTF-8 bytes of an accented letter are not folded.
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
  // A star and a plain tail ("*.MSG", the pattern of every run's listing):
  // the name's end, compared once.
  if (!pattern.empty() && pattern[0] == '*' &&
      std::none_of(pattern.begin() + 1, pattern.end(),
                   [](char c) { return c == '*' || c == '?'; })) {
    const std::string_view tail = pattern.substr(1);
    // The size is compared first, since the subtraction would wrap round for a name shorter than
    // the tail. For "*" the tail is empty and any name matches.
    return name.size() >= tail.size() &&
           SameIgnoringCase(name.substr(name.size() - tail.size()), tail);
  }
  std::size_t p = 0, n = 0;
  // starP is the last star seen and starN the place in the name where its share ends. On a
  // mismatch that star takes one character more and the rest of the pattern is tried again: for
  // "1*.msg" and "12.MSG" it first takes nothing, then "2", and ".msg" fits.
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
    // Where char is signed, a byte from 0x80 up would be negative and count as a control byte
    // without this cast.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

bool Listable(std::string_view hostName) {
  return !hostName.empty() && hostName[0] != '.' && DosCanSpell(hostName);
}

bool SingleFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // One pass: every directory operation asks it of its name.
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?') {
      return false;
    }
  }
  return true;
}

namespace {

// The device a single component names, if any.
std::optional<std::string> DeviceOf(std::string_view component) {
  // The base name: up to the first dot, without trailing blanks.
  std::string_view base = component.substr(0, component.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> kFixed = {"CON", "PRN",    "AUX",
                                                             "NUL", "CONIN$", "CONOUT$"};
  const std::string upper = FoldedName(base);
  for (std::string_view device : kFixed) {
    if (upper == device) return upper;
  }
  if (upper.size() < 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0)) {
    return std::nullopt;
  }
  // COM1, and the superscript digits Windows also takes (COM¹ in UTF-8).
  const std::string_view number = std::string_view(upper).substr(3);
  if (number.size() == 1 && number[0] >= '0' && number[0] <= '9') return upper;
  if (number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3") return upper;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> DeviceNameIn(std::string_view path) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find_first_of("\\/:", start);
    // With no separator left, end is npos and substr cuts the length to what remains. An empty
    // component names no device.
    if (auto device = DeviceOf(path.substr(start, end - start))) return device;
    if (end == std::string_view::npos) return std::nullopt;
    start = end + 1;
  }
}

}  // namespace zephanor::core
