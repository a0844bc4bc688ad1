/*
 * Reads message numbers from the leading digits of file names and picks the directory and name a
 * formatted message is saved under. In WriteTo mode the search counts up from the number it is
 * given to the first name the directory does not hold.
 */
#include "message/numbering.h"

#include <algorithm>
#include <limits>

#include "core/dos_error.h"
#include "core/number_text.h"

namespace zephanor::message {

namespace {
constexpr std::int64_t kMaxNumber = std::numeric_limits<std::int64_t>::max();
}  // namespace

std::int64_t MessageNumber(std::string_view name) {
  std::int64_t n = 0;
  for (char c : name) {
    if (c < '0' || c > '9') break;
    const int d = c - '0';
    // The limit is tested by division before multiplying, so the sum cannot overflow. "0041" goes
    // 0, 0, 4, 41.
    n = n > (kMaxNumber - d) / 10 ? kMaxNumber : n * 10 + d;
  }
  return n;
}

std::int64_t HighestNumber(const std::vector<std::string>& names) {
  std::int64_t highest = 0;
  for (const auto& name : names) highest = std::max(highest, MessageNumber(name));
  return highest;
}

std::vector<std::string> StudyWriteTo(const dosfs::Directory& writeTo) {
  std::vector<std::string> names = writeTo.List("*.MSG");
  if (names.size() > kMaxHighNums) throw core::DosError(core::dos::kSubscriptOutOfRange);
  return names;
}

Output ChooseOutput(const config::Settings& settings, const dosfs::Directory* writeTo,
                    const std::string& fileName, std::int64_t last) {
  // Outside WriteTo mode the directory pointer is not used and may be null.
  if (!settings.WriteTo.Active()) return {settings.NetmailPath, fileName, last};
  const std::int64_t n = NextFreeNumber(*writeTo, last);
  return {settings.WriteTo.Path(), core::Bare(n) + ".MSG", n};
}

std::int64_t NextFreeNumber(const dosfs::Directory& writeTo, std::int64_t after) {
  for (std::int64_t n = after;;) {
    // Tested before the increment, which would overflow at the maximum.
    if (n == kMaxNumber) throw core::DosError(core::dos::kOverflow);
    ++n;
    if (!writeTo.Find(core::Bare(n) + ".MSG")) return n;
  }
}

}  // namespace zephanor::message
