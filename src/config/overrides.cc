#include "config/overrides.h"

#include <string>

#include "config/settings.h"
#include "config/text.h"
#include "console/print.h"
#include "console/report_log.h"
#include "driver/error_model.h"
#include "driver/session_state.h"
#include "platform/dos_error.h"
#include "platform/dosfs.h"

namespace zephanor::config {

namespace {

using console::Bullet;
using console::EndLine;
using console::Print;
using console::QueueReportLine;

constexpr int kMaxCheckFor = 10;
constexpr int kMaxAka = 20;
constexpr long long kMaxLinesToCheck = 100;
constexpr long long kMaxLogSizeK = 195312;  // 200000000 bytes

// The value of /N= or /W=, or nothing when the switch is absent. An empty
// value halts the run.
bool TakePathSwitch(const char* sw, const char* missingText, std::string& path) {
  const SwitchValue v = FindSwitch(driver::session.CmdLine, sw);
  if (!v.found) return false;
  path = v.value;
  if (path.empty()) {
    Bullet(console::kBlinkingLightRed);
    Print(console::kLightCyan, missingText);
    EndLine();
    driver::Halt();
  }
  return true;
}

void EnsureBackslash(std::string& path) {
  if (path.empty() || path.back() != '\\') path += '\\';
}

// Proves a directory writable under the installed handler. A TEMP.$$$ that
// is already there belongs to someone else: it is opened for appending,
// which changes nothing in it, instead of being replaced and deleted.
void ProbeDirectory(const std::string& dir) {
  const std::string probe = dir + "TEMP.$$$";
  try {
    // Created only when absent, in one step, so that a TEMP.$$$ this run
    // may write but not read is not taken for absent and deleted.
    if (platform::CreateNewFile(probe, "")) {
      platform::DeleteFile(probe);
    } else {
      platform::AppendFile(probe, "");
    }
  } catch (const platform::DosError& e) {
    driver::Trap(e.code());
  }
}

void SummaryLine(const std::string& text) {
  Print(std::string(1, console::kBullet) + text);
  EndLine();
}

// Levels above 2 switch logging off like 0 and are named as such.
const char* LogLevelName(int level) {
  return level >= 0 && level <= 2 ? kLogLevelNames[level] : kLogLevelNames[0];
}

}  // namespace

void ApplyOverrides() {
  driver::SetRoutine(12);
  if (Contains(driver::session.CmdLine, "/DEBUG")) driver::session.DebugMode = true;
  TakePathSwitch("/N=", " Enter a filename, at least!  No [/N=] netmail path specified!",
                 settings.NetmailPath);
  if (TakePathSwitch("/W=", " Enter a filename, at least!  No [/W=] WriteTo path specified!",
                     settings.WriteToPath)) {
    settings.WriteToActive = true;
  }
  if (settings.CheckForCount > kMaxCheckFor) settings.CheckForCount = kMaxCheckFor;
  if (settings.AkaCount > kMaxAka) settings.AkaCount = kMaxAka;
  // 0 passes here; the message scan replaces values below 2 later.
  const long long lines = ReadNumber(settings.LinesToCheckStr);
  if (lines > kMaxLinesToCheck) {
    settings.LinesToCheck = 20;
    settings.LinesToCheckStr = "20";
  } else {
    settings.LinesToCheck = static_cast<int>(lines);
  }
}

void CheckWorkPaths() {
  driver::SetRoutine(13);
  EnsureBackslash(settings.NetmailPath);
  driver::InstallHandler(driver::Handler::NetmailDir);
  ProbeDirectory(settings.NetmailPath);

  driver::SetRoutine(14);
  if (!settings.WriteToActive) return;
  settings.WriteToDisplay = settings.WriteToPath;
  EnsureBackslash(settings.WriteToPath);
  // A drive's root such as "C:\" keeps its backslash in the display form.
  if (settings.WriteToPath.size() > 3) {
    settings.WriteToDisplay = settings.WriteToPath.substr(0, settings.WriteToPath.size() - 1);
  }
  driver::InstallHandler(driver::Handler::WriteToDir);
  ProbeDirectory(settings.WriteToPath);
}

void PrepareLogSize() {
  driver::SetRoutine(15);
  const long long kilobytes = ReadNumber(settings.LogSizeStr);
  if (kilobytes < 1 || kilobytes > kMaxLogSizeK) {
    console::logState.LogSizeBytes = 153600;
    settings.LogSizeStr = "150";
  } else {
    console::logState.LogSizeBytes = 1024 * kilobytes;
  }
  settings.LogSizeStr = " (Purge @ " + settings.LogSizeStr + "k+)";
  if (!console::logState.LoggingOn) {
    settings.LogSizeStr = " (No Purge)";
    console::logState.LogSizeBytes = 0;
    return;
  }
  console::PurgeLogFile();
}

void ShowSettingsSummary() {
  driver::SetRoutine(16);
  driver::InstallHandler(driver::Handler::Generic);
  SummaryLine(" Netmail Directory       : {" + settings.NetmailPath + "}");
  if (settings.WriteToActive) {
    SummaryLine(" WriteTo Directory       : {" + settings.WriteToPath + "}");
  }
  if (settings.DomainAware) {
    const std::string domain = "Domain Awareness Mode   : Engaged";
    SummaryLine(" " + domain);
    QueueReportLine(domain);
  }
  const std::string formats =
      "Address Formats to Check:" + console::Signed(settings.CheckForCount) + " (First " +
      settings.LinesToCheckStr + " Lines)" + (settings.CheckForWarned ? "(Trunc)" : "");
  SummaryLine(" " + formats);
  QueueReportLine(formats);

  driver::SetRoutine(17);
  const std::string transit = std::string("InTransit Checking Mode : ") +
                              (settings.CheckInTransit ? "Engaged" : "Inactive");
  SummaryLine(" " + transit);
  QueueReportLine(transit);
  const std::string primary =
      "Primary Fidonet Address : " + settings.Origin + (settings.OriginSeen ? "" : " (Default)") +
      "  (Aka's Used: " + (settings.AkaCount > 0 ? console::Bare(settings.AkaCount) : "None") + ")";
  SummaryLine(" " + primary);
  QueueReportLine(primary);
  SummaryLine(" Log Filename to Use     : " + console::logState.LogFileName +
              (settings.LogFilePathSeen ? "" : " (Default)") + settings.LogSizeStr);
  const std::string levelName = LogLevelName(settings.LogLevel);
  SummaryLine(" Log Output Level to Use : " + levelName +
              (settings.LogLevelSeen ? "" : " (Default)"));
  if (!settings.LogLevelInvalid) QueueReportLine("Logging Output Level: " + levelName);
}

}  // namespace zephanor::config
