#include "core/text.h"

#include <gtest/gtest.h>

namespace zephanor::core {
namespace {

TEST(UpperCaseTest, OnlyTheAsciiLettersAreFolded) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"reply-to: a@b.c", "REPLY-TO: A@B.C"},
      {"az AZ `{ @[", "AZ AZ `{ @["},
      // Code page 437's accented letters, which DOS's UCASE$ left too.
      {"\x81\x82\x84\x86\x87\x94\xA4", "\x81\x82\x84\x86\x87\x94\xA4"},
      // A folder named in UTF-8 keeps its bytes: "outbound /srv/Почта".
      {"outbound /srv/\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0",
       "OUTBOUND /SRV/\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0"},
      {"writeto c:\\\xCE\xA9main\\\xE6\x97\xA5\xE6\x9C\xAC",
       "WRITETO C:\\\xCE\xA9MAIN\\\xE6\x97\xA5\xE6\x9C\xAC"},
      {std::string("\x00\x01\x7F\xFF", 4), std::string("\x00\x01\x7F\xFF", 4)},
  };
  for (const auto& c : cases) EXPECT_EQ(UpperCase(c.text), c.want) << c.text;
}

TEST(CaretNotationTest, ControlBytesAsCatShowsThem) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"plain text", "plain text"},
      {"a\r\nb", "a^M^Jb"},
      {std::string("\x00\x01\x07\x08\x09\x1A\x1B\x1F\x7F", 9), "^@^A^G^H^I^Z^[^_^?"},
      // Code page bytes above 0x7F are letters and frames: they stay.
      {"\x80\x8D\x9A\xC4\xFF", "\x80\x8D\x9A\xC4\xFF"},
      {"^", "^"},
  };
  for (const auto& c : cases) EXPECT_EQ(CaretNotation(c.text), c.want) << c.want;
}

TEST(ReadNumberTest, Table) {
  struct Case {
    const char* text;
    long long want;
  } cases[] = {{"2", 2},     {" 2 ", 2},  {"-1.5", 2}, {"X", 0},      {"", 0},
               {"\t\n 7x", 7}, {"0200", 200}, {"1.9", 1}, {"-0.5", 1}, {"+3", 3},
               {".", 0},     {"-", 0},    {".5", 0},   {"-.5", 1},    {"5.", 5},
               // Any length of digits: past 64 bits the biggest number.
               {"10000000000000000", 10000000000000000LL},
               {"9223372036854775807", 9223372036854775807LL},
               {"99999999999999999999999999", 9223372036854775807LL},
               {"-99999999999999999999.5", 9223372036854775807LL}};
  for (const auto& c : cases) EXPECT_EQ(ReadNumber(c.text), c.want) << c.text;
}

TEST(FindSwitchTest, ValueEndsAtBlankStarOrSlash) {
  EXPECT_EQ(FindSwitch("/N=E:\\MAILER\\NETMAIL /DEBUG*", "/N=").value, "E:\\MAILER\\NETMAIL");
  EXPECT_EQ(FindSwitch("/N=C:/MAIL*", "/N=").value, "C:");
  SwitchValue last = FindSwitch("/DEBUG /W=*", "/W=");
  EXPECT_TRUE(last.found);
  EXPECT_EQ(last.value, "");
  EXPECT_FALSE(FindSwitch("/DEBUG*", "/C=").found);
}

}  // namespace
}  // namespace zephanor::core
