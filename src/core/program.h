#pragma once
// The program's name and version, as its screens, log and notes show them.

#include <string_view>

namespace zephanor::core {

inline constexpr std::string_view kProgName = "ZEPHANOR";
inline constexpr std::string_view kVersionStr = "V4.00";
// The version of the release it belongs to (the Debian package, the Windows
// ZIP), given by the build; --version shows it beside kVersionStr.
inline constexpr std::string_view kPackageVersion = ZEPHANOR_PACKAGE_VERSION;

}  // namespace zephanor::core
