#pragma once
// The run's settings: the configuration file's values and flags, the
// command-line overrides, the paths, the marker and address lists and the
// control-file lists. Final once the settings summary is shown; what changes
// during the message loop lives in the session.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zephanor::config {

// The most entries each list takes; what comes after is ignored.
inline constexpr std::size_t kMaxCheckFor = 10;
inline constexpr std::size_t kMaxAka = 20;
inline constexpr std::size_t kMaxControlEntries = 500;
// The most lines a configuration file may have.
inline constexpr int kMaxCfgLines = 500;

struct Settings {
  // Configuration file
  std::string CfgFileName = "QORM.CFG";
  std::string CfgPath;
  std::string CfgText;  // the file as read, for names as the sysop wrote them
  bool CfgSwitchGiven = false;
  int CfgLineCount = 0;  // lines read, at most kMaxCfgLines + 1
  std::int64_t CfgFileLines = 0;  // lines the file has, counted on past the limit

  std::string NetmailPath;
  std::vector<std::string> CheckFor;  // the address markers, in file order
  bool CheckForWarned = false;        // more than kMaxCheckFor were given
  std::string ReplaceWithSpace = "._";
  bool ReplaceWithSpaceSeen = false;
  std::string LinesToCheckStr = "20";
  int LinesToCheck = 20;
  std::string Origin = "Unknown";
  bool OriginSeen = false;
  std::vector<std::string> AkaNode;
  bool AkaWarned = false;
  bool LogFilePathSeen = false;
  std::string LogLevelStr;
  int LogLevel = 1;
  bool LogLevelSeen = false;
  bool LogLevelInvalid = false;
  std::string LogSizeStr = "150";
  std::string PurgeNote;  // the summary's " (Purge @ 150k+)" or " (No Purge)"
  std::string WriteToPath;
  bool WriteToActive = false;
  std::string WriteToDisplay;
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
inline constexpr const char* kLogLevelNames[] = {"None", "Normal", "Reduced"};

}  // namespace zephanor::config
