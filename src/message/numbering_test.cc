/*
 * Checks the way from file names to output names: the highest number in a list, the study of a
 * WriteTo directory with its screen and log texts, the limit on the number of names, and the name
 * kept when saving in place. The directory tests write files into a scratch directory, and the
 * study test passes the number it finds on to ChooseOutput, as numbering needs it.
 */
#include "message/numbering.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "core/failure.h"
#include "message/disposition.h"
#include "message/presenter.h"
#include "message/test_message.h"
#include "test_support.h"

namespace zephanor::message {
namespace {

using testing::MessageFixture;

using zephanor::testing::FailureOf;
using zephanor::testing::Placed;

// The first two rows hold the same names in opposite order, so the result may not depend on where
// the highest one stands.
TEST(NumberingTest, HighestNumberOfNames) {
  struct Case {
    std::vector<std::string> names;
    std::int64_t highest;
  } cases[] = {
      {{"12.MSG", "7.msg", "NOTES.MSG"}, 12},
      {{"NOTES.MSG", "7.msg", "12.MSG"}, 12},
      {{"0041.MSG"}, 41},
      {{"NOTES.MSG"}, 0},
      {{}, 0},
      // Numbers past 32 bits are read as they are; past 64 bits as the
      // biggest one.
      {{"2147483646.MSG", "2147483647.MSG"}, 2147483647},
      {{"4294967296.MSG"}, 4294967296},
      {{"99999999999999999999999.MSG"}, 9223372036854775807},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HighestNumber(c.names), c.highest) << ::testing::PrintToString(c.names);
}

TEST(NumberingTest, StudyOfTheWriteToDirectory) {
  struct Case {
    std::vector<std::string> files;
    const char* shown;
    // Not tied to the screen text: with NOTES.MSG alone the screen says a number was found, while
    // the log says there is no netmail.
    const char* logged;
    const char* next;
  } cases[] = {
      {{"12.MSG", "7.msg", "notes.msg"},
       "Found #12!",
       "WriteTo path contains HIGH MSG #12: Increment Mode On!",
       "13.MSG"},
      {{"0041.MSG"},
       "Found #41!",
       "WriteTo path contains HIGH MSG #41: Increment Mode On!",
       "42.MSG"},
      {{"NOTES.MSG"},
       "Found #0!",
       "WriteTo path contains NO netmail: Using NORMAL naming conventions",
       "1.MSG"},
      {{},
       "Using #1!",
       "WriteTo path contains NO netmail: Using NORMAL naming conventions",
       "1.MSG"},
  };
  for (const auto& c : cases) {
    zephanor::testing::ScratchDir dir;
    // Made by hand because the last case writes no file and still needs a directory to open.
    std::filesystem::create_directory(dir.File("out"));
    for (const auto& name : c.files) dir.Write("out/" + name, "x");
    MessageFixture f;
    f.settings.WriteTo.Give("OUT\\");
    const std::int64_t highest = FindHighestWriteTo(*dosfs::OpenDirectory("OUT\\"), f.io.io);
    EXPECT_EQ(f.Row(1),
              std::string("\xFE Studying WriteTo Directory for HIGHEST Netmail...") + c.shown);
    EXPECT_TRUE(f.Logged("WriteTo path being examined for HIGHEST NETMAIL..."));
    EXPECT_TRUE(f.Logged(c.logged)) << c.logged;
    const Output out =
        ChooseOutput(f.settings, dosfs::OpenDirectory("OUT\\").get(), "5.MSG", highest);
    EXPECT_EQ(out.name, c.next);
    EXPECT_EQ(out.dir, "OUT\\");
  }
}

TEST(NumberingTest, MoreThan2002NamesHalt) {
  zephanor::testing::ScratchDir dir;
  // One name more than kMaxHighNums, as exactly 2002 still pass. The files can be empty because
  // the study looks at names, not contents.
  for (int i = 1; i <= 2003; ++i) dir.Write("out/" + std::to_string(i) + ".msg", "");
  MessageFixture f;
  f.settings.WriteTo.Give("OUT\\");
  // Subscript out of range, for the generic handler, in the report routine
  // that logged the study.
  EXPECT_EQ(FailureOf([&] { FindHighestWriteTo(*dosfs::OpenDirectory("OUT\\"), f.io.io); }),
            (Placed{core::Handler::Generic, 9, core::Routine::QueueReportLine}));
}

TEST(NumberingTest, InPlaceKeepsTheName) {
  zephanor::testing::ScratchDir dir;
  MessageFixture f;
  f.settings.NetmailPath = "";
  // The null directory shows that saving in place needs none, and the number given as last comes
  // back unchanged.
  const Output out = ChooseOutput(f.settings, nullptr, "5.MSG", 0);
  EXPECT_EQ(out.dir, "");
  EXPECT_EQ(out.name, "5.MSG");
  EXPECT_EQ(out.number, 0);
}

}  // namespace
}  // namespace zephanor::message
