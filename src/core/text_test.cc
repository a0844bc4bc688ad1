#include "core/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(FindFoldedTest, FindsWhatTheUpperCasedTextWouldHold) {
  constexpr auto npos = std::string_view::npos;
  struct Case {
    std::string_view text, part;
    std::size_t want;
  } cases[] = {
      {"\x01replyaddr jane@example.org", "\x01REPLYADDR", 0},
      {"Reply-To: a@b.c", "REPLY-TO:", 0},
      {"x reply-TO: a", "REPLY-to:", 2},
      // A near miss before the real place: the search goes on behind it.
      {"RErEPLY", "REPLY", 2},
      {"rrrReply", "REPLY", 3},
      {"@qormaddr x", "@QORMADDR ", 0},
      {"no key here", "\x01MSGID", npos},
      // The key would run past the end.
      {"text REPL", "REPLY", npos},
      {"", "A", npos},
      {"abc", "", 0},
      // Only ASCII letters fold: not the bytes above 0x7F, nor "@" and "`".
      {"\x81\x9A", "\x9A", 1},
      {"`x", "@X", npos},
      {"[", "{", npos},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindFolded(c.text, c.part), c.want) << c.text << " / " << c.part;
    EXPECT_EQ(ContainsFolded(c.text, c.part), c.want != npos) << c.text << " / " << c.part;
  }
  // Every text of up to five characters and key of up to three, over
  // letters that fold and bytes that do not, agrees with the search in
  // upper-cased copies.
  const std::string alphabet = "aAb@";
  std::vector<std::string> words{""};
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i].size() < 5) {
      for (char c : alphabet) words.push_back(words[i] + c);
    }
  }
  for (const std::string& text : words) {
    for (const std::string& part : words) {
      if (part.size() > 3) continue;
      ASSERT_EQ(FindFolded(text, part), UpperCase(text).find(UpperCase(part)))
          << text << "/" << part;
      ASSERT_EQ(BeginsWithFolded(text, part), BeginsWith(UpperCase(text), UpperCase(part)))
          << text << "/" << part;
    }
  }
}

// Asked line by line, and in the rest of a line behind each place found, a
// search over one text finds what the upper-cased line holds: every text of
// up to six characters cut into lines at each "|", for keys of up to three
// characters, letters or not.
TEST(FindFoldedTest, LineByLineOverOneText) {
  const std::string alphabet = "aA-|";
  std::vector<std::string> texts{""};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].size() < 6) {
      for (char c : alphabet) texts.push_back(texts[i] + c);
    }
  }
  const std::vector<std::string> keys = {"A", "a-", "-A", "aa", "-", "A-a", "--a", ""};
  for (const std::string& text : texts) {
    for (const std::string& key : keys) {
      FoldedSearch search(text, key);
      std::string_view rest = text;
      for (;;) {
        const std::size_t cut = std::min(rest.find('|'), rest.size());
        std::string_view line = rest.substr(0, cut);
        for (;;) {
          const std::size_t at = search.In(line);
          ASSERT_EQ(at, UpperCase(line).find(UpperCase(key))) << text << " / " << key;
          if (at == std::string_view::npos || line.empty()) break;
          line.remove_prefix(at + 1);
        }
        if (cut == rest.size()) break;
        rest.remove_prefix(cut + 1);
      }
    }
  }
}

// The explicit length 9 keeps the leading NUL, which would otherwise end the string at once. Each
// control byte is flipped by 0x40: 0x1B becomes 0x5B, "[".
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
  } cases[] = {{"2", 2},
               {" 2 ", 2},
               {"-1.5", 2},
               {"X", 0},
               {"", 0},
               {"\t\n 7x", 7},
               {"0200", 200},
               {"1.9", 1},
               {"-0.5", 1},
               {"+3", 3},
               {".", 0},
               {"-", 0},
               {".5", 0},
               {"-.5", 1},
               {"5.", 5},
               // Any length of digits: past 64 bits the biggest number.
               {"10000000000000000", 10000000000000000LL},
               {"9223372036854775807", 9223372036854775807LL},
               {"99999999999999999999999999", 9223372036854775807LL},
               {"-99999999999999999999.5", 9223372036854775807LL}};
  for (const auto& c : cases) EXPECT_EQ(ReadNumber(c.text), c.want) << c.text;
}

TEST(FindSwitchTest, ValueEndsAtBlankStarOrSlash) {
  EXPECT_EQ(FindSwitch("/N=E:\\MAILER\\NETMAIL /DEBUG*", "/N=").value, "E:\\MAILER\\NETMAIL");
  // A forward slash ends the value even inside a path, so only "C:" remains.
  EXPECT_EQ(FindSwitch("/N=C:/MAIL*", "/N=").value, "C:");
  // A switch with nothing behind it is still found; only the empty value tells it from a filled
  // one.
  SwitchValue last = FindSwitch("/DEBUG /W=*", "/W=");
  EXPECT_TRUE(last.found);
  EXPECT_EQ(last.value, "");
  EXPECT_FALSE(FindSwitch("/DEBUG*", "/C=").found);
}

}  // namespace
}  // namespace zephanor::core
