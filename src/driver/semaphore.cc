#include "driver/semaphore.h"

#include <string>

#include "console/print.h"
#include "console/report_log.h"
#include "driver/error_model.h"
#include "driver/session_state.h"
#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/dosfs.h"

namespace zephanor::driver {

namespace {

std::string SemaphoreText(const std::string& semFile) {
  const std::string crlf = "\r\n";
  return "Semaphore File: " + std::string(kProgName) + ".EXE " + std::string(kVersionStr) +
         " --> " + semFile + crlf + "Created File @: " + platform::DateText() + " @ " +
         platform::TimeText() + crlf + crlf +
         "This file should be deleted!  It's existence will HALT session runs..." + crlf + crlf;
}

[[noreturn]] void AnotherCopy(const std::string& shownPath) {
  console::Bullet(console::kBlinkingLightRed);
  console::Print(console::kLightCyan, " Another copy of " + std::string(kProgName) +
                                          " may be running: Semaphore file detected!");
  console::EndLine();
  console::Bullet(console::kLightRed);
  console::Print(console::kLightCyan,
                 " Please delete {" + shownPath + "} to allow a session run...");
  console::EndLine();
  console::QueueReportLine("Semaphore {" + shownPath + "} found: Another copy running?");
  console::QueueReportLine("Delete the semaphore file manually in the event of error...");
  errorState.SemaphoreFound = true;
  EndRun();
}

}  // namespace

void CheckSemaphore() {
  const std::string name = std::string(kProgName) + ".SEM";
  std::string prefix;
  if (session.MainDir.empty()) {
    errorState.SemFile = name;
    prefix = platform::CurrentDirectory();
    if (prefix.empty() || prefix.back() != '\\') prefix += '\\';
  } else {
    errorState.SemFile = session.MainDir + "\\" + name;
  }
  InstallHandler(Handler::Generic);
  bool created = false;
  try {
    created = platform::CreateNewFile(errorState.SemFile, SemaphoreText(errorState.SemFile));
  } catch (const platform::DosError& e) {
    Trap(e.code());
  }
  if (!created) AnotherCopy(prefix + errorState.SemFile);
  errorState.SemaphoreOwned = true;
}

}  // namespace zephanor::driver
