#pragma once
// The system's own log, where a service's lines are read beside every
// other's: syslog(3) on POSIX systems (journalctl, /var/log/mail.log), the
// Application event log on Windows.

#include <memory>
#include <string>

namespace zephanor::platform {

// Where syslog files the lines; the Windows event log has no such choice.
enum class LogFacility {
  Mail,
  Daemon,
  User,
  Local0,
  Local1,
  Local2,
  Local3,
  Local4,
  Local5,
  Local6,
  Local7
};

// How much a line matters, in syslog's words; the event log keeps the error,
// the warning and the information types and tells the rest by event ID.
enum class LogSeverity { Error, Warning, Notice, Info };

// The system log open for the program while this lives: ident "zephanor"
// with the process ID, or the event source ZEPHANOR.
class SystemLogConnection {
 public:
  // Throws core::DosError when the system refuses a log to the program.
  explicit SystemLogConnection(LogFacility facility);
  ~SystemLogConnection();
  SystemLogConnection(const SystemLogConnection&) = delete;
  SystemLogConnection& operator=(const SystemLogConnection&) = delete;

  // Sends one line as it is. The system may drop it, as syslog(3) does when
  // nothing listens; that never stops the run.
  void Send(LogSeverity severity, const std::string& text) const;

 private:
  struct Host;  // what the system keeps open for the program
  std::unique_ptr<Host> host_;
};

}  // namespace zephanor::platform
