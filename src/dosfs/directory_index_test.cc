#include "dosfs/directory_index.h"

#include <gtest/gtest.h>

#include <string>

namespace zephanor::dosfs {
namespace {

using Kind = DirectoryIndex::Kind;

std::string Found(const DirectoryIndex& index, std::string_view name) {
  const DirectoryIndex::Entry* e = index.Lookup(name);
  return e == nullptr ? "(none)" : e->name;
}

TEST(DirectoryIndexTest, ExactNameFirstThenTheFirstListedOfAnyCase) {
  DirectoryIndex index;
  for (const char* name : {"Mail", "MAIL", "mail", "other"}) index.Add(name, Kind::Regular);
  const struct {
    const char* asked;
    const char* found;
  } cases[] = {
      {"mail", "mail"}, {"MAIL", "MAIL"},   {"Mail", "Mail"},
      {"mAIL", "Mail"}, {"OTHER", "other"}, {"nothing", "(none)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Found(index, c.asked), c.found) << c.asked;
  index.Remove("Mail");
  EXPECT_EQ(Found(index, "mAIL"), "MAIL");
  EXPECT_EQ(Found(index, "Mail"), "MAIL");
  index.Remove("MAIL");
  index.Remove("mail");
  EXPECT_EQ(Found(index, "mail"), "(none)");
  // Taken again after its removal: listed last now.
  index.Add("MAIL", Kind::Dir);
  EXPECT_EQ(Found(index, "mail"), "MAIL");
  EXPECT_EQ(index.Lookup("mail")->kind, Kind::Dir);
}

// Thousands of names, most of them removed again, as a long WriteTo run
// leaves its netmail directory's index: every look-up still answers, the
// order listed stays, and the removed entries go.
TEST(DirectoryIndexTest, ManyNamesAddedAndRemovedKeepTheirAnswersAndOrder) {
  DirectoryIndex index;
  for (int i = 0; i < 5000; ++i) index.Add(std::to_string(i) + ".msg", Kind::Regular);
  for (int i = 0; i < 5000; ++i) {
    if (i % 10 != 0) index.Remove(std::to_string(i) + ".msg");
  }
  for (int i = 0; i < 5000; ++i) {
    const std::string upper = std::to_string(i) + ".MSG";
    EXPECT_EQ(Found(index, upper), i % 10 == 0 ? std::to_string(i) + ".msg" : "(none)") << i;
  }
  std::vector<std::string> names;
  index.ListRegular("*.MSG", names);
  ASSERT_EQ(names.size(), 500u);
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(names[i], std::to_string(i * 10) + ".msg");
  EXPECT_LT(index.Entries().size(), 5000u);
}

}  // namespace
}  // namespace zephanor::dosfs
