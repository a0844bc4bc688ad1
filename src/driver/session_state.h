#pragma once
// The session state of a run: the listed messages, the counters, the saved
// screen and the command line.

#include <string>
#include <string_view>
#include <vector>

namespace zephanor::driver {

inline constexpr std::string_view kProgName = "ZEPHANOR";
inline constexpr std::string_view kVersionStr = "V4.00";
inline constexpr int kMaxMsgFiles = 4002;

struct Session {
  int SavedFg = 7;
  int SavedBg = 0;
  double StartTimer = 0;
  std::vector<std::string> MsgFiles = std::vector<std::string>(1);  // 1..MsgTotal
  int MsgTotal = 0;
  int MsgIndex = 0;
  int FormattedCount = 0;
  int ActivityRow = 0;
  std::string WindowTitle;
  std::string SavedScreen;
  std::string ElapsedStr;
  std::string CmdLine;   // upper-cased tail with "*" appended
  std::string CmdShown;  // as shown in the log and on "You typed:"
  std::string MainDir;
  bool DebugMode = false;
};

extern Session session;

// The file name of the message being worked on.
inline const std::string& CurrentMsgFile() {
  return session.MsgFiles[static_cast<std::size_t>(session.MsgIndex)];
}

}  // namespace zephanor::driver
