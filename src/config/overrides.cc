#include "config/overrides.h"

#include <optional>
#include <string>

#include "core/dos_error.h"
#include "core/failure.h"
#include "core/number_text.h"
#include "core/routines.h"
#include "core/run_requests.h"
#include "core/text.h"
#include "dosfs/dosfs.h"

namespace zephanor::config {

namespace {

using core::Contains;

constexpr long long kMaxLinesToCheck = 100;
constexpr long long kMaxLogSizeK = 195312;  // 200000000 bytes

// The value of /N= or /W= (or of its long option, which goes first), or
// nothing when neither is given. An empty value halts the run.
std::optional<std::string> TakePathSwitch(screen::OutputPort& port, std::string_view cmdLine,
                                          const char* sw, const std::string& option,
                                          const char* missingText) {
  using namespace std::string_literals;
  const core::SwitchValue v =
      option.empty() ? core::FindSwitch(cmdLine, sw) : core::SwitchValue{true, option};
  if (!v.found) return std::nullopt;
  if (v.value.empty()) {
    port.Bullet(screen::kBlinkingLightRed);
    port.Print(screen::kLightCyan, missingText);
    port.EndLine();
    throw core::HaltRequest{"no path given after "s + sw};
  }
  return v.value;
}

void EnsureBackslash(std::string& path) {
  if (path.empty() || path.back() != '\\') path += '\\';
}

// Proves a directory writable; a failure is its caller's. A TEMP.$$$ that
// is already there belongs to someone else: it is opened for appending,
// which changes nothing in it, instead of being replaced and deleted.
void ProbeDirectory(dosfs::Directory& dir, bool dryRun) {
  // A dry run asks the system instead of leaving a trace.
  if (dryRun) {
    dir.CheckWritable();
    return;
  }
  constexpr const char* kProbe = "TEMP.$$$";
  // Created only when absent, in one step, so that a TEMP.$$$ this run may
  // write but not read is not taken for absent and deleted.
  if (dir.CreateNew(kProbe, "")) {
    dir.Delete(kProbe);
  } else {
    dir.Append(kProbe, "");
  }
}

// True when something other than a directory (a file, a device, a link)
// stands where the path names one.
bool OtherThanDirectoryAt(std::string path, const dosfs::RunDirectories& paths) {
  if (path.size() > 1 && path.back() == '\\') path.pop_back();
  try {
    const dosfs::FileInDirectory at = paths.OpenFileDirectory(path);
    return at.directory->Identity(at.name).has_value();
  } catch (const core::DosError&) {
    return false;
  }
}

// The WriteTo directory. A file in its place fails as a directory that
// cannot be written, not as a missing one: the create prompt would offer
// to make a directory where none can be made.
std::unique_ptr<dosfs::Directory> OpenWriteTo(const std::string& path,
                                              const dosfs::RunDirectories& paths) {
  try {
    return paths.OpenDirectory(path);
  } catch (const core::DosError& e) {
    if (e.code() != core::dos::kPathNotFound || !OtherThanDirectoryAt(path, paths)) throw;
    throw core::DosError(core::dos::kPathFileAccess, e.Detail(), "not a directory");
  }
}

// Opens the directory, takes it for the run and probes it; a failure is
// thrown at the place. A directory another run holds is not probed.
std::unique_ptr<dosfs::Directory> OpenAndProbe(const std::string& path, bool writeTo, bool dryRun,
                                               core::ErrorPlace place, WorkDirs& dirs,
                                               const dosfs::RunDirectories& paths) {
  return core::AtPlace(place, [&] {
    std::unique_ptr<dosfs::Directory> dir =
        writeTo ? OpenWriteTo(path, paths) : paths.OpenDirectory(path);
    if (dirs.netmail && dir->SameAs(*dirs.netmail)) return dir;
    if (dir->LockForRun() == platform::RunLock::Held) {
      dirs.held = dir.get();
      return dir;
    }
    ProbeDirectory(*dir, dryRun);
    return dir;
  });
}

void SummaryLine(screen::OutputPort& port, const std::string& text) {
  port.Print(std::string(1, screen::kBullet) + text);
  port.EndLine();
}

// A summary line whose text also goes to the log.
void SummaryLineLogged(console::Io& io, const std::string& text) {
  SummaryLine(io.port, " " + text);
  io.log.QueueReportLine(text);
}

}  // namespace

void ApplyOverrides(Settings& settings, std::string_view cmdLine, screen::OutputPort& port) {
  if (Contains(cmdLine, "/DEBUG")) settings.DebugMode = true;
  if (const auto netmail =
          TakePathSwitch(port, cmdLine, "/N=", settings.NetmailOption,
                         " Enter a filename, at least!  No [/N=] netmail path specified!")) {
    settings.NetmailPath = *netmail;
  }
  if (const auto writeTo =
          TakePathSwitch(port, cmdLine, "/W=", settings.WriteToOption,
                         " Enter a filename, at least!  No [/W=] WriteTo path specified!")) {
    settings.WriteTo.Give(*writeTo);
  }
  // 0 passes here; the message scan replaces values below 2 later.
  if (settings.LinesToCheck.Value() > kMaxLinesToCheck) settings.LinesToCheck.Set(20);
}

void CheckWorkPaths(Settings& settings, WorkDirs& dirs, const dosfs::RunDirectories& paths) {
  EnsureBackslash(settings.NetmailPath);
  dirs.netmail = OpenAndProbe(settings.NetmailPath, false, settings.DryRun,
                              {core::Routine::NetmailPath, core::Handler::NetmailDir}, dirs, paths);
  if (dirs.held || !settings.WriteTo.Active()) return;
  settings.WriteTo.EndInBackslash();
  dirs.writeTo = OpenAndProbe(settings.WriteTo.Path(), true, settings.DryRun,
                              {core::Routine::WriteToPath, core::Handler::WriteToDir}, dirs, paths);
  // One handle for one directory: its lock is for the run, not the handle.
  if (dirs.writeTo && dirs.netmail && dirs.writeTo->SameAs(*dirs.netmail)) {
    dirs.writeTo.reset();
    dirs.writeToIsNetmail = true;
  }
}

void PrepareLogSize(Settings& settings, console::Io& io, console::LogFile& logFile) {
  const long long kilobytes = settings.LogSize.Value();
  if (kilobytes < 1 || kilobytes > kMaxLogSizeK) settings.LogSize.Set(150);
  const std::int64_t limit = 1024 * settings.LogSize.Value();
  settings.PurgesLog = io.log.LoggingOn();
  if (!settings.PurgesLog) return;
  const std::optional<std::int64_t> purged =
      core::AtPlace({core::Routine::LogSize, core::Handler::Generic},
                    [&] { return logFile.PurgeLongerThan(limit); });
  if (!purged) return;
  io.port.Bullet(screen::kLightBlue);
  io.port.Print(screen::kLightCyan, " Purging");
  io.port.PrintNumber(*purged);
  io.port.Print("byte log file (Exceeded limit)...");
  io.port.EndLine();
  io.port.EmptyLine();
  io.log.QueueReportLine("LOG BYTE COUNT EXCEEDED, LOG RESTARTED!");
}

void ShowSettingsSummary(const Settings& settings, console::Io& io,
                         const console::LogFile& logFile) {
  console::LogQueue& log = io.log;
  SummaryLine(io.port, " Netmail Directory       : {" + settings.NetmailPath + "}");
  if (settings.WriteTo.Active()) {
    SummaryLine(io.port, " WriteTo Directory       : {" + settings.WriteTo.Path() + "}");
  }
  if (settings.DomainAware) {
    SummaryLineLogged(io, "Domain Awareness Mode   : Engaged");
  }
  const std::string formats =
      "Address Formats to Check:" +
      core::Signed(static_cast<long long>(settings.CheckFor.entries.size())) + " (First " +
      settings.LinesToCheck.Text() + " Lines)" + (settings.CheckFor.cut ? "(Trunc)" : "");
  SummaryLineLogged(io, formats);

  const std::string transit = std::string("InTransit Checking Mode : ") +
                              (settings.CheckInTransit ? "Engaged" : "Inactive");
  SummaryLineLogged(io, transit);
  const std::size_t akas = settings.AkaNode.entries.size();
  // An AKANODE line, too, tells that the file names the system's addresses.
  const bool originGiven = settings.Origin.Given() || akas > 0;
  const std::string primary =
      "Primary Fidonet Address : " + settings.Origin.Value() + (originGiven ? "" : " (Default)") +
      "  (Aka's Used: " + (akas > 0 ? core::Bare(static_cast<long long>(akas)) : "None") + ")";
  SummaryLineLogged(io, primary);
  const std::string purge =
      settings.PurgesLog ? " (Purge @ " + settings.LogSize.Text() + "k+)" : " (No Purge)";
  SummaryLine(io.port, " Log Filename to Use     : " + logFile.FileName() +
                           (settings.LogFilePathSeen ? "" : " (Default)") + purge);
  const std::string levelName(settings.LogLevel.Name());
  SummaryLine(io.port, " Log Output Level to Use : " + levelName +
                           (settings.LogLevel.Given() ? "" : " (Default)"));
  if (settings.LogLevel.Logs()) log.QueueReportLine("Logging Output Level: " + levelName);
}

}  // namespace zephanor::config
