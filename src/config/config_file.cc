#include "config/config_file.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "config/text_lines.h"
#include "core/dos_error.h"
#include "core/failure.h"
#include "core/number_text.h"
#include "core/program.h"
#include "core/run_requests.h"
#include "core/text.h"
#include "dosfs/dosfs.h"

namespace zephanor::config {

namespace {

constexpr std::size_t kMaxDataLineLength = 80;

// Stores one more entry while the list is below its limit; the first entry
// past the limit shows the warning, once.
void AddLimited(screen::OutputPort& port, LimitedList& list, std::size_t limit,
                const std::string& value, const char* warning) {
  if (list.entries.size() < limit) {
    list.entries.push_back(value);
    return;
  }
  if (list.cut) return;
  port.Bullet(screen::kLightRed);
  port.Print(screen::kLightGrey, warning);
  port.EndLine();
  port.EmptyLine();
  list.cut = true;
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
       AddLimited(r.port, r.settings.CheckFor, kMaxCheckFor, v,
                  " Exceeded 10 CHECKFOR keywords!  All data past the 10th, ignored...");
     }},
    {"REPLACEWITHSPACE",
     [](Reading& r, const std::string& v) { r.settings.ReplaceWithSpace.Give(v); }},
    {"LINESTOCHECK", [](Reading& r, const std::string& v) { r.settings.LinesToCheck.Read(v); }},
    {"ORIGIN", [](Reading& r, const std::string& v) { r.settings.Origin.Give(v); }},
    {"AKANODE",
     [](Reading& r, const std::string& v) {
       AddLimited(r.port, r.settings.AkaNode, kMaxAka, v,
                  " Exceeded 20 AKANODE addresses!  All data past the 20th, ignored...");
     }},
    {"LOGFILEPATH",
     [](Reading& r, const std::string& v) {
       r.logFilePath = v;
       r.settings.LogFilePathSeen = true;
     }},
    {"LOGLEVEL", [](Reading& r, const std::string& v) { r.settings.LogLevel.Read(v); }},
    {"LOGSIZE", [](Reading& r, const std::string& v) { r.settings.LogSize.Read(v); }},
    {"WRITETO", [](Reading& r, const std::string& v) { r.settings.WriteTo.Give(v); }},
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

// How many of a file's first bytes tell how it was saved.
constexpr std::size_t kFirstLook = 128;

// True when the bytes, read as 16-bit units in the given order, begin with a
// line of text whose every unit has a NUL high byte: UTF-16 without its mark.
// Line ends before the first text are passed over.
bool NulBetweenLetters(std::string_view head, bool bigEndian) {
  std::size_t letters = 0;
  for (std::size_t at = 0; at + 1 < head.size(); at += 2) {
    const char high = head[bigEndian ? at : at + 1];
    const char low = head[bigEndian ? at + 1 : at];
    if (high != '\0' || low == '\0') return false;
    if (low == '\r' || low == '\n') {
      if (letters > 0) return true;
    } else {
      ++letters;
    }
  }
  return letters > 0;
}

// A file saved as UTF-16 (what Notepad calls "Unicode") reads as no keyword
// at all: the sysop is told what to do rather than that keywords are missing.
[[noreturn]] void RefuseUtf16(const Settings& settings, console::Io& io) {
  io.port.Print(screen::kLightRed, "Saved as UTF-16!");
  io.port.EndLine();
  io.port.EmptyLine();
  io.port.Bullet(screen::kBlinkingLightRed);
  io.port.Print(screen::kLightCyan,
                " Save the configuration file as ANSI or UTF-8, not as Unicode...");
  io.port.EndLine();
  io.log.QueueReportLine(
      "Config file {" + settings.CfgPath + "} saved as UTF-16: save it as ANSI or UTF-8!",
      console::LogKind::SessionError, settings.CfgPath);
  std::string onDisk = settings.CfgPath;
  try {
    onDisk = dosfs::DisplayPath(settings.CfgPath);
  } catch (const core::DosError&) {
    // The DOS path names it well enough.
  }
  throw core::HaltRequest{onDisk +
                          ": saved as UTF-16 (Notepad's \"Unicode\"); save it as ANSI or UTF-8"};
}

// Reads the lines of the file into the settings.
void ReadLines(Settings& settings, const LineTally& lines, console::Io& io,
               console::LogFile& logFile);

}  // namespace

bool CfgBytes::Feed(std::string_view piece) {
  if (looked_) return lines_.Feed(piece);
  head_.append(piece);
  return head_.size() < kFirstLook || Look();
}

void CfgBytes::End() {
  if (!looked_) Look();
}

