#include "platform/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zephanor::platform {
namespace {

TEST(ProcessTest, CommandTailJoinsArgumentsWithBlanks) {
  struct Case {
    std::vector<const char*> argv;
    const char* tail;
  };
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

TEST(ProcessTest, EnvironmentNameMustMatchExactly) {
  struct Case {
    std::vector<std::string> env;
    const char* value;
  };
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

// Takes stack for a frame of its own before asking.
__attribute__((noinline)) std::int64_t FreeStackDeeper() {
  volatile char frame[64 * 1024];
  frame[0] = 1;
  const std::int64_t free = FreeStack();
  return free + frame[0] - 1;
}

TEST(ProcessTest, FreeStackShrinksAsTheStackGrows) {
  const std::int64_t here = FreeStack();
  const std::int64_t deeper = FreeStackDeeper();
  EXPECT_GT(here, 0);
  EXPECT_LE(deeper, here - 64 * 1024);
}

TEST(ProcessTest, SomeMemoryIsFree) { EXPECT_GT(FreeMemory(), 0); }

}  // namespace
}  // namespace zephanor::platform
