// What happens with the command tail before the configuration is read: the
// help and version switches, the session header in the log, the checks that
// refuse a malformed tail, and the main directory from the environment.

#include "driver/command_line.h"

#include "console/screens.h"
#include "core/program.h"
#include "core/routines.h"
#include "core/run_requests.h"
#include "core/text.h"
#include "driver/run_end.h"
#include "platform/process.h"

namespace zephanor::driver {

using core::Contains;

namespace {

// The help and version screens end the run at once, with exit code 0.
bool EndScreen(screen::OutputPort& port) {
  port.RestoreColours();
  return true;
}

}  // namespace

bool CommandLine::CheckHelpAndVersion(const std::string& commandTail) {
  session_.SysopText += commandTail + "\n";
  session_.CmdLine = core::UpperCase(commandTail);
  session_.CmdShown = session_.CmdLine;
  bool help = false;
  for (const char* word : {"?", "-?", "/?", "HELP", "/HELP", "-HELP"}) {
    if (session_.CmdLine == word) help = true;
  }
  // The "*" ends a switch value that stands last on the line.
  session_.CmdLine += "*";
  if (help || Contains(session_.CmdShown, "/?") || Contains(session_.CmdShown, "/HELP")) {
    errors_.SetRoutine(core::Routine::Help);
    console::ShowHelp(port_, config::kCfgFileName);
    return EndScreen(port_);
  }
  if (Contains(session_.CmdShown, "/V")) {
    errors_.SetRoutine(core::Routine::Version);
    console::ShowVersion(port_);
    return EndScreen(port_);
  }
  return false;
}

void CommandLine::StartSessionLog() {
  queue_.Start();
  log_.Log(std::string(10, ' ') + std::string(66, '='));
  log_.Log(std::string("(").append(clock_.DateText()) + ")  --- " + std::string(core::kProgName) +
           ".EXE  VERSION " + std::string(core::kVersionStr) + "  SESSION INVOKED ---");
  // The DOS tail as the program reads it, then the long options as given.
  const std::string between = session_.CmdShown.empty() || session_.LongShown.empty() ? "" : " ";
  log_.Log("Command Line: \"" + session_.CmdShown + between + session_.LongShown + "\"");
  errors_.SetRoutine(core::Routine::Banner);
  console::ShowBanner(port_);
  if (settings_.DryRun) {
    port_.EmptyLine();
    DryRunMark(port_, kDryRunStart);
  }
}

void CommandLine::CheckCommandLine() {
  port_.SetColour(screen::kWhite);
  errors_.SetErrNum(0);
  for (const char* hyphen : {"-N=", "-C="}) {
    if (Contains(session_.CmdLine, hyphen)) {
      const std::string sw(hyphen);
      session_.CmdShown = sw + " instead of /" + sw.substr(1) + " ...  No hyphens, please...";
      session_.CmdLine.clear();
      log_.Log("Entered " + session_.CmdShown);
    }
  }
  const bool invalid = !session_.CmdShown.empty() && !Contains(session_.CmdLine, "=") &&
                       !Contains(session_.CmdLine, "/");
  if (!invalid) return;
  session_.RunAborted = true;
  port_.EndLine();
  port_.Print(screen::kWhite, "You typed: ");
  // Nothing of a refused run reaches the log file.
  queue_.SwitchOff();
  port_.Print(screen::kLightCyan, "\"" + session_.CmdShown + "\"");
  port_.EndLine();
  port_.EmptyLine();
  port_.Bullet(screen::kBlinkingLightRed);
  port_.Print(screen::kLightGrey, " Invalid parameter!  Try '/?' to list valid parameters...");
  port_.EndLine();
  port_.EmptyLine();
  throw core::HaltRequest{"invalid parameter \"" + session_.CmdShown + "\"; try 'zephanor --help'"};
}

void CommandLine::FindMainDirectory() {
  port_.SetColour(screen::kLightGrey);
  settings_.CfgPath = std::string(config::kCfgFileName);
  const std::string written = platform::EnvironmentValue(std::string(core::kProgName));
  session_.SysopText += written + "\n";
  std::string dir = core::UpperCase(written);
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  session_.MainDir = dir;
  if (dir.empty()) return;
  port_.EndLine();
  port_.Bullet(screen::kLightBlue);
  const std::string text = std::string(core::kProgName) + " Main Directory: {" + dir + "}";
  port_.Print(screen::kLightGrey, " " + text + "...");
  port_.EndLine();
  log_.Log(text, console::LogKind::Session, dir);
  logFile_.SetFileName(core::UpperCase(dir + "\\" + std::string(core::kProgName) + ".LOG"));
}

}  // namespace zephanor::driver