bool CfgBytes::Look() {
  looked_ = true;
  std::string_view text = head_;
  utf16_ = text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") ||
           NulBetweenLetters(text, false) || NulBetweenLetters(text, true);
  if (utf16_) return false;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const bool more = lines_.Feed(text);
  head_.clear();
  return more;
}

CfgBytes::CfgBytes() : lines_(CfgTally()) {}

void ChooseConfiguration(Settings& settings, std::string_view cmdLine, screen::OutputPort& port) {
  core::SwitchValue sw = core::FindSwitch(cmdLine, "/C=");
  if (!settings.CfgOption.empty()) sw = {true, settings.CfgOption};
  core::AtPlace({core::Routine::ConfigPath, core::Handler::Generic}, [&] {
    settings.CfgPath = platform::CurrentDirectory() + "\\" + std::string(kCfgFileName);
  });
  if (sw.found) {
    settings.CfgPath = sw.value;
    settings.CfgSwitchGiven = true;
  }
  if (settings.CfgPath.empty() && settings.CfgSwitchGiven) {
    port.Bullet(screen::kBlinkingLightRed);
    port.Print(screen::kLightGrey,
               " Enter a filename, at least!  No configuration filename specified!");
    port.EndLine();
    throw core::HaltRequest{"no file name given after /C="};
  }
  port.SetColour(screen::kLightBlue);
  port.EmptyLine();
  ShowAttempt(port, settings);
}

void ChooseSecondPlace(Settings& settings, std::string_view mainDir, screen::OutputPort& port) {
  // The second place always takes the default name.
  const std::string name(kCfgFileName);
  settings.CfgPath = mainDir.empty() ? name : std::string(mainDir) + "\\" + name;
  ShowAttempt(port, settings);
}

ConfigFile ReadConfigurationFile(const Settings& settings, dosfs::RunDirectories& directories,
                                 ConfigPlace where) {
  const core::ErrorPlace place =
      where == ConfigPlace::First
          ? core::ErrorPlace{core::Routine::ConfigSwitch, core::Handler::ConfigFirst}
          : core::ErrorPlace{core::Routine::ConfigSecondPlace, core::Handler::ConfigSecond};
  ConfigFile file;
  try {
    core::AtPlace(place, [&] {
      const dosfs::RunDirectories::File found = directories.Place(settings.CfgPath);
      found.directory.ReadPieces(found.name,
                                 [&](std::string_view piece) { return file.bytes.Feed(piece); });
    });
    file.bytes.End();
  } catch (const core::Failure& failure) {
    file = ConfigFile{};
    file.failure = failure;
  }
  return file;
}

void ReadConfiguration(Settings& settings, std::string_view bytes, console::Io& io,
                       console::LogFile& logFile) {
  ConfigFile file;
  file.bytes.Feed(bytes);
  file.bytes.End();
  ReadConfiguration(settings, file, io, logFile);
}

void ReadConfiguration(Settings& settings, const ConfigFile& file, console::Io& io,
                       console::LogFile& logFile) {
  if (file.bytes.Utf16()) RefuseUtf16(settings, io);
  ReadLines(settings, file.bytes.Lines(), io, logFile);
}

namespace {

void ReadLines(Settings& settings, const LineTally& lines, console::Io& io,
               console::LogFile& logFile) {
  io.log.QueueReportLine("Loaded configuration file: " + settings.CfgPath,
                         console::LogKind::Session, settings.CfgPath);
  settings.CfgLineCount = 0;
  settings.CfgText.clear();
  settings.CheckFor = {};
  settings.AkaNode = {};

  Reading reading{settings, io.port, std::nullopt};
  // A file with nothing in it fails on its very first line.
  if (lines.Count() == 0) {
    throw core::Failure{core::DosError(core::dos::kInputPastEnd),
                        {core::Routine::ConfigKeywords, core::Handler::ConfigReading}};
  }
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

  if (settings.CfgLineCount < 4 || settings.CfgLineCount > kMaxCfgLines ||
      settings.CheckFor.entries.empty()) {
    // Refused by the program itself: no code of its own.
    throw core::Failure{
        core::DosError(0), {core::Routine::ConfigCheck, core::Handler::ConfigReading}, false};
  }
}

}  // namespace

void TakeLogLevel(const Settings& settings, console::LogQueue& log) {
  if (settings.LogLevel.Given()) {
    // The whole run goes unlogged, including what was queued so far.
    if (!settings.LogLevel.Logs()) log.SwitchOff();
  } else {
    log.QueueReportLine("LOGLEVEL not defined in CFG file, using DEFAULT of 1 (Normal)");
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
