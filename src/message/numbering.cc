#include "message/numbering.h"

#include <algorithm>
#include <limits>

#include "config/settings.h"
#include "console/print.h"
#include "console/report_log.h"
#include "driver/error_model.h"
#include "message/message_record.h"
#include "platform/dos_error.h"
#include "platform/dosfs.h"

namespace zephanor::message {

int MessageNumber(std::string_view name) {
  // Held below the largest int so that the next number still fits.
  constexpr long long kLimit = std::numeric_limits<int>::max() - 1;
  long long n = 0;
  for (char c : name) {
    if (c < '0' || c > '9') break;
    n = std::min(kLimit, n * 10 + (c - '0'));
  }
  return static_cast<int>(n);
}

int HighestNumber(const std::vector<std::string>& names) {
  int highest = 0;
  for (const auto& name : names) highest = std::max(highest, MessageNumber(name));
  return highest;
}

void FindHighestWriteTo() {
  driver::InstallHandler(driver::Handler::Generic);
  console::QueueReportLine("WriteTo path being examined for HIGHEST NETMAIL...");
  console::Bullet(console::kLightBlue);
  console::Print(console::kLightCyan, " Studying WriteTo Directory for HIGHEST Netmail...");
  std::vector<std::string> names;
  try {
    names = platform::ListFiles(config::settings.WriteToPath + "*.MSG");
    if (names.size() > kMaxHighNums) throw platform::DosError(platform::dos::kSubscriptOutOfRange);
  } catch (const platform::DosError& e) {
    driver::Trap(e.code());
  }
  const int highest = HighestNumber(names);
  console::Print(names.empty() ? std::string("Using #1!")
                               : "Found #" + console::Bare(highest) + "!");
  console::EndLine();
  console::QueueReportLine(
      highest < 1
          ? std::string("WriteTo path contains NO netmail: Using NORMAL naming conventions")
          : "WriteTo path contains HIGH MSG #" + console::Bare(highest) + ": Increment Mode On!");
  NextMsgNumber = highest;
}

void ChooseOutput(const std::string& name) {
  const auto& s = config::settings;
  if (!s.WriteToActive) {
    msg.OutDir = s.NetmailPath;
    msg.OutName = name;
    return;
  }
  ++NextMsgNumber;
  msg.OutDir = s.WriteToPath;
  msg.OutName = console::Bare(NextMsgNumber) + ".MSG";
}

void RemoveIncoming(const std::string& name) {
  if (!config::settings.WriteToActive) return;
  const std::string incoming = config::settings.NetmailPath + name;
  try {
    platform::DeleteFile(incoming);
  } catch (const platform::DosError&) {
    // Only while the incoming message is still there may its copy go.
    if (platform::FileExists(incoming)) {
      try {
        platform::DeleteFile(msg.OutDir + msg.OutName);
      } catch (const platform::DosError&) {
      }
    }
    throw;
  }
}

}  // namespace zephanor::message
