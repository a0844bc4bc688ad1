#pragma once
// The routine numbers a failure is reported under ("IN ROUTINE #13"), one
// name each, in the order a run passes them. The numbers are what users see
// on the screen and in the log; they never change.

namespace zephanor::core {

enum class Routine : int {
  StartUp = 1,
  HelpAndVersion = 2,
  SessionLog = 3,
  CommandLine = 4,
  MainDirectory = 5,
  ConfigPath = 6,         // where the configuration file is looked for
  ConfigSwitch = 7,       // the /C= switch
  ConfigSecondPlace = 8,  // the main directory, when the first place failed
  ConfigRead = 9,
  ConfigKeywords = 10,
  ConfigCheck = 11,  // the check pass after reading
  Overrides = 12,    // command-line switches over the configuration
  NetmailPath = 13,
  WriteToPath = 14,
  LogSize = 15,
  SettingsSummary = 16,
  TransitSummary = 17,
  StartSession = 18,
  CountMessages = 19,
  MessageLoop = 20,
  JudgeKludges = 21,
  Totals = 22,
  OwnAddress = 24,
  FormatMessage = 25,
  WriteMessage = 26,  // a formatted message written and placed
  Banner = 27,
  Help = 28,
  Version = 29,
  QueueReportLine = 30,
  WriteLogQueue = 31,
  CreateWriteToPath = 32,
};

constexpr int RoutineNumber(Routine r) { return static_cast<int>(r); }

}  // namespace zephanor::core
