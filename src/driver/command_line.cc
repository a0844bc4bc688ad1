#include "driver/command_line.h"

#include "config/settings.h"
#include "config/text.h"
#include "console/print.h"
#include "console/report_log.h"
#include "console/screens.h"
#include "driver/error_model.h"
#include "driver/session_state.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace zephanor::driver {

using config::Contains;
using console::QueueReportLine;

void CheckHelpAndVersion(const std::string& commandTail) {
  session.CmdLine = config::UpperCase(commandTail);
  session.CmdShown = session.CmdLine;
  for (const char* word : {"?", "-?", "/?", "HELP", "/HELP", "-HELP"}) {
    if (session.CmdLine == word) console::ShowHelp();
  }
  // The "*" ends a switch value that stands last on the line.
  session.CmdLine += "*";
  if (Contains(session.CmdShown, "/?") || Contains(session.CmdShown, "/HELP")) console::ShowHelp();
  if (Contains(session.CmdShown, "/V")) console::ShowVersion();
}

void StartSessionLog() {
  console::logState.LoggingOn = true;
  console::logState.LogQueueCount = 0;
  QueueReportLine(std::string(10, ' ') + std::string(66, '='));
  QueueReportLine("(" + platform::DateText() + ")  --- " + std::string(kProgName) +
                  ".EXE  VERSION " + std::string(kVersionStr) + "  SESSION INVOKED ---");
  QueueReportLine("Command Line: \"" + session.CmdShown + "\"");
  console::ShowBanner();
}

void CheckCommandLine() {
  console::SetColour(console::kWhite);
  errorState.ErrNum = 0;
  for (const char* hyphen : {"-N=", "-C="}) {
    if (Contains(session.CmdLine, hyphen)) {
      const std::string sw(hyphen);
      session.CmdShown = sw + " instead of /" + sw.substr(1) + " ...  No hyphens, please...";
      session.CmdLine.clear();
      QueueReportLine("Entered " + session.CmdShown);
    }
  }
  const bool invalid = !session.CmdShown.empty() && !Contains(session.CmdLine, "=") &&
                       !Contains(session.CmdLine, "/");
  if (!invalid) return;
  errorState.RunAborted = true;
  console::EndLine();
  console::Print(console::kWhite, "You typed: ");
  // Nothing of a refused run reaches the log file.
  console::logState.LoggingOn = false;
  console::logState.LogQueueCount = 0;
  console::Print(console::kLightCyan, "\"" + session.CmdShown + "\"");
  console::EndLine();
  console::EmptyLine();
  console::Bullet(console::kBlinkingLightRed);
  console::Print(console::kLightGrey,
                 " Invalid parameter!  Try '/?' to list valid parameters...");
  console::EndLine();
  console::EmptyLine();
  Halt();
}

void FindMainDirectory() {
  console::SetColour(console::kLightGrey);
  config::settings.CfgPath = config::settings.CfgFileName;
  std::string dir = config::UpperCase(platform::EnvironmentValue(std::string(kProgName)));
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  session.MainDir = dir;
  if (dir.empty()) return;
  console::EndLine();
  console::Bullet(console::kLightBlue);
  const std::string text = std::string(kProgName) + " Main Directory: {" + dir + "}";
  console::Print(console::kLightGrey, " " + text + "...");
  console::EndLine();
  QueueReportLine(text);
  console::logState.LogFileName = config::UpperCase(dir + "\\" + std::string(kProgName) + ".LOG");
}

}  // namespace zephanor::driver
