/*
 * Builds the argument array from strings it owns, and looks up environment values by name.
 */
#include "platform/process.h"

#include "core/command_tail.h"
#include "platform/host.h"

namespace zephanor::platform {

ProgramArguments::ProgramArguments(int argc, const char* const* argv)
    : texts_(HostArguments(argc, argv)) {
  // texts_ must not change after this: the pointers lead into its strings.
  for (const std::string& text : texts_) pointers_.push_back(text.c_str());
  pointers_.push_back(nullptr);
}

std::string EnvironmentValue(const std::string& name) {
  return core::EnvironmentValueIn(EnvironmentEntries(), name);
}

}  // namespace zephanor::platform
