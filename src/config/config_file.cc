#include "config/config_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include "config/settings.h"
#include "config/text.h"
#include "config/text_lines.h"
#include "console/print.h"
#include "console/report_log.h"
#include "driver/error_model.h"
#include "driver/session_state.h"
#include "platform/dos_error.h"
#include "platform/dosfs.h"

namespace zephanor::config {

namespace {

using console::Bullet;
using console::EmptyLine;
using console::EndLine;
using console::Print;

constexpr int kMaxCfgLines = 500;
constexpr std::size_t kMaxDataLineLength = 80;
constexpr int kMaxCheckFor = 10;
constexpr int kMaxAka = 20;

// Stores one more entry while the list holds no more than its limit; the
// first entry past the limit is kept (the overrides cut the count back) and
// shows the warning once.
void AddLimited(std::vector<std::string>& list, int& count, bool& warned, int limit,
                const std::string& value, const char* warning) {
  if (count < limit + 1) {
    ++count;
    if (list.size() <= static_cast<std::size_t>(count)) list.resize(count + 1);
    list[count] = value;
  }
  if (count > limit && !warned) {
    Bullet(console::kLightRed);
    Print(console::kLightGrey, warning);
    EndLine();
    EmptyLine();
    warned = true;
  }
}

struct Keyword {
  const char* name;
  void (*apply)(const std::string& value);
};

// The keywords this program takes from the gateway's file, in the order they
// are looked for in each line.
const Keyword kKeywords[] = {
    {"OUTBOUND", [](const std::string& v) { settings.NetmailPath = v; }},
    {"CHECKFOR",
     [](const std::string& v) {
       AddLimited(settings.CheckFor, settings.CheckForCount, settings.CheckForWarned, kMaxCheckFor,
                  v, " Exceeded 10 CHECKFOR keywords!  All data past the 10th, ignored...");
     }},
    {"REPLACEWITHSPACE",
     [](const std::string& v) {
       settings.ReplaceWithSpace = v;
       settings.ReplaceWithSpaceSeen = true;
     }},
    {"LINESTOCHECK", [](const std::string& v) { settings.LinesToCheckStr = v; }},
    {"ORIGIN",
     [](const std::string& v) {
       settings.Origin = v;
       settings.OriginSeen = true;
     }},
    {"AKANODE",
     [](const std::string& v) {
       AddLimited(settings.AkaNode, settings.AkaCount, settings.AkaWarned, kMaxAka, v,
                  " Exceeded 20 AKANODE addresses!  All data past the 20th, ignored...");
       settings.OriginSeen = true;
     }},
    {"LOGFILEPATH",
     [](const std::string& v) {
       console::logState.LogFileName = v;
       settings.LogFilePathSeen = true;
     }},
    {"LOGLEVEL",
     [](const std::string& v) {
       settings.LogLevelStr = v;
       settings.LogLevelSeen = true;
     }},
    {"LOGSIZE", [](const std::string& v) { settings.LogSizeStr = v; }},
    {"WRITETO",
     [](const std::string& v) {
       settings.WriteToPath = v;
       settings.WriteToActive = true;
     }},
    {"DOMAINNAME", [](const std::string&) { settings.DomainAware = true; }},
    {"CHECKINTRANSIT", [](const std::string&) { settings.CheckInTransit = true; }},
};

// Comments start with ";" or "'", indented lines are passed over whole, and
// so are lines too long to be the program's own.
bool IsDataLine(const std::string& line) {
  if (line.empty() || line.size() > kMaxDataLineLength) return false;
  return line[0] != ';' && line[0] != '\'' && line[0] != ' ';
}

// A keyword counts anywhere in the line; its value is what follows it and
// one separator character.
void ApplyKeywords(const std::string& upperLine) {
  for (const Keyword& kw : kKeywords) {
    const std::string_view name = kw.name;
    const std::size_t p = upperLine.find(name);
    if (p == std::string::npos) continue;
    const std::size_t start = p + name.size() + 1;
    kw.apply(start < upperLine.size() ? upperLine.substr(start) : std::string());
  }
}

void ShowAttempt() {
  Bullet(console::kLightBlue);
  Print(console::kLightGrey, " Attempting to Load: {" + settings.CfgPath + "}...");
}

// Opens the file named by CfgPath under the installed handler; an empty
// result with CfgOpenFailed set means the handler let the run go on.
std::string OpenConfiguration() {
  settings.CfgOpenFailed = false;
  try {
    return platform::ReadFile(settings.CfgPath);
  } catch (const platform::DosError& e) {
    driver::Trap(e.code());
  }
  return std::string();
}

}  // namespace

void LoadConfiguration() {
  driver::SetRoutine(6);
  const SwitchValue sw = FindSwitch(driver::session.CmdLine, "/C=");
  try {
    settings.CfgPath = platform::CurrentDirectory() + "\\" + settings.CfgFileName;
  } catch (const platform::DosError& e) {
    driver::Trap(e.code());
  }
  if (sw.found) {
    settings.CfgPath = sw.value;
    settings.CfgSwitchGiven = true;
  }

  driver::SetRoutine(7);
  if (settings.CfgPath.empty() && settings.CfgSwitchGiven) {
    Bullet(console::kBlinkingLightRed);
    Print(console::kLightGrey,
          " Enter a filename, at least!  No configuration filename specified!");
    EndLine();
    driver::Halt();
  }
  console::SetColour(console::kLightBlue);
  EmptyLine();
  ShowAttempt();
  driver::InstallHandler(driver::Handler::ConfigFirst);
  std::string bytes = OpenConfiguration();

  if (settings.CfgOpenFailed) {
    // The second place always takes the default name.
    driver::SetRoutine(8);
    const std::string& mainDir = driver::session.MainDir;
    settings.CfgPath =
        mainDir.empty() ? settings.CfgFileName : mainDir + "\\" + settings.CfgFileName;
    ShowAttempt();
    driver::InstallHandler(driver::Handler::ConfigSecond);
    bytes = OpenConfiguration();
  }
  ReadConfiguration(bytes);
}

void ReadConfiguration(std::string_view bytes) {
  driver::SetRoutine(9);
  driver::InstallHandler(driver::Handler::ConfigReading);
  console::QueueReportLine("Loaded configuration file: " + settings.CfgPath);
  settings.CfgLineCount = 0;
  settings.CheckForCount = 0;
  settings.CheckForWarned = false;
  settings.AkaCount = 0;
  settings.AkaWarned = false;

  driver::SetRoutine(10);
  TextLines lines(bytes);
  // A file with nothing in it fails on its very first line.
  if (!lines.More()) driver::Trap(platform::dos::kInputPastEnd);
  while (lines.More() && settings.CfgLineCount <= kMaxCfgLines) {
    const std::string line = lines.Next();
    ++settings.CfgLineCount;
    if (IsDataLine(line)) ApplyKeywords(UpperCase(line));
  }
  Print("Loaded!");
  EndLine();
  EmptyLine();

  std::string& logFileName = console::logState.LogFileName;
  if (settings.LogFilePathSeen) {
    if (logFileName.empty() || logFileName.back() != '\\') logFileName += '\\';
    logFileName += std::string(driver::kProgName) + ".LOG";
  }

  driver::SetRoutine(11);
  if (settings.CfgLineCount < 4 || settings.CfgLineCount > kMaxCfgLines ||
      settings.CheckForCount == 0) {
    driver::RejectConfiguration();
  }
  if (settings.LogLevelSeen) {
    settings.LogLevel = static_cast<int>(std::min<long long>(ReadNumber(settings.LogLevelStr), 99));
    if (settings.LogLevel < 1 || settings.LogLevel > 2) {
      // The whole run goes unlogged, including what was queued so far.
      settings.LogLevelInvalid = true;
      console::logState.LoggingOn = false;
      console::logState.LogQueueCount = 0;
    }
  } else {
    console::QueueReportLine("LOGLEVEL not defined in CFG file, using DEFAULT of 1 (Normal)");
  }
}

}  // namespace zephanor::config
