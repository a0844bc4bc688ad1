/*
 * Checks how arguments are joined into a command tail and how an environment value is found by
 * name, each with a table of inputs and expected results.
 */
#include "core/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zephanor::core {
namespace {

TEST(CommandTailTest, CommandTailJoinsArgumentsWithBlanks) {
  struct Case {
    std::vector<const char*> argv;
    const char* tail;
  };
  // Empty arguments still add their joining blank, so "", "" and "HELP" give two blanks and "HELP"
  // before the leading blanks go.
  const std::vector<Case> cases = {
      {{"zephanor"}, ""},
      {{"zephanor", "/DEBUG", "/N=C:\\NET"}, "/DEBUG /N=C:\\NET"},
      {{"zephanor", "  /V", "x "}, "/V x "},
      {{"zephanor", "", "", "HELP"}, "HELP"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandTail(static_cast<int>(c.argv.size()), c.argv.data()), c.tail);
  }
}

TEST(CommandTailTest, EnvironmentNameMustMatchExactly) {
  struct Case {
    std::vector<std::string> env;
    const char* value;
  };
  // In "ZEPHANOR==x" only the first "=" ends the name, and the first matching entry wins over the
  // later one.
  const std::vector<Case> cases = {
      {{"PATH=/bin", "ZEPHANOR=C:\\FIDO"}, "C:\\FIDO"},
      {{"ZEPHANORX=1", "zephanor=2", "XZEPHANOR=3"}, ""},
      {{"ZEPHANOR C:\\FIDO"}, "C:\\FIDO"},
      {{"ZEPHANOR"}, ""},
      {{"ZEPHANOR==x", "ZEPHANOR=second"}, "=x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EnvironmentValueIn(c.env, "ZEPHANOR"), c.value) << c.env.front();
  }
}

}  // namespace
}  // namespace zephanor::core
