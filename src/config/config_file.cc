#include "config/config_file.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "config/text_lines.h"
#include "core/dos_error.h"
#include "core/number_text.h"
#include "core/program.h"
#include "core/run_requests.h"
#include "core/text.h"
#include "platform/dosfs.h"

namespace zephanor::config {

namespace {

constexpr std::size_t kMaxDataLineLength = 80;

// Stores one more entry while the list is below its limit; the first entry
// past the limit shows the warning, once.
void AddLimited(screen::OutputPort& port, std::vector<std::string>& list, bool& warned,
                std::size_t limit, const std::string& value, const char* warning) {
  if (list.size() < limit) {
    list.push_back(value);
    return;
  }
  if (warned) return;
  port.Bullet(screen::kLightRed);
  port.Print(screen::kLightGrey, warning);
  port.EndLine();
  port.EmptyLine();
  warned = true;
}

// What the configuration file names, beside the settings: the log file's
// directory; and where a warning about it is shown.
struct Reading {
  Settings& settings;
  screen::OutputPort& port;
  std::optional<std::string> logFilePath;
};

struct Keyword {
  const char* name;
  void (*apply)(Reading& r, const std::string& value);
};

// The keywords this program takes from the gateway's file, in the order they
// are looked for in each line.
const Keyword kKeywords[] = {
    {"OUTBOUND", [](Reading& r, const std::string& v) { r.settings.NetmailPath = v; }},
    {"CHECKFOR",
     [](Reading& r, const std::string& v) {
       AddLimited(r.port, r.settings.CheckFor, r.settings.CheckForWarned, kMaxCheckFor, v,
                  " Exceeded 10 CHECKFOR keywords!  All data past the 10th, ignored...");
     }},
    {"REPLACEWITHSPACE",
     [](Reading& r, const std::string& v) {
       r.settings.ReplaceWithSpace = v;
       r.settings.ReplaceWithSpaceSeen = true;
     }},
    {"LINESTOCHECK", [](Reading& r, const std::string& v) { r.settings.LinesToCheckStr = v; }},
    {"ORIGIN",
     [](Reading& r, const std::string& v) {
       r.settings.Origin = v;
       r.settings.OriginSeen = true;
     }},
    {"AKANODE",
     [](Reading& r, const std::string& v) {
       AddLimited(r.port, r.settings.AkaNode, r.settings.AkaWarned, kMaxAka, v,
                  " Exceeded 20 AKANODE addresses!  All data past the 20th, ignored...");
       r.settings.OriginSeen = true;
     }},
    {"LOGFILEPATH",
     [](Reading& r, const std::string& v) {
       r.logFilePath = v;
       r.settings.LogFilePathSeen = true;
     }},
    {"LOGLEVEL",
     [](Reading& r, const std::string& v) {
       r.settings.LogLevelStr = v;
       r.settings.LogLevelSeen = true;
     }},
    {"LOGSIZE", [](Reading& r, const std::string& v) { r.settings.LogSizeStr = v; }},
    {"WRITETO",
     [](Reading& r, const std::string& v) {
       r.settings.WriteToPath = v;
       r.settings.WriteToActive = true;
     }},
    {"DOMAINNAME", [](Reading& r, const std::string&) { r.settings.DomainAware = true; }},
    {"CHECKINTRANSIT", [](Reading& r, const std::string&) { r.settings.CheckInTransit = true; }},
};

// Comments start with ";" or "'", indented lines are passed over whole, and
// so are lines too long to be the program's own.
bool IsDataLine(const std::string& line) {
  if (line.empty() || line.size() > kMaxDataLineLength) return false;
  return line[0] != ';' && line[0] != '\'' && line[0] != ' ';
}

// A keyword counts anywhere in the line; its value is what follows it and
// one separator character.
void ApplyKeywords(Reading& r, const std::string& upperLine) {
  for (const Keyword& kw : kKeywords) {
    const std::string_view name = kw.name;
    const std::size_t p = upperLine.find(name);
    if (p == std::string::npos) continue;
    const std::size_t start = p + name.size() + 1;
    kw.apply(r, start < upperLine.size() ? upperLine.substr(start) : std::string());
  }
}

void ShowAttempt(screen::OutputPort& port, const Settings& settings) {
  port.Bullet(screen::kLightBlue);
  port.Print(screen::kLightGrey, " Attempting to Load: {" + settings.CfgPath + "}...");
}

// The lines that count, and the first past them that refuses the file; each
// long enough to tell a data line from a longer one.
LineTally CfgTally() { return LineTally(kMaxCfgLines + 1, kMaxDataLineLength + 1); }

// Reads the file named by CfgPath under the installed handler, keeping only
// the lines that count however big it is; nothing when it failed and the
// handler let the run go on.
std::optional<LineTally> OpenConfiguration(const Settings& settings,
                                           platform::RunDirectories& directories,
                                           core::ErrorModel& errors) {
  LineTally lines = CfgTally();
  const bool read = errors.Guard([&] {
    const platform::RunDirectories::File file = directories.Place(settings.CfgPath);
    file.directory.ReadPieces(file.name, [&](std::string_view piece) { return lines.Feed(piece); });
  });
  if (!read) return std::nullopt;
  return lines;
}

}  // namespace

void LoadConfiguration(Settings& settings, std::string_view cmdLine, std::string_view mainDir,
                       platform::RunDirectories& directories, console::Io& io,
                       console::LogFile& logFile) {
  core::ErrorModel& errors = io.errors;
  errors.SetRoutine(core::Routine::ConfigPath);
  core::SwitchValue sw = core::FindSwitch(cmdLine, "/C=");
  if (!settings.CfgOption.empty()) sw = {true, settings.CfgOption};
  errors.Guard(
      [&] { settings.CfgPath = platform::CurrentDirectory() + "\\" + settings.CfgFileName; });
  if (sw.found) {
    settings.CfgPath = sw.value;
    settings.CfgSwitchGiven = true;
  }

  errors.SetRoutine(core::Routine::ConfigSwitch);
  if (settings.CfgPath.empty() && settings.CfgSwitchGiven) {
    io.port.Bullet(screen::kBlinkingLightRed);
    io.port.Print(screen::kLightGrey,
                  " Enter a filename, at least!  No configuration filename specified!");
    io.port.EndLine();
    throw core::HaltRequest{"no file name given after /C="};
  }
  io.port.SetColour(screen::kLightBlue);
  io.port.EmptyLine();
  ShowAttempt(io.port, settings);
  errors.Install(core::Handler::ConfigFirst);
  std::optional<LineTally> lines = OpenConfiguration(settings, directories, errors);

  if (!lines) {
    // The second place always takes the default name.
    errors.SetRoutine(core::Routine::ConfigSecondPlace);
    settings.CfgPath =
        mainDir.empty() ? settings.CfgFileName : std::string(mainDir) + "\\" + settings.CfgFileName;
    ShowAttempt(io.port, settings);
    errors.Install(core::Handler::ConfigSecond);
    lines = OpenConfiguration(settings, directories, errors);
  }
  ReadConfiguration(settings, lines.value_or(CfgTally()), io, logFile);
}

void ReadConfiguration(Settings& settings, std::string_view bytes, console::Io& io,
                       console::LogFile& logFile) {
  LineTally lines = CfgTally();
  lines.Feed(bytes);
  ReadConfiguration(settings, lines, io, logFile);
}

void ReadConfiguration(Settings& settings, const LineTally& lines, console::Io& io,
                       console::LogFile& logFile) {
  core::ErrorModel& errors = io.errors;
  errors.SetRoutine(core::Routine::ConfigRead);
  errors.Install(core::Handler::ConfigReading);
  io.log.QueueReportLine("Loaded configuration file: " + settings.CfgPath,
                         console::LogKind::Session, settings.CfgPath);
  settings.CfgLineCount = 0;
  settings.CfgText.clear();
  settings.CheckFor.clear();
  settings.CheckForWarned = false;
  settings.AkaNode.clear();
  settings.AkaWarned = false;

  errors.SetRoutine(core::Routine::ConfigKeywords);
  Reading reading{settings, io.port, std::nullopt};
  // A file with nothing in it fails on its very first line.
  if (lines.Count() == 0) errors.Trap(core::dos::kInputPastEnd);
  for (const std::string& line : lines.Kept()) {
    ++settings.CfgLineCount;
    settings.CfgText += line + "\n";
    if (IsDataLine(line)) ApplyKeywords(reading, core::UpperCase(line));
  }
  settings.CfgFileLines = static_cast<std::int64_t>(lines.Count());
  io.port.Print("Loaded!");
  io.port.EndLine();
  io.port.EmptyLine();

  if (reading.logFilePath) {
    std::string name = *reading.logFilePath;
    if (name.empty() || name.back() != '\\') name += '\\';
    logFile.SetFileName(name + std::string(core::kProgName) + ".LOG");
  }

  errors.SetRoutine(core::Routine::ConfigCheck);
  if (settings.CfgLineCount < 4 || settings.CfgLineCount > kMaxCfgLines ||
      settings.CheckFor.empty()) {
    errors.Reject();
  }
  if (settings.LogLevelSeen) {
    settings.LogLevel =
        static_cast<int>(std::min<long long>(core::ReadNumber(settings.LogLevelStr), 99));
    if (settings.LogLevel < 1 || settings.LogLevel > 2) {
      // The whole run goes unlogged, including what was queued so far.
      settings.LogLevelInvalid = true;
      io.log.SwitchOff();
    }
  } else {
    io.log.QueueReportLine("LOGLEVEL not defined in CFG file, using DEFAULT of 1 (Normal)");
  }
}

Refusal RefusalOf(const Settings& settings) {
  // The log says when the file was refused for its length rather than its
  // contents.
  if (settings.CfgLineCount > kMaxCfgLines) {
    const std::string limit = core::Bare(settings.CfgFileLines) + " lines, at most " +
                              core::Bare(kMaxCfgLines) + " allowed";
    return {true, "Config file too long: " + limit + "!", limit};
  }
  const std::string logLine = "Invalid or missing data lines in config file!";
  if (settings.CfgLineCount == 0) return {false, logLine, "no data lines"};
  return {
      true, logLine,
      "no " + std::string(core::kProgName) + " keywords (it needs 4 lines or more and a CHECKFOR)"};
}

}  // namespace zephanor::config
