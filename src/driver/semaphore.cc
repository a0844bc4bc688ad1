#include "driver/semaphore.h"

#include <string>

#include "core/dos_error.h"
#include "core/program.h"
#include "core/run_requests.h"
#include "core/text.h"
#include "driver/run.h"
#include "platform/dosfs.h"

namespace zephanor::driver {

std::string SemaphoreText(const std::string& semFile, const platform::Clock& clock) {
  const std::string crlf = "\r\n";
  return "Semaphore File: " + std::string(core::kProgName) + ".EXE " +
         std::string(core::kVersionStr) + " --> " + semFile + crlf +
         "Created File @: " + clock.DateText() + " @ " + clock.TimeText() + crlf + crlf +
         "This file should be deleted!  It's existence will HALT session runs..." + crlf + crlf;
}

std::string FoundText(const platform::ClaimResult& found, const std::string& onDisk) {
  using platform::FileKind;
  const std::string remove = "; remove it: " + platform::RemoveCommand(onDisk, found.kind);
  // Only a plain file is ever a run's semaphore.
  switch (found.kind) {
    case FileKind::Directory:
      return onDisk + ": a directory stands where the semaphore goes" + remove;
    case FileKind::Link:
      return onDisk + ": a symbolic link stands where the semaphore goes" + remove;
    case FileKind::Special:
      return onDisk + ": a FIFO, socket or device stands where the semaphore goes" + remove;
    case FileKind::Plain:
    case FileKind::ReadOnly:
      break;
  }
  switch (found.claim) {
    case platform::Claim::Live:
      return onDisk + ": held by a run of zephanor that is working now";
    case platform::Claim::Unknown:
      // No advice to remove it: it may be the working run's.
      return onDisk +
             ": may be held by a run of zephanor that is working now (this file system does not "
             "show whether a run holds it)";
    case platform::Claim::Taken:
    case platform::Claim::Left:
      break;
  }
  return onDisk + ": left by a run that is gone (nobody holds it)" +
         (found.kind == FileKind::ReadOnly ? ", read-only" : "") + remove;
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
  platform::ClaimResult claim;
  // A dry run only looks: another run's semaphore stops it all the same.
  Attempt([&] {
    // Through the configuration's directory when it is this one: no listing of its own.
    const platform::RunDirectories::File file = ownDirs.Place(semaphore.SemFile);
    claim =
        file.directory.Claim(file.name, SemaphoreText(semaphore.SemFile, clock), !settings.DryRun);
  });
  if (claim.claim == platform::Claim::Taken) {
    semaphore.held = std::move(claim.held);
    semaphore.SemaphoreOwned = semaphore.held != nullptr;
    return;
  }
  const std::string shownPath = prefix + semaphore.SemFile;
  port.Bullet(screen::kBlinkingLightRed);
  port.Print(screen::kLightCyan, " Another copy of " + std::string(core::kProgName) +
                                     " may be running: Semaphore file detected!");
  port.EndLine();
  port.Bullet(screen::kLightRed);
  port.Print(screen::kLightCyan, " Please delete {" + shownPath + "} to allow a session run...");
  port.EndLine();
  Log("Semaphore {" + shownPath + "} found: Another copy running?", console::LogKind::SessionError,
      shownPath);
  Log("Delete the semaphore file manually in the event of error...",
      console::LogKind::SessionError);
  semaphore.SemaphoreFound = true;
  Diagnose(FoundText(claim, OnDisk(semaphore.SemFile)));
  throw core::EndRequest{};
}

}  // namespace zephanor::driver
