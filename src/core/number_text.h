#pragma once
// The text forms of numbers the program prints and logs.

#include <string>

namespace zephanor::core {

// The signed text form of a whole number: " 12", "-3".
std::string Signed(long long n);
// The bare text form: "12".
std::string Bare(long long n);
// The text form of a number of seconds: signed form, cut (not rounded) two
// places behind the point (3.2890625 gives " 3.28", 12 gives " 12").
std::string SecondsText(double seconds);

}  // namespace zephanor::core
