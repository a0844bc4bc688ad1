#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/process.h"

namespace zephanor::platform {
namespace {

// The environment is read in UTF-16: a main directory in Cyrillic, Greek or
// CJK letters keeps them, whatever the ANSI code page.
TEST(ProcessWin32Test, TheEnvironmentComesInUtf8) {
  struct Case {
    const wchar_t* name;
    const wchar_t* value;
    std::string nameBytes;
    std::string want;
  } cases[] = {
      {L"ZEPHANOR_TEST_\u03A9", L"C:\\\u041F\u043E\u0447\u0442\u0430\\\u65E5\u672C \u03A9main",
       "ZEPHANOR_TEST_\xCE\xA9",
       "C:\\\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0\\\xE6\x97\xA5\xE6\x9C\xAC \xCE\xA9main"},
      // A lone surrogate, which no UTF-8 spells.
      {L"ZEPHANOR_TEST_SURROGATE", L"a\xD800z", "ZEPHANOR_TEST_SURROGATE", "a\xEF\xBF\xBDz"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(::SetEnvironmentVariableW(c.name, c.value));
    EXPECT_EQ(EnvironmentValue(c.nameBytes), c.want) << c.nameBytes;
    ::SetEnvironmentVariableW(c.name, nullptr);
    EXPECT_EQ(EnvironmentValue(c.nameBytes), "") << c.nameBytes;
  }
}

}  // namespace
}  // namespace zephanor::platform
