#pragma once
// The run's settings: the configuration file's values and flags, the paths,
// the marker and address lists, the control-file lists and the log settings.

#include <string>
#include <vector>

namespace zephanor::config {

struct Settings {
  // Configuration file
  std::string CfgFileName = "QORM.CFG";
  std::string CfgPath;
  bool CfgSwitchGiven = false;
  int CfgLineCount = 0;
  bool CfgOpenFailed = false;

  std::string NetmailPath;
  std::vector<std::string> CheckFor = std::vector<std::string>(13);  // 1..CheckForCount; 0 is a work entry
  int CheckForCount = 0;
  bool CheckForWarned = false;
  std::string ReplaceWithSpace = "._";
  bool ReplaceWithSpaceSeen = false;
  std::string LinesToCheckStr = "20";
  int LinesToCheck = 20;
  std::string Origin = "Unknown";
  bool OriginSeen = false;
  std::vector<std::string> AkaNode = std::vector<std::string>(53);  // 1..AkaCount
  int AkaCount = 0;
  bool AkaWarned = false;
  bool LogFilePathSeen = false;
  std::string LogLevelStr;
  int LogLevel = 1;
  bool LogLevelSeen = false;
  bool LogLevelInvalid = false;
  std::string LogSizeStr = "150";
  std::string WriteToPath;
  bool WriteToActive = false;
  std::string WriteToDisplay;
  bool DomainAware = false;
  bool CheckInTransit = false;

  // Control files
  std::vector<std::string> NoFormatList = std::vector<std::string>(501);  // 1..NoFormatCount
  int NoFormatCount = 0;
  std::vector<std::string> RemoveList = std::vector<std::string>(501);  // 1..RemoveCount
  int RemoveCount = 0;
};

extern Settings settings;

inline constexpr const char* kBoolNames[] = {"False", "True"};
inline constexpr const char* kLogLevelNames[] = {"None", "Normal", "Reduced"};

}  // namespace zephanor::config
