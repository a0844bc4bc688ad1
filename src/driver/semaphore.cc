#include "driver/semaphore.h"

#include <string>

#include "console/print.h"
#include "core/program.h"
#include "core/run_requests.h"
#include "core/text.h"
#include "driver/run.h"
#include "platform/directory.h"
#include "core/dos_error.h"
#include "platform/dosfs.h"

namespace zephanor::driver {

std::string SemaphoreText(const std::string& semFile, const platform::Clock& clock) {
  const std::string crlf = "\r\n";
  return "Semaphore File: " + std::string(core::kProgName) + ".EXE " +
         std::string(core::kVersionStr) + " --> " + semFile + crlf +
         "Created File @: " + clock.DateText() + " @ " + clock.TimeText() + crlf + crlf +
         "This file should be deleted!  It's existence will HALT session runs..." + crlf + crlf;
}

void Run::CheckSemaphore() {
  const std::string name = std::string(core::kProgName) + ".SEM";
  std::string prefix;
  if (session.MainDir.empty()) {
    semaphore.SemFile = name;
    prefix = platform::CurrentDirectory();
    if (prefix.empty() || prefix.back() != '\\') prefix += '\\';
  } else {
    semaphore.SemFile = session.MainDir + "\\" + name;
  }
  errors.Install(core::Handler::Generic);
  bool created = false;
  errors.Guard([&] {
    // A dry run only looks: another run's semaphore stops it all the same.
    created = settings.DryRun ? !platform::FileExists(semaphore.SemFile)
                              : platform::CreateNewFile(semaphore.SemFile,
                                                        SemaphoreText(semaphore.SemFile, clock));
  });
  if (created) {
    semaphore.SemaphoreOwned = !settings.DryRun;
    return;
  }
  const std::string shownPath = prefix + semaphore.SemFile;
  console::Bullet(console::kBlinkingLightRed);
  console::Print(console::kLightCyan, " Another copy of " + std::string(core::kProgName) +
                                          " may be running: Semaphore file detected!");
  console::EndLine();
  console::Bullet(console::kLightRed);
  console::Print(console::kLightCyan,
                 " Please delete {" + shownPath + "} to allow a session run...");
  console::EndLine();
  log.QueueReportLine("Semaphore {" + shownPath + "} found: Another copy running?");
  log.QueueReportLine("Delete the semaphore file manually in the event of error...");
  semaphore.SemaphoreFound = true;
  const std::string onDisk = OnDisk(semaphore.SemFile);
  if (NetmailHeld()) {
    Diagnose(onDisk + ": a run of zephanor is working on the netmail directory now");
  } else {
    Diagnose(onDisk +
             ": left by a run that is gone (none holds the netmail directory); remove it: " +
             platform::RemoveCommand(onDisk));
  }
  throw core::EndRequest{};
}

// True when a live run holds the netmail directory this run would work on:
// a semaphore found then belongs to it, not to a run that died.
bool Run::NetmailHeld() const {
  const core::SwitchValue sw = core::FindSwitch(session.CmdLine, "/N=");
  const std::string path = sw.found ? sw.value : settings.NetmailPath;
  try {
    return platform::OpenDirectory(path)->LockForRun() == platform::RunLock::Held;
  } catch (const core::DosError&) {
    return false;
  }
}

}  // namespace zephanor::driver
