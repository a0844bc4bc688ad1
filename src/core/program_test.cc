#include "core/program.h"

#include <gtest/gtest.h>

#include <string>

namespace zephanor::core {
namespace {

// The screens' "V4.00" and the release's "4.0.0" come from two places (this
// header and the build); a release that changes one must change the other.
TEST(ProgramTest, TheScreensVersionNamesTheReleasesMajorAndMinor) {
  const std::string release(kPackageVersion);
  const std::size_t first = release.find('.');
  ASSERT_NE(first, std::string::npos) << release;
  const std::size_t second = release.find('.', first + 1);
  ASSERT_NE(second, std::string::npos) << release;
  std::string minor = release.substr(first + 1, second - first - 1);
  if (minor.size() < 2) minor.insert(0, 2 - minor.size(), '0');
  std::string shown = "V";
  shown.append(release, 0, first).append(".").append(minor);
  EXPECT_EQ(kVersionStr, shown);
}

}  // namespace
}  // namespace zephanor::core
