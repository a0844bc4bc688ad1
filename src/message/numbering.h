#pragma once
// Where a formatted message goes and under which name: back in place in the
// netmail directory, or into the WriteTo directory under the next number
// after the highest one found there.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "dosfs/directory.h"

namespace zephanor::message {

// The most *.MSG names the WriteTo study takes.
inline constexpr std::size_t kMaxHighNums = 2002;

// The number a message file name starts with ("0041.MSG" is 41, "NOTES.MSG"
// is 0), in 64 bits; a number past them reads as the biggest one.
std::int64_t MessageNumber(std::string_view name);
// The highest number of a list of names; 0 for none.
std::int64_t HighestNumber(const std::vector<std::string>& names);

// The names the WriteTo study counts: the *.MSG names of the directory.
// DosError 9 when there are more than kMaxHighNums.
std::vector<std::string> StudyWriteTo(const dosfs::Directory& writeTo);

// Where a formatted message goes: the directory (as the settings name it),
// the file name and, in WriteTo mode, the number used.
struct Output {
  std::string dir;
  std::string name;
  std::int64_t number = 0;
};
// The output of the listed message: in place under its name, or in WriteTo
// mode under the next number after last whose name nothing in the WriteTo
// directory has taken (a file, a directory or a link the study does not
// count), DosError 6 when there is none left.
Output ChooseOutput(const config::Settings& settings, const dosfs::Directory* writeTo,
                    const std::string& fileName, std::int64_t last);
// The next free number after the one given, in WriteTo mode: a name taken
// since the study (the batch found it so) is passed over the same way.
std::int64_t NextFreeNumber(const dosfs::Directory& writeTo, std::int64_t after);

}  // namespace zephanor::message
