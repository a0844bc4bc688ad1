/*
 * Rebuilds the command tail from argv and looks up one value in a list of environment entries,
 * where the first matching entry wins.
 */
#include "core/command_tail.h"

#include <algorithm>
#include <string_view>

namespace zephanor::core {

std::string CommandTail(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  // With only blanks or nothing, the search gives npos; min cuts it to the size, so erase empties
  // the tail.
  tail.erase(0, std::min(tail.find_first_not_of(' '), tail.size()));
  return tail;
}

std::string EnvironmentValueIn(const std::vector<std::string>& entries, const std::string& name) {
  if (name.empty()) return "";
  for (const std::string& entry : entries) {
    const std::string_view text(entry);
    if (text.substr(0, name.size()) != name) continue;
    if (text.size() == name.size()) return "";
    const char next = text[name.size()];
    if (next == '=' || next == ' ') return std::string(text.substr(name.size() + 1));
  }
  return "";
}

}  // namespace zephanor::core
