/*
 * Builds the command tail and looks up environment entries, taking the raw entries and the text
 * conversion from the host layer through EnvironmentEntries() and ProgramText().
 */
#include "platform/process.h"

#include <algorithm>

#include "platform/host.h"

namespace zephanor::platform {

std::string CommandTail(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += ProgramText(argv[i]);
  }
  // With nothing but blanks the search gives npos, which min turns into the size, so the whole
  // tail goes.
  tail.erase(0, std::min(tail.find_first_not_of(' '), tail.size()));
  return tail;
}

std::string EnvironmentValue(const std::string& name) {
  char** const entries = EnvironmentEntries();
  if (name.empty() || entries == nullptr) return "";
  for (char** entry = entries; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (text.substr(0, name.size()) != name) continue;
    if (text.size() == name.size()) return "";
    const char next = text[name.size()];
    // Any other character means a longer name, such as ZEPHANORX, and the search goes on.
    if (next == '=' || next == ' ') return ProgramText(text.substr(name.size() + 1));
  }
  return "";
}

}  // namespace zephanor::platform
