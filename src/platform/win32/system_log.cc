// The system log as the Application event log: the event source ZEPHANOR,
// one event per line, its text the event's one string. No message file is
// registered, so the Event Viewer shows the text as the event's data.

#include "platform/system_log.h"

#include "core/dos_error.h"
#include "platform/win32/host.h"

namespace zephanor::platform {

struct SystemLogConnection::Host {
  HANDLE source = nullptr;
};

namespace {

WORD EventType(LogSeverity severity) {
  switch (severity) {
    case LogSeverity::Error:
      return EVENTLOG_ERROR_TYPE;
    case LogSeverity::Warning:
      return EVENTLOG_WARNING_TYPE;
    case LogSeverity::Notice:
    case LogSeverity::Info:
      return EVENTLOG_INFORMATION_TYPE;
  }
  return EVENTLOG_INFORMATION_TYPE;
}

// The event ID is syslog's number of the severity, so that a filter on it
// finds the totals (5) apart from the lines of the messages (6).
DWORD EventId(LogSeverity severity) {
  switch (severity) {
    case LogSeverity::Error:
      return 3;
    case LogSeverity::Warning:
      return 4;
    case LogSeverity::Notice:
      return 5;
    case LogSeverity::Info:
      return 6;
  }
  return 6;
}

}  // namespace

SystemLogConnection::SystemLogConnection(LogFacility) : host_(std::make_unique<Host>()) {
  host_->source = ::RegisterEventSourceW(nullptr, L"ZEPHANOR");
  if (host_->source == nullptr) {
    throw core::DosError(core::dos::kPathFileAccess, "the Application event log",
                         win32::SystemMessage(::GetLastError()));
  }
}

SystemLogConnection::~SystemLogConnection() { ::DeregisterEventSource(host_->source); }

void SystemLogConnection::Send(LogSeverity severity, const std::string& text) const {
  const std::wstring wide = win32::WideFromName(text);
  LPCWSTR strings[] = {wide.c_str()};
  // A full or refused event log loses the line, as syslog would.
  ::ReportEventW(host_->source, EventType(severity), 0, EventId(severity), nullptr, 1, 0, strings,
                 nullptr);
}

}  // namespace zephanor::platform
