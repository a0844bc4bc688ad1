#pragma once
// The optional control files NOFORMAT.CTL and REMOVE.CTL: line beginnings
// that refuse a message or cut a line out of it.

#include <string>
#include <vector>

namespace zephanor::config {

inline constexpr int kMaxControlEntries = 500;

// Reads fileName from the current directory, else from the main directory,
// into list[1..count] (upper-cased, a leading "@" made the kludge byte 1),
// and shows and logs what was found. A file found in neither place changes
// nothing and shows nothing; an empty one leaves list and count as they were.
void LoadControlFile(const std::string& fileName, std::vector<std::string>& list, int& count);

}  // namespace zephanor::config
