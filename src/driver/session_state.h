#pragma once
// The session state of a run: the command line, the listed messages, the
// counters, and the values the message loop changes.

#include <string>
#include <vector>

namespace zephanor::driver {

// The most messages one run lists.
inline constexpr std::size_t kMaxMsgFiles = 4002;

struct Session {
  // What the sysop wrote, for spelling names in diagnostics as written: the
  // command line, the main directory and the long options' paths.
  std::string SysopText;
  double StartTimer = 0;              // on the clock of elapsed time
  std::vector<std::string> MsgFiles;  // as the netmail directory lists them
  int MsgTotal = 0;
  int MsgIndex = 0;  // the message being worked on, from 1
  int FormattedCount = 0;
  std::string WindowTitle;
  std::string ElapsedStr;
  std::string CmdLine;    // upper-cased tail with "*" appended
  std::string CmdShown;   // as shown in the log and on "You typed:"
  std::string LongShown;  // the long options as given, joined by blanks
  std::string MainDir;
  bool RunAborted = false;  // the run stops short of its work
  std::string StopReason;   // the stop request that ended the run ("SIGTERM")
  // Start from the settings; the loop changes them.
  bool DebugMode = false;  // off after "N" at a pause
  int LinesToCheck = 0;    // a value below 2 becomes 10 at the first message

  // The file name of the message being worked on.
  const std::string& CurrentMsgFile() const {
    return MsgFiles[static_cast<std::size_t>(MsgIndex - 1)];
  }
};

}  // namespace zephanor::driver
