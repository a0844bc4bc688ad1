/*
 * Tests the character set lookup with two tables of cases, first bare names given to CharsetNamed,
 * then whole sets of message lines given to CharsetKludge. The second test also covers how a
 * kludge line is recognized and its name cut out. A failed check prints the label of its row and
 * lets the rows after it run.
 */
#include "message/charset_kludge.h"

#include <gtest/gtest.h>

#include <string>

namespace zephanor::message {
namespace {

using screen::CodePage;

// "CP8666" begins with a known name and must still give nothing, so a lookup that compared
// beginnings would fail here.
TEST(CharsetKludgeTest, FidoNetNamesInAnyCase) {
  struct Case {
    const char* name;
    std::optional<CodePage> page;
  } cases[] = {
      {"CP437", CodePage::Cp437},
      {"IBMPC", CodePage::Cp437},
      {"ibmpc", CodePage::Cp437},
      {"CP850", CodePage::Cp850},
      {"CP852", CodePage::Cp852},
      {"CP865", CodePage::Cp865},
      {"CP866", CodePage::Cp866},
      {"cp866", CodePage::Cp866},
      {"+7_FIDO", CodePage::Cp866},
      {"+7_fido", CodePage::Cp866},
      {"LATIN-1", CodePage::Latin1},
      {"Latin-1", CodePage::Latin1},
      {"UTF-8", std::nullopt},
      {"CP1251", std::nullopt},
      {"KOI8-R", std::nullopt},
      {"ASCII", std::nullopt},
      {"", std::nullopt},
      {"CP8666", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CharsetNamed(c.name), c.page) << c.name;
}

// A kludge line: the kludge byte, then the text.
std::string K(std::string_view text) { return std::string("\x01").append(text); }

// K keeps the kludge byte in a literal of its own: written as "\x01CHRS", the C would be taken as
// one more hex digit of the escape.
TEST(CharsetKludgeTest, TheFirstKludgeThatNamesAKnownSet) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    CodePage page;
  } cases[] = {
      {"CHRS with its level", {K("MSGID: 2:5020/1 1"), K("CHRS: CP866 2"), "Hi"}, CodePage::Cp866},
      {"CHARSET", {K("CHARSET: LATIN-1 2")}, CodePage::Latin1},
      {"kludge name in any case, no blank, no level", {K("chrs:cp850")}, CodePage::Cp850},
      {"a tab before the name", {K("CHRS:\tCP865 2")}, CodePage::Cp865},
      {"written with @ as the control files do", {"@CHRS: +7_FIDO 2"}, CodePage::Cp866},
      {"an unknown set, then a known one",
       {K("CHRS: UTF-8 4"), K("CHRS: CP852 2")},
       CodePage::Cp852},
      {"the first known one wins", {K("CHRS: IBMPC 2"), K("CHRS: CP866 2")}, CodePage::Cp437},
      {"only unknown sets", {K("CHRS: KOI8-R 2")}, CodePage::Screen},
      {"no kludge byte: a text line", {"CHRS: CP866 2"}, CodePage::Screen},
      {"another kludge that starts alike", {K("CHRSX: CP866 2")}, CodePage::Screen},
      {"no name", {K("CHRS:"), K("CHRS: ")}, CodePage::Screen},
      {"no lines", {}, CodePage::Screen},
  };
  for (const Case& c : cases) {
    // The search starts at entry 1. Without this entry the single line of the CHARSET row would be
    // passed over and the row would give Screen.
    MessageLines lines{""};  // entry 0, the header
    for (const std::string& line : c.lines) lines.Append(line);
    EXPECT_EQ(CharsetKludge(lines), c.page) << c.what;
  }
}

}  // namespace
}  // namespace zephanor::message
