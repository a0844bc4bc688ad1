/*
 * Carries a DOS error code together with its detail and cause, and joins them into one what()
 * text.
 */
#include "core/dos_error.h"

namespace zephanor::core {

namespace {

// Code 53 with detail "a.cfg" and no cause gives "DOS error 53: a.cfg".
std::string Describe(int code, const std::string& detail, const std::string& cause) {
  std::string text = "DOS error " + std::to_string(code);
  if (!detail.empty()) text += ": " + detail;
  if (!cause.empty()) text += ": " + cause;
  return text;
}

}  // namespace

DosError::DosError(int code, const std::string& detail, const std::string& cause)
    : std::runtime_error(Describe(code, detail, cause)),
      code_(code),
      detail_(detail),
      cause_(cause) {}

}  // namespace zephanor::core
