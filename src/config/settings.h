#pragma once
// The run's settings: the configuration file's values and flags, the
// command-line overrides, the paths, the marker and address lists and the
// control-file lists. Final once the settings summary is shown; what changes
// during the message loop lives in the session.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zephanor::config {

// The most entries each list takes; what comes after is ignored.
inline constexpr std::size_t kMaxCheckFor = 10;
inline constexpr std::size_t kMaxAka = 20;
inline constexpr std::size_t kMaxControlEntries = 500;
// The most lines a configuration file may have.
inline constexpr int kMaxCfgLines = 500;
// The configuration file's name wherever no path names another.
inline constexpr std::string_view kCfgFileName = "QORM.CFG";

// A number the sysop writes as text: the value the run uses and the text the
// settings summary shows for it, which keeps what was written ("050"). The
// two change together.
class WrittenNumber {
 public:
  explicit WrittenNumber(long long value) { Set(value); }
  // The number written at the start of the text (as core::ReadNumber reads
  // it), the text kept whole.
  void Read(std::string text);
  // A value of the program's own, shown in its plain form.
  void Set(long long value);
  long long Value() const { return value_; }
  const std::string& Text() const { return text_; }

 private:
  long long value_ = 0;
  std::string text_;
};

// A text the configuration file may give in place of its default; the
// summary marks one it did not give "(Default)".
class GivenText {
 public:
  explicit GivenText(std::string fallback) : value_(std::move(fallback)) {}
  void Give(std::string value) {
    value_ = std::move(value);
    given_ = true;
  }
  const std::string& Value() const { return value_; }
  bool Given() const { return given_; }

 private:
  std::string value_;
  bool given_ = false;
};

// A list the configuration file gives an entry a line, up to its limit: the
// entries past it are ignored, and `cut` says there were some.
struct LimitedList {
  std::vector<std::string> entries;
  bool cut = false;
};

// LOGLEVEL: 1 (Normal) logs every message, 2 (Reduced) only those formatted;
// any other level keeps no log at all. Without the keyword the level is 1.
class LogLevelSetting {
 public:
  void Read(std::string_view text);
  bool Given() const { return given_; }
  // A level that keeps a log.
  bool Logs() const { return level_ == 1 || level_ == 2; }
  // A level below the reduced one: a skipped message's line is offered to
  // the log too (where no log is kept, the offer still counts as the report
  // routine's).
  bool LogsSkipped() const { return level_ < 2; }
  // The summary's name of the level: "Normal", "Reduced", or "None" for any
  // level that keeps no log.
  std::string_view Name() const;

 private:
  int level_ = 1;
  bool given_ = false;
};

// The WriteTo directory (WRITETO, /W=, --writeto): giving it puts the run in
// WriteTo mode. Its display form names it on the screens and in the prompt.
class WriteToPath {
 public:
  void Give(std::string path) {
    path_ = std::move(path);
    display_ = path_;
    active_ = true;
  }
  bool Active() const { return active_; }
  const std::string& Path() const { return path_; }
  const std::string& Display() const { return display_; }
  // Makes the path end in "\" as a directory's; the display form is the path
  // without it, but for a drive's root ("C:\"), which keeps it.
  void EndInBackslash();

 private:
  bool active_ = false;
  std::string path_;
  std::string display_;
};

struct Settings {
  // Configuration file
  std::string CfgPath;
  std::string CfgText;  // the file as read, for names as the sysop wrote them
  bool CfgSwitchGiven = false;
  int CfgLineCount = 0;           // lines read, at most kMaxCfgLines + 1
  std::int64_t CfgFileLines = 0;  // lines the file has, counted on past the limit

  std::string NetmailPath;
  LimitedList CheckFor;  // the address markers, in file order
  GivenText ReplaceWithSpace{"._"};
  WrittenNumber LinesToCheck{20};
  GivenText Origin{"Unknown"};
  LimitedList AkaNode;
  bool LogFilePathSeen = false;
  LogLevelSetting LogLevel;
  WrittenNumber LogSize{150};  // kilobytes
  bool PurgesLog = false;      // a log file past LogSize is purged: logging is on
  WriteToPath WriteTo;
  bool DomainAware = false;
  bool CheckInTransit = false;
  bool DebugMode = false;  // /DEBUG
  bool DryRun = false;     // --dry-run: the whole pass, nothing written
  // --config=, --netmail=, --writeto=: DOS paths of the host paths given,
  // overriding /C=, /N=, /W=; empty when not given.
  std::string CfgOption, NetmailOption, WriteToOption;

  // Control files: upper-cased line beginnings
  std::vector<std::string> NoFormatList;
  std::vector<std::string> RemoveList;
};

inline constexpr const char* kBoolNames[] = {"False", "True"};

}  // namespace zephanor::config
