#include "platform/process.h"

#include <algorithm>

#include "platform/host.h"

namespace zephanor::platform {

ProgramArguments::ProgramArguments(int argc, const char* const* argv)
    : texts_(HostArguments(argc, argv)) {
  for (const std::string& text : texts_) pointers_.push_back(text.c_str());
  pointers_.push_back(nullptr);
}

std::string CommandTail(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  tail.erase(0, std::min(tail.find_first_not_of(' '), tail.size()));
  return tail;
}

std::string EnvironmentValue(const std::string& name) {
  return EnvironmentValueIn(EnvironmentEntries(), name);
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

}  // namespace zephanor::platform
