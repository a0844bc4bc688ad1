#pragma once
// Where a formatted message goes and under which name: back in place in the
// netmail directory, or into the WriteTo directory under the next number
// after the highest one found there.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "console/report_log.h"
#include "message/message_work.h"

namespace zephanor::message {

// The most *.MSG names the WriteTo study takes.
inline constexpr std::size_t kMaxHighNums = 2002;

// The number a message file name starts with ("0041.MSG" is 41, "NOTES.MSG"
// is 0), in 64 bits; a number past them reads as the biggest one.
std::int64_t MessageNumber(std::string_view name);
// The highest number of a list of names; 0 for none.
std::int64_t HighestNumber(const std::vector<std::string>& names);

// Once per run in WriteTo mode: studies the WriteTo directory, shows and logs
// the highest number and returns it (where the numbering starts). Failures
// halt the run.
std::int64_t FindHighestWriteTo(const platform::Directory& writeTo, console::Io& io);

// Sets OutDir and OutName for the message; in WriteTo mode this uses up the
// next number whose name nothing in the WriteTo directory has taken (a file,
// a directory or a link the study does not count), DosError 6 when there is
// none left.
void ChooseOutput(MessageWork& w);
// The next free number after the one given, in WriteTo mode: a name taken
// since the study (the batch found it so) is passed over the same way.
std::int64_t NextFreeNumber(const platform::Directory& writeTo, std::int64_t after);

}  // namespace zephanor::message
