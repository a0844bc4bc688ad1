#pragma once
// Local time from the C library, so TZ and a faked clock work.

#include <string>

namespace zephanor::platform {

// Seconds since local midnight, with fractions.
double SecondsSinceMidnight();
// The local date as "MM-DD-YYYY".
std::string DateText();
// The local time of day as "HH:MM:SS".
std::string TimeText();

}  // namespace zephanor::platform
