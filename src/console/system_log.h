#pragma once
// The system log as a sink of the run's log: every entry whole, on a line of
// its own, with a severity by its kind, beside the log file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/log_entry.h"
#include "platform/system_log.h"

namespace zephanor::console {

// The facility a name given to --syslog stands for (mail, daemon, user,
// local0 to local7); nothing for any other name.
std::optional<platform::LogFacility> FacilityNamed(std::string_view name);
// The names FacilityNamed takes, as a refusal lists them: "mail, daemon, ...".
std::string FacilityNames();

// What an entry of the kind is sent as: a halt an error, a session error a
// warning, the totals a notice, the rest information.
platform::LogSeverity SeverityOf(LogKind kind);
// The line the system log gets for the entry: the text with host paths,
// control bytes in caret notation, not cut; the time is the system log's.
std::string SystemLogLine(const LogEntry& entry);

class SystemLog final : public LogSink {
 public:
  // Opens the system log; throws core::DosError when the system refuses it.
  explicit SystemLog(platform::LogFacility facility) : connection_(facility) {}

  // Sends each entry that is not empty as its line.
  void Write(const std::vector<LogEntry>& batch) override;
  bool NamesHostPaths() const override { return true; }

 private:
  platform::SystemLogConnection connection_;
};

}  // namespace zephanor::console
