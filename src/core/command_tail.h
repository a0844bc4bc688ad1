#pragma once
// What a DOS program is given at its start, as DOS spells it: the command
// tail of its arguments and the value of an environment entry.

#include <string>
#include <vector>

namespace zephanor::core {

// The arguments after the program name, joined by single blanks, leading
// blanks removed and trailing blanks kept.
std::string CommandTail(int argc, const char* const* argv);
// The value of the "NAME=value" entry whose name matches exactly and is
// followed by "=", a blank or the end of the entry; "" when there is none.
std::string EnvironmentValueIn(const std::vector<std::string>& entries, const std::string& name);

}  // namespace zephanor::core
