/*
 * Draws the banner, help and version screens on a DrawnScreen and reads the result back from its
 * model. The tests check text by row and colours by cell attribute, with rows and columns counted
 * from 1 while string offsets count from 0. Rows below the banner are found by the text they start
 * with, so those screens can gain a row without breaking the tests.
 */
#include "console/screens.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/drawn_screen.h"
#include "test_support.h"

namespace zephanor::console {
namespace {

// A screen each test draws on, and its rows.
class ScreensTest : public ::testing::Test {
 protected:
  // Inside namespace zephanor, testing:: means the project's own helpers, which is why the base
  // class above is written ::testing::Test.
  std::string TrimmedRow(int row) const { return testing::TrimmedRow(port.Model(), row); }
  // The row that starts with the text, or 0.
  int RowStarting(const std::string& text) const {
    for (int row = 1; row <= screen::kRows; ++row) {
      if (testing::ScreenRow(port.Model(), row).compare(0, text.size(), text) == 0) return row;
    }
    return 0;
  }
  screen::DrawnScreen port;
};

TEST_F(ScreensTest, BannerStartsOnAClearedScreenBelowOneEmptyLine) {
  port.Print("left over from before");
  ShowBanner(port);
  EXPECT_EQ(TrimmedRow(1), "");
  EXPECT_EQ(TrimmedRow(2).substr(0, 20), "ZEPHANOR.EXE - V4.00");
  EXPECT_EQ(port.Model().GetCell(2, 1).attr, 15);
  // "ZEPHANOR.EXE" takes columns 1 to 12 in white (15), so column 13 is the first yellow cell
  // (14).
  EXPECT_EQ(port.Model().GetCell(2, 13).attr, 14);
  // Each banner line fits its row: the third ends the banner.
  const std::string help = "    Enter /? for HELP...";
  EXPECT_EQ(TrimmedRow(4).substr(TrimmedRow(4).size() - help.size()), help);
  EXPECT_EQ(TrimmedRow(5), "");
  EXPECT_EQ(port.Model().CursorScreenRow(), 5);
  EXPECT_EQ(port.Model().Fg(), 14);
}

// Both screens return: ending the run after them is the caller's decision.
TEST_F(ScreensTest, HelpAlignsItsOptionTableAndNamesTheDefaultFile) {
  EXPECT_NO_THROW(ShowHelp(port, "QORM.CFG"));
  for (const char* option :
       {"/? or HELP", "/N=[drive:]\\path", "/C=[drive:][\\path\\]filename.ext", "/DEBUG", "/V"}) {
    SCOPED_TRACE(option);
    const int row = RowStarting(option);
    ASSERT_NE(row, 0);
    // Offset 33 is column 34, after the option has been padded to 33 characters.
    EXPECT_EQ(testing::ScreenRow(port.Model(), row).substr(33, 2), "< ");
  }
  const int defaults = RowStarting(std::string(35, ' ') + "Default: QORM.CFG (if not specified)");
  EXPECT_NE(defaults, 0);
  const int example = RowStarting("Example:  ZEPHANOR /C=C:\\QORM\\QORM2.CFG");
  ASSERT_NE(example, 0);
  EXPECT_EQ(port.Model().GetCell(example, 1).attr, 3);
}

TEST_F(ScreensTest, VersionShowsItsLabels) {
  EXPECT_NO_THROW(ShowVersion(port));
  const int version = RowStarting("Version......... V4.00 (");
  ASSERT_NE(version, 0);
  EXPECT_EQ(port.Model().GetCell(version, 1).attr, 9);
  // The label takes 17 characters with its blank, so the value starts in column 18.
  EXPECT_EQ(port.Model().GetCell(version, 18).attr, 15);
  const int compiled = RowStarting("Date Compiled...");
  ASSERT_NE(compiled, 0);
  EXPECT_EQ(TrimmedRow(compiled), "Date Compiled...");
  const int memory = RowStarting("Memory Free......... ");
  ASSERT_NE(memory, 0);
  const std::string line = TrimmedRow(memory);
  EXPECT_EQ(line.substr(line.size() - 6), " bytes");
  EXPECT_NE(RowStarting("Stack Memory Free... "), 0);
  EXPECT_NE(RowStarting("and send the problem *.MSG's so I can test then with ZEPHANOR..."), 0);
}

}  // namespace
}  // namespace zephanor::console
