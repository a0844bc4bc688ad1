#pragma once
// The program's name and version, as its screens, log and notes show them.

#include <string_view>

namespace zephanor::core {

inline constexpr std::string_view kProgName = "ZEPHANOR";
inline constexpr std::string_view kVersionStr = "V4.00";

}  // namespace zephanor::core
