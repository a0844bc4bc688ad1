#pragma once
// The optional control files NOFORMAT.CTL and REMOVE.CTL: line beginnings
// that refuse a message or cut a line out of it.

#include <string>
#include <string_view>
#include <vector>

#include "console/report_log.h"
#include "dosfs/dosfs.h"

namespace zephanor::config {

// Reads fileName from the current directory, else from the main directory,
// into list (upper-cased, a leading "@" made the kludge byte 1, at most
// kMaxControlEntries), and shows and logs what was found. A file found in
// neither place changes nothing and shows nothing; an empty one leaves the
// list as it was.
void LoadControlFile(const std::string& fileName, std::string_view mainDir,
                     std::vector<std::string>& list, dosfs::RunDirectories& directories,
                     screen::OutputPort& port, console::LogQueue& log);

}  // namespace zephanor::config
