#pragma once
// Failures of platform operations, reported the way the DOS program saw them:
// as a numeric DOS error code that the run's error handler for the place of
// the failure turns into screen and log text.

#include <stdexcept>
#include <string>

namespace zephanor::core {

namespace dos {
inline constexpr int kBadFileNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kIoError = 57;
inline constexpr int kFileExists = 58;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kPermissionDenied = 70;  // read-only file system
inline constexpr int kDiskNotReady = 71;
inline constexpr int kPathFileAccess = 75;  // access denied
inline constexpr int kPathNotFound = 76;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscriptOutOfRange = 9;
}  // namespace dos

// Thrown by every platform operation that fails; carries the DOS error code,
// and for the sysop what failed (a host path where there is one) and why
// (the system's error text where there is one).
class DosError : public std::runtime_error {
 public:
  explicit DosError(int code, const std::string& detail = "", const std::string& cause = "");
  int code() const { return code_; }
  const std::string& Detail() const { return detail_; }
  const std::string& Cause() const { return cause_; }

 private:
  int code_;
  std::string detail_;
  std::string cause_;
};

}  // namespace zephanor::core
