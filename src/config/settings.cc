/*
 * Keeps the two forms of a setting in step as it changes: the value the run works with and the
 * text shown for it.
 */
#include "config/settings.h"

#include <algorithm>

#include "core/number_text.h"
#include "core/text.h"

namespace zephanor::config {

void WrittenNumber::Read(std::string text) {
  value_ = core::ReadNumber(text);
  text_ = std::move(text);
}

void WrittenNumber::Set(long long value) {
  value_ = value;
  text_ = core::Bare(value);
}

void LogLevelSetting::Read(std::string_view text) {
  // Capped before the narrowing to int, where a huge number could wrap round to 1 or 2 and turn
  // logging on.
  level_ = static_cast<int>(std::min<long long>(core::ReadNumber(text), 99));
  given_ = true;
}

std::string_view LogLevelSetting::Name() const {
  switch (level_) {
    case 1:
      return "Normal";
    case 2:
      return "Reduced";
    default:
      return "None";
  }
}

void WriteToPath::EndInBackslash() {
  display_ = path_;
  if (path_.empty() || path_.back() != '\\') path_ += '\\';
  // More than three characters means more than a root: "C:\OUT\" is displayed as "C:\OUT", "C:\"
  // as it is.
  if (path_.size() > 3) display_ = path_.substr(0, path_.size() - 1);
}

}  // namespace zephanor::config
