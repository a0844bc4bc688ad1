#include "config/config_file.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "config/text_lines.h"
#include "console/print.h"
#include "core/dos_error.h"
#include "core/number_text.h"
#include "core/program.h"
#include "core/run_requests.h"
#include "core/text.h"
#include "dosfs/dosfs.h"

namespace zephanor::config {

namespace {

using console::Bullet;
using console::EmptyLine;
using console::EndLine;
using console::Print;

constexpr std::size_t kMaxDataLineLength = 80;

// Stores one more entry while the list is below its limit; the first entry
// past the limit shows the warning, once.
void AddLimited(std::vector<std::string>& list, bool& warned, std::size_t limit,
                const std::string& value, const char* warning) {
  if (list.size() < limit) {
    list.push_back(value);
    return;
  }
  if (warned) return;
  Bullet(console::kLightRed);
  Print(console::kLightGrey, warning);
  EndLine();
  EmptyLine();
  warned = true;
}

// What the configuration file names, beside the settings: the log file's
// directory.
struct Reading {
  Settings& settings;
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
       AddLimited(r.settings.CheckFor, r.settings.CheckForWarned, kMaxCheckFor, v,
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
       AddLimited(r.settings.AkaNode, r.settings.AkaWarned, kMaxAka, v,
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

void ShowAttempt(const Settings& settings) {
  Bullet(console::kLightBlue);
  Print(console::kLightGrey, " Attempting to Load: {" + settings.CfgPath + "}...");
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

// The configuration file as it is read: its first bytes say whether it was
// saved as UTF-16, which has a NUL beside every letter and is not read; a
// UTF-8 mark before the first line is not part of that line.
class CfgBytes {
 public:
  // Takes the next piece; false once nothing more is needed.
  bool Feed(std::string_view piece) {
    if (looked_) return lines_.Feed(piece);
    head_.append(piece);
    return head_.size() < kFirstLook || Look();
  }
  // After the last piece.
  void End() {
    if (!looked_) Look();
  }
  bool Utf16() const { return utf16_; }
  const LineTally& Lines() const { return lines_; }

 private:
  bool Look() {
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

  std::string head_;
  bool looked_ = false;
  bool utf16_ = false;
  LineTally lines_ = CfgTally();
};

// Reads the file named by CfgPath under the installed handler, keeping only
// the lines that count however big it is; nothing when it failed and the
// handler let the run go on.
std::optional<CfgBytes> OpenConfiguration(const Settings& settings,
                                          platform::RunDirectories& directories,
                                          core::ErrorModel& errors) {
  CfgBytes bytes;
  const bool read = errors.Guard([&] {
    const platform::RunDirectories::File file = directories.Place(settings.CfgPath);
    file.directory.ReadPieces(file.name, [&](std::string_view piece) { return bytes.Feed(piece); });
  });
  if (!read) return std::nullopt;
  bytes.End();
  return bytes;
}

// A file saved as UTF-16 (what Notepad calls "Unicode") reads as no keyword
// at all: the sysop is told what to do rather than that keywords are missing.
[[noreturn]] void RefuseUtf16(const Settings& settings, console::Io& io) {
  io.errors.SetRoutine(core::Routine::ConfigRead);
  Print(console::kLightRed, "Saved as UTF-16!");
  EndLine();
  EmptyLine();
  Bullet(console::kBlinkingLightRed);
  Print(console::kLightCyan, " Save the configuration file as ANSI or UTF-8, not as Unicode...");
  EndLine();
  io.log.QueueReportLine("Config file {" + settings.CfgPath +
                         "} saved as UTF-16: save it as ANSI or UTF-8!");
  std::string onDisk = settings.CfgPath;
  try {
    onDisk = platform::DisplayPath(settings.CfgPath);
  } catch (const core::DosError&) {
    // The DOS path names it well enough.
  }
  throw core::HaltRequest{onDisk +
                          ": saved as UTF-16 (Notepad's \"Unicode\"); save it as ANSI or UTF-8"};
}

// Reads the lines of a file whose first bytes were looked at.
void ReadLooked(Settings& settings, const CfgBytes& bytes, console::Io& io) {
  if (bytes.Utf16()) RefuseUtf16(settings, io);
  ReadConfiguration(settings, bytes.Lines(), io);
}

}  // namespace

void LoadConfiguration(Settings& settings, std::string_view cmdLine, std::string_view mainDir,
                       platform::RunDirectories& directories, console::Io& io) {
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
    Bullet(console::kBlinkingLightRed);
    Print(console::kLightGrey,
          " Enter a filename, at least!  No configuration filename specified!");
    EndLine();
    throw core::HaltRequest{"no file name given after /C="};
  }
  console::SetColour(console::kLightBlue);
  EmptyLine();
  ShowAttempt(settings);
  errors.Install(core::Handler::ConfigFirst);
  std::optional<CfgBytes> bytes = OpenConfiguration(settings, directories, errors);

  if (!bytes) {
    // The second place always takes the default name.
    errors.SetRoutine(core::Routine::ConfigSecondPlace);
    settings.CfgPath =
        mainDir.empty() ? settings.CfgFileName : std::string(mainDir) + "\\" + settings.CfgFileName;
    ShowAttempt(settings);
    errors.Install(core::Handler::ConfigSecond);
    bytes = OpenConfiguration(settings, directories, errors);
  }
  ReadLooked(settings, bytes.value_or(CfgBytes()), io);
}

void ReadConfiguration(Settings& settings, std::string_view bytes, console::Io& io) {
  CfgBytes file;
  file.Feed(bytes);
  file.End();
  ReadLooked(settings, file, io);
}

void ReadConfiguration(Settings& settings, const LineTally& lines, console::Io& io) {
  core::ErrorModel& errors = io.errors;
  errors.SetRoutine(core::Routine::ConfigRead);
  errors.Install(core::Handler::ConfigReading);
  io.log.QueueReportLine("Loaded configuration file: " + settings.CfgPath);
  settings.CfgLineCount = 0;
  settings.CfgText.clear();
  settings.CheckFor.clear();
  settings.CheckForWarned = false;
  settings.AkaNode.clear();
  settings.AkaWarned = false;

  errors.SetRoutine(core::Routine::ConfigKeywords);
  Reading reading{settings, std::nullopt};
  // A file with nothing in it fails on its very first line.
  if (lines.Count() == 0) errors.Trap(core::dos::kInputPastEnd);
  for (const std::string& line : lines.Kept()) {
    ++settings.CfgLineCount;
    settings.CfgText += line + "\n";
    if (IsDataLine(line)) ApplyKeywords(reading, core::UpperCase(line));
  }
  settings.CfgFileLines = static_cast<std::int64_t>(lines.Count());
  Print("Loaded!");
  EndLine();
  EmptyLine();

  if (reading.logFilePath) {
    std::string name = *reading.logFilePath;
    if (name.empty() || name.back() != '\\') name += '\\';
    io.log.SetFileName(name + std::string(core::kProgName) + ".LOG");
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
