// The system log through syslog(3): openlog keeps the ident and facility in
// the C library, which connects to /dev/log at the first line.

#include "platform/system_log.h"

#include <syslog.h>

namespace zephanor::platform {

struct SystemLogConnection::Host {};

namespace {

int FacilityCode(LogFacility facility) {
  switch (facility) {
    case LogFacility::Mail:
      return LOG_MAIL;
    case LogFacility::Daemon:
      return LOG_DAEMON;
    case LogFacility::User:
      return LOG_USER;
    case LogFacility::Local0:
      return LOG_LOCAL0;
    case LogFacility::Local1:
      return LOG_LOCAL1;
    case LogFacility::Local2:
      return LOG_LOCAL2;
    case LogFacility::Local3:
      return LOG_LOCAL3;
    case LogFacility::Local4:
      return LOG_LOCAL4;
    case LogFacility::Local5:
      return LOG_LOCAL5;
    case LogFacility::Local6:
      return LOG_LOCAL6;
    case LogFacility::Local7:
      return LOG_LOCAL7;
  }
  return LOG_MAIL;
}

int SeverityCode(LogSeverity severity) {
  switch (severity) {
    case LogSeverity::Error:
      return LOG_ERR;
    case LogSeverity::Warning:
      return LOG_WARNING;
    case LogSeverity::Notice:
      return LOG_NOTICE;
    case LogSeverity::Info:
      return LOG_INFO;
  }
  return LOG_INFO;
}

}  // namespace

SystemLogConnection::SystemLogConnection(LogFacility facility) : host_(std::make_unique<Host>()) {
  // The ident must outlive the connection: a literal does.
  openlog("zephanor", LOG_PID, FacilityCode(facility));
}

SystemLogConnection::~SystemLogConnection() { closelog(); }

void SystemLogConnection::Send(LogSeverity severity, const std::string& text) const {
  // The text is never the format: a "%" in a message's name stays a "%".
  syslog(SeverityCode(severity), "%s", text.c_str());
}

}  // namespace zephanor::platform
