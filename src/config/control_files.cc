#include "config/control_files.h"

#include <optional>

#include "config/text.h"
#include "config/text_lines.h"
#include "console/print.h"
#include "console/report_log.h"
#include "driver/session_state.h"
#include "platform/dos_error.h"
#include "platform/dosfs.h"

namespace zephanor::config {

namespace {

// Both files are optional: a file that cannot be read counts as absent.
std::optional<std::string> ReadIfThere(const std::string& path) {
  try {
    return platform::ReadFile(path);
  } catch (const platform::DosError&) {
    return std::nullopt;
  }
}

void ShowAndLog(const std::string& text) {
  console::Bullet(console::kLightBlue);
  console::Print(console::kLightCyan, " " + text);
  console::EndLine();
  console::QueueReportLine(text);
}

}  // namespace

void LoadControlFile(const std::string& fileName, std::vector<std::string>& list, int& count) {
  std::string dirPrefix;
  std::optional<std::string> bytes = ReadIfThere(fileName);
  if (!bytes) {
    const std::string& mainDir = driver::session.MainDir;
    if (mainDir.empty()) return;
    dirPrefix = UpperCase(mainDir + "\\");
    bytes = ReadIfThere(mainDir + "\\" + fileName);
    if (!bytes) return;
  }

  // Unlike the configuration file, "'" starts no comment here and a line
  // may be of any length; reading stops once the list is full.
  std::vector<std::string> entries;
  TextLines lines(*bytes);
  while (lines.More() && entries.size() < kMaxControlEntries) {
    const std::string line = lines.Next();
    if (line.empty() || line[0] == ';' || line[0] == ' ') continue;
    entries.push_back(UpperCase(line));
  }

  const std::string shownName = "Found {" + dirPrefix + fileName + "}";
  if (entries.empty()) {
    ShowAndLog(shownName + ", but no data is in the file!");
    return;
  }
  const int n = static_cast<int>(entries.size());
  ShowAndLog(shownName + ", Keywords to Check:" + console::Signed(n) + "...");

  if (list.size() <= entries.size()) list.resize(entries.size() + 1);
  for (int i = 1; i <= n; ++i) {
    std::string& entry = entries[i - 1];
    if (entry[0] == '@') entry[0] = '\x01';
    list[i] = std::move(entry);
  }
  count = n;
}

}  // namespace zephanor::config
