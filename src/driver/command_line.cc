// What happens with the command tail before the configuration is read: the
// help and version switches, the session header in the log, the checks that
// refuse a malformed tail, and the main directory from the environment.

#include "console/screens.h"
#include "core/program.h"
#include "core/routines.h"
#include "core/run_requests.h"
#include "core/text.h"
#include "driver/run.h"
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

bool Run::CheckHelpAndVersion(const std::string& commandTail) {
  session.SysopText += commandTail + "\n";
  session.CmdLine = core::UpperCase(commandTail);
  session.CmdShown = session.CmdLine;
  bool help = false;
  for (const char* word : {"?", "-?", "/?", "HELP", "/HELP", "-HELP"}) {
    if (session.CmdLine == word) help = true;
  }
  // The "*" ends a switch value that stands last on the line.
  session.CmdLine += "*";
  if (help || Contains(session.CmdShown, "/?") || Contains(session.CmdShown, "/HELP")) {
    errors.SetRoutine(core::Routine::Help);
    console::ShowHelp(port, settings.CfgFileName);
    return EndScreen(port);
  }
  if (Contains(session.CmdShown, "/V")) {
    errors.SetRoutine(core::Routine::Version);
    console::ShowVersion(port);
    return EndScreen(port);
  }
  return false;
}

void Run::StartSessionLog() {
  log.Start();
  Log(std::string(10, ' ') + std::string(66, '='));
  Log(std::string("(").append(clock.DateText()) + ")  --- " + std::string(core::kProgName) +
      ".EXE  VERSION " + std::string(core::kVersionStr) + "  SESSION INVOKED ---");
  // The DOS tail as the program reads it, then the long options as given.
  const std::string between = session.CmdShown.empty() || session.LongShown.empty() ? "" : " ";
  Log("Command Line: \"" + session.CmdShown + between + session.LongShown + "\"");
  errors.SetRoutine(core::Routine::Banner);
  console::ShowBanner(port);
  if (settings.DryRun) {
    port.EmptyLine();
    DryRunMark(kDryRunStart);
  }
}

void Run::CheckCommandLine() {
  port.SetColour(screen::kWhite);
  errors.SetErrNum(0);
  for (const char* hyphen : {"-N=", "-C="}) {
    if (Contains(session.CmdLine, hyphen)) {
      const std::string sw(hyphen);
      session.CmdShown = sw + " instead of /" + sw.substr(1) + " ...  No hyphens, please...";
      session.CmdLine.clear();
      Log("Entered " + session.CmdShown);
    }
  }
  const bool invalid = !session.CmdShown.empty() && !Contains(session.CmdLine, "=") &&
                       !Contains(session.CmdLine, "/");
  if (!invalid) return;
  session.RunAborted = true;
  port.EndLine();
  port.Print(screen::kWhite, "You typed: ");
  // Nothing of a refused run reaches the log file.
  log.SwitchOff();
  port.Print(screen::kLightCyan, "\"" + session.CmdShown + "\"");
  port.EndLine();
  port.EmptyLine();
  port.Bullet(screen::kBlinkingLightRed);
  port.Print(screen::kLightGrey, " Invalid parameter!  Try '/?' to list valid parameters...");
  port.EndLine();
  port.EmptyLine();
  throw core::HaltRequest{"invalid parameter \"" + session.CmdShown + "\"; try 'zephanor --help'"};
}

void Run::FindMainDirectory() {
  port.SetColour(screen::kLightGrey);
  settings.CfgPath = settings.CfgFileName;
  const std::string written = platform::EnvironmentValue(std::string(core::kProgName));
  session.SysopText += written + "\n";
  std::string dir = core::UpperCase(written);
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  session.MainDir = dir;
  if (dir.empty()) return;
  port.EndLine();
  port.Bullet(screen::kLightBlue);
  const std::string text = std::string(core::kProgName) + " Main Directory: {" + dir + "}";
  port.Print(screen::kLightGrey, " " + text + "...");
  port.EndLine();
  Log(text, console::LogKind::Session, dir);
  logFile.SetFileName(core::UpperCase(dir + "\\" + std::string(core::kProgName) + ".LOG"));
}

}  // namespace zephanor::driver
