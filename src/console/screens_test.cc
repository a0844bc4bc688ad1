/*
 * Draws the banner, help and version screens on the in-memory screen and reads back rows, cell
 * colours and the cursor. Each test resets the shared screen first, since what one test prints
 * would otherwise still be there for the next. Rows whose position is not fixed are looked up by
 * their opening text.
 */
#include "console/screens.h"

#include <gtest/gtest.h>

#include <string>

#include "console/print.h"
#include "screen/screen.h"
#include "test_support.h"

namespace zephanor::console {
namespace {

using testing::TrimmedRow;

// The row that starts with the text, or 0.
int RowStarting(const std::string& text) {
  // Screen rows count from 1, which leaves 0 free for "not found". The topmost match wins, and the
  // text must begin in column 1, so "Memory Free" does not find the "Stack Memory Free" row.
  for (int row = 1; row <= screen::kRows; ++row) {
    if (testing::ScreenRow(row).compare(0, text.size(), text) == 0) return row;
  }
  return 0;
}

TEST(ScreensTest, BannerStartsOnAClearedScreenBelowOneEmptyLine) {
  testing::ResetScreen();
  // Puts text in row 1, so the empty row expected there proves that the banner cleared the screen.
  Print("left over from before");
  ShowBanner();
  EXPECT_EQ(TrimmedRow(1), "");
  EXPECT_EQ(TrimmedRow(2).substr(0, 20), "ZEPHANOR.EXE - V4.00");
  EXPECT_EQ(screen::TheScreen().GetCell(2, 1).attr, 15);
  // "ZEPHANOR.EXE" takes columns 1-12 in white (15); yellow (14) begins at column 13.
  EXPECT_EQ(screen::TheScreen().GetCell(2, 13).attr, 14);
  // Each banner line fits its row: the third ends the banner.
  const std::string help = "    Enter /? for HELP...";
  EXPECT_EQ(TrimmedRow(4).substr(TrimmedRow(4).size() - help.size()), help);
  EXPECT_EQ(TrimmedRow(5), "");
  EXPECT_EQ(screen::TheScreen().CursorScreenRow(), 5);
  EXPECT_EQ(screen::TheScreen().Fg(), 14);
}

// Both screens return: ending the run after them is the caller's decision.
TEST(ScreensTest, HelpAlignsItsOptionTableAndNamesTheDefaultFile) {
  testing::ResetScreen();
  EXPECT_NO_THROW(ShowHelp("QORM.CFG"));
  for (const char* option :
       {"/? or HELP", "/N=[drive:]\\path", "/C=[drive:][\\path\\]filename.ext", "/DEBUG", "/V"}) {
    SCOPED_TRACE(option);
    const int row = RowStarting(option);
    ASSERT_NE(row, 0);
    // Offsets count from 0, so 33 is screen column 34, where the table's "< " belongs.
    EXPECT_EQ(testing::ScreenRow(row).substr(33, 2), "< ");
  }
  const int defaults = RowStarting(std::string(35, ' ') + "Default: QORM.CFG (if not specified)");
  EXPECT_NE(defaults, 0);
  const int example = RowStarting("Example:  ZEPHANOR /C=C:\\QORM\\QORM2.CFG");
  ASSERT_NE(example, 0);
  EXPECT_EQ(screen::TheScreen().GetCell(example, 1).attr, 3);
}

TEST(ScreensTest, VersionShowsItsLabels) {
  testing::ResetScreen();
  EXPECT_NO_THROW(ShowVersion());
  const int version = RowStarting("Version......... V4.00 (");
  ASSERT_NE(version, 0);
  EXPECT_EQ(screen::TheScreen().GetCell(version, 1).attr, 9);
  // The label with its blank is 17 characters long, so the white value starts in column 18.
  EXPECT_EQ(screen::TheScreen().GetCell(version, 18).attr, 15);
  const int compiled = RowStarting("Date Compiled...");
  ASSERT_NE(compiled, 0);
  EXPECT_EQ(TrimmedRow(compiled), "Date Compiled...");
  const int memory = RowStarting("Memory Free......... ");
  ASSERT_NE(memory, 0);
  const std::string line = TrimmedRow(memory);
  // The amount of memory differs between runs, so only the end of the row is compared.
  EXPECT_EQ(line.substr(line.size() - 6), " bytes");
  EXPECT_NE(RowStarting("Stack Memory Free... "), 0);
  EXPECT_NE(RowStarting("and send the problem *.MSG's so I can test then with ZEPHANOR..."), 0);
}

}  // namespace
}  // namespace zephanor::console
