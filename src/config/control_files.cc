#include "config/control_files.h"

#include <optional>

#include "config/settings.h"
#include "config/text_lines.h"
#include "console/report_log.h"
#include "core/dos_error.h"
#include "core/number_text.h"
#include "core/text.h"
#include "dosfs/dosfs.h"

namespace zephanor::config {

namespace {

// Both files are optional: a file that cannot be read counts as absent.
std::optional<std::string> ReadIfThere(const std::string& path,
                                       dosfs::RunDirectories& directories) {
  try {
    // Through the handle the configuration was read by: neither file lists
    // the main directory again.
    std::string bytes;
    const dosfs::RunDirectories::File file = directories.Place(path);
    file.directory.ReadPieces(file.name, [&](std::string_view piece) {
      bytes += piece;
      return true;
    });
    return bytes;
  } catch (const core::DosError&) {
    return std::nullopt;
  }
}

}  // namespace

void LoadControlFile(const std::string& fileName, std::string_view mainDir,
                     std::vector<std::string>& list, dosfs::RunDirectories& directories,
                     screen::OutputPort& port, console::LogQueue& log) {
  std::string dirPrefix;
  std::optional<std::string> bytes = ReadIfThere(fileName, directories);
  if (!bytes) {
    if (mainDir.empty()) return;
    const std::string dir = std::string(mainDir) + "\\";
    dirPrefix = core::UpperCase(dir);
    bytes = ReadIfThere(dir + fileName, directories);
    if (!bytes) return;
  }

  // Unlike the configuration file, "'" starts no comment here and a line
  // may be of any length; reading stops once the list is full.
  std::vector<std::string> entries;
  TextLines lines(*bytes);
  while (lines.More() && entries.size() < kMaxControlEntries) {
    std::string line = lines.Next();
    if (line.empty() || line[0] == ';' || line[0] == ' ') continue;
    line = core::UpperCase(line);
    if (line[0] == '@') line[0] = '\x01';
    entries.push_back(std::move(line));
  }

  const std::string shownName = "Found {" + dirPrefix + fileName + "}";
  if (entries.empty()) {
    console::ShowAndLog(port, log, screen::kLightBlue, shownName + ", but no data is in the file!",
                        dirPrefix + fileName);
    return;
  }
  console::ShowAndLog(port, log, screen::kLightBlue,
                      shownName + ", Keywords to Check:" +
                          core::Signed(static_cast<long long>(entries.size())) + "...",
                      dirPrefix + fileName);
  list = std::move(entries);
}

}  // namespace zephanor::config
