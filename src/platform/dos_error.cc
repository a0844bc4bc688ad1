/*
 * Builds the exception's text from code and detail: 53 with "x" gives "DOS error 53: x", without
 * detail just "DOS error 53".
 */
#include "platform/dos_error.h"

namespace zephanor::platform {

namespace {

std::string Describe(int code, const std::string& detail) {
  std::string text = "DOS error " + std::to_string(code);
  if (!detail.empty()) text += ": " + detail;
  return text;
}

}  // namespace

DosError::DosError(int code, const std::string& detail)
    : std::runtime_error(Describe(code, detail)), code_(code) {}

}  // namespace zephanor::platform
