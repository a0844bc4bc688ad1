/*
 * Checks two functions against the live system: CurrentDirectory() must agree with what
 * std::filesystem reports, and DosCodeForHostError() with a table of literal DOS codes. The first
 * test changes the working directory of the whole process, so code run after it sees relative
 * paths resolved elsewhere unless that is undone.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/file_system.h"
#include "platform/host.h"
#include "test_support.h"

// Where DOS paths lead on Windows: the host's own drives and current
// directory, and the DOS codes of the host's errors.

namespace zephanor::platform {

namespace {

namespace fs = std::filesystem;

// The cast to unsigned char is needed because toupper() is undefined for negative values, which
// bytes above 127 are where char is signed.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST(DosFsWin32Test, TheCurrentDirectoryIsTheHostsInUpperCase) {
  testing::ScratchDir dir;
  fs::create_directory("Sub");
  fs::current_path("Sub");
  const std::string host = fs::current_path().string();
  EXPECT_EQ(CurrentDirectory(), Upper(host));
  EXPECT_EQ(CurrentDirectory().substr(1, 2), ":\\");
  EXPECT_EQ(CurrentDirectory().substr(CurrentDirectory().size() - 4), "\\SUB");
}

TEST(DosFsWin32Test, HostErrorsMapToDosCodes) {
  struct Case {
    DWORD error;
    int code;
  };
  // ERROR_CRC has no entry in the mapping, so its 57 checks the fallback to an I/O error.
  for (const Case& c :
       {Case{ERROR_FILE_NOT_FOUND, 53}, Case{ERROR_PATH_NOT_FOUND, 76},
        Case{ERROR_ACCESS_DENIED, 75}, Case{ERROR_SHARING_VIOLATION, 75},
        Case{ERROR_WRITE_PROTECT, 70}, Case{ERROR_TOO_MANY_OPEN_FILES, 67},
        Case{ERROR_DISK_FULL, 61}, Case{ERROR_HANDLE_DISK_FULL, 61}, Case{ERROR_INVALID_NAME, 64},
        Case{ERROR_FILENAME_EXCED_RANGE, 64}, Case{ERROR_FILE_EXISTS, 58}, Case{ERROR_CRC, 57}}) {
    EXPECT_EQ(DosCodeForHostError(static_cast<int>(c.error)), c.code) << c.error;
  }
}

}  // namespace
}  // namespace zephanor::platform
