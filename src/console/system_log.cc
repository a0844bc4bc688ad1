/*
 * Turns log entries into lines for the system log and maps the names of facilities to their
 * values. Write takes a batch in order, and for an entry that has text SeverityOf picks the
 * severity from the kind while SystemLogLine makes the line. One table serves both the lookup of a
 * facility and the list of accepted names, so the two cannot drift apart.
 */
#include "console/system_log.h"

#include "core/text.h"

namespace zephanor::console {

namespace {

struct FacilityName {
  std::string_view name;
  platform::LogFacility facility;
};

// Names are matched byte for byte, so "MAIL" finds nothing; the order here is the order
// FacilityNames lists.
constexpr FacilityName kFacilities[] = {
    {"mail", platform::LogFacility::Mail},     {"daemon", platform::LogFacility::Daemon},
    {"user", platform::LogFacility::User},     {"local0", platform::LogFacility::Local0},
    {"local1", platform::LogFacility::Local1}, {"local2", platform::LogFacility::Local2},
    {"local3", platform::LogFacility::Local3}, {"local4", platform::LogFacility::Local4},
    {"local5", platform::LogFacility::Local5}, {"local6", platform::LogFacility::Local6},
    {"local7", platform::LogFacility::Local7},
};

}  // namespace

std::optional<platform::LogFacility> FacilityNamed(std::string_view name) {
  for (const FacilityName& f : kFacilities) {
    if (f.name == name) return f.facility;
  }
  return std::nullopt;
}

std::string FacilityNames() {
  std::string names;
  for (const FacilityName& f : kFacilities) {
    names += (names.empty() ? "" : ", ") + std::string(f.name);
  }
  return names;
}

platform::LogSeverity SeverityOf(LogKind kind) {
  switch (kind) {
    case LogKind::Halt:
      return platform::LogSeverity::Error;
    case LogKind::SessionError:
      return platform::LogSeverity::Warning;
    case LogKind::Totals:
      return platform::LogSeverity::Notice;
    case LogKind::Session:
    case LogKind::Message:
      return platform::LogSeverity::Info;
  }
  // Reached only by a kind without a case above, which then goes out as information.
  return platform::LogSeverity::Info;
}

std::string SystemLogLine(const LogEntry& entry) {
  // A CR or LF from a message would start a forged line in a text log, an
  // ESC would reach the terminal of whoever reads it.
  return core::CaretNotation(entry.hostText.empty() ? entry.text : entry.hostText);
}

void SystemLog::Write(const std::vector<LogEntry>& batch) {
  for (const LogEntry& entry : batch) {
    if (entry.text.empty()) continue;
    connection_.Send(SeverityOf(entry.kind), SystemLogLine(entry));
  }
}

}  // namespace zephanor::console
