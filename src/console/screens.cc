/*
 * Draws the opening banner and the help and version screens as rows of text on the OutputPort it
 * is handed. The help and version screens both start with the banner, which clears the window, so
 * anything shown before is lost. The current colour lives in the port and carries over from one
 * print to the next, so the order of the colour calls matters. Small helpers build the rows and
 * keep the columns of the option table in line.
 */
#include "console/screens.h"

#include <algorithm>
#include <string>

#include "core/program.h"
#include "platform/process.h"

namespace zephanor::console {

namespace {

using core::kProgName;
using core::kVersionStr;
using screen::kCyan;
using screen::kLightBlue;
using screen::kLightCyan;
using screen::kWhite;
using screen::kYellow;
using screen::OutputPort;

constexpr const char* kReleaseYears = "1996-1997";
constexpr std::size_t kOptionColumn = 33;  // the "< " column, less one

void Line(OutputPort& port, std::string_view text) {
  port.Print(text);
  port.EndLine();
}

// One row of the option table: the switch, then "< " in column 34.
void OptionLine(OutputPort& port, const std::string& option, const std::string& meaning) {
  std::string row = option;
  // max keeps an option longer than 33 characters whole, since resize would cut it; its "< " then
  // moves right. The longest here, the /C row with 31 characters, gets two blanks.
  row.resize(std::max(row.size(), kOptionColumn), ' ');
  Line(port, row + "< " + meaning);
}

// A continuation row of the option table, under the meaning above it.
void OptionMore(OutputPort& port, const std::string& text) {
  // The two more are for "< ", so the text starts in column 36, right under the meaning.
  Line(port, std::string(kOptionColumn + 2, ' ') + text);
}

// The label and value lines of the version screen.
void Labelled(OutputPort& port, const std::string& label, const std::string& value) {
  port.Print(kLightBlue, label);
  port.Print(kWhite, value);
  port.EndLine();
}

}  // namespace

void ShowBanner(OutputPort& port) {
  port.ClearWindow();
  port.SetColour(kWhite);
  port.EmptyLine();
  port.Print(kWhite, std::string(kProgName) + ".EXE");
  port.Print(kYellow, " - " + std::string(kVersionStr) + "  by the " + std::string(kProgName) +
                          " authors, for FidoNet systems");
  port.EndLine();
  // Still yellow here: a print with a colour leaves that colour set for the plain prints after it.
  Line(port, "Netmail reply utility for the QORM gateway (Version 4.x) by the QORM makers");
  Line(port, std::string(kReleaseYears) + ", contact the authors by netmail" + "    " +
                 "Enter /? for HELP...");
}

// With the four rows of the banner the help fills 23 rows, so on a 25-row screen little room is
// left before new options push the banner off the top.
void ShowHelp(OutputPort& port, std::string_view cfgFileName) {
  ShowBanner(port);
  port.SetColour(kLightCyan);
  port.EmptyLine();
  Line(port, "The purpose of this program is to format inbound netmail messages in order to");
  Line(port, "utilize the /REPLY feature of QORM (Versions 4.0+).");
  Line(port, "No command line parameters specified will activate this program with");
  Line(port, "defaults as defined in QORM.CFG.  Use VERIZERA.EXE to edit configuration.");
  port.EmptyLine();
  Line(port, "The following NON-case-sensitive parameters are OVERRIDES (any order)...");
  port.EmptyLine();
  OptionLine(port, "/? or HELP", "Display this help screen");
  OptionLine(port, "/N=[drive:]\\path", "Path of alternate NETMAIL directory");
  OptionLine(port, "/W=[drive:]\\path", "Path of alternate WRITETO directory");
  OptionMore(port, "to send ONLY formatted netmails");
  OptionLine(port, "/C=[drive:][\\path\\]filename.ext", "Path of alternate configuration file");
  OptionMore(port, "Default: " + std::string(cfgFileName) + " (if not specified)");
  OptionLine(port, "/DEBUG", "Enable PAUSING to examine session run");
  OptionLine(port, "/V", "Version, Credits, Support Info., etc...");
  port.EmptyLine();
  port.Print(kCyan, "Example:  " + std::string(kProgName) +
                        " /C=C:\\QORM\\QORM2.CFG /N=E:\\MAILER\\NETMAIL /DEBUG");
  port.EndLine();
  // The example left cyan set; this puts the help's colour back for whatever is printed next.
  port.SetColour(kLightCyan);
  port.EmptyLine();
}

void ShowVersion(OutputPort& port) {
  ShowBanner(port);
  port.EmptyLine();
  Labelled(port, "Version......... ",
           std::string(kVersionStr) + " (" + std::string(kReleaseYears) + ")");
  Labelled(port, "Author.......... ", "the " + std::string(kProgName) + " authors");
  Labelled(port, "Date Compiled... ", "");
  port.SetColour(kLightBlue);
  port.EmptyLine();
  port.Print("Memory Free.........");
  port.SetColour(kWhite);
  // The label ends and "bytes" begins without a blank because PrintNumber puts one on either side
  // of the number.
  port.PrintNumber(platform::FreeMemory());
  port.Print("bytes");
  port.EndLine();
  port.Print(kLightBlue, "Stack Memory Free...");
  port.SetColour(kWhite);
  port.PrintNumber(platform::FreeStack());
  port.Print("bytes");
  port.EndLine();

  port.SetColour(kLightCyan);
  port.EmptyLine();
  Line(port, "Credits:");
  port.EmptyLine();
  Line(port, "Thanks to the author and the makers of the QORM mail gateway, for which");
  Line(port, "this program was written; to the users of our message board, who tried");
  Line(port, "every version first; and to the mail gateway operators who sent in their");
  Line(port, "problem messages, questions and ideas.");
  port.EmptyLine();
  Line(port, "Questions?  Problems?  Please netmail your QORM.CFG with your LOG file");
  Line(port,
       "and send the problem *.MSG's so I can test then with " + std::string(kProgName) + "...");
  port.EmptyLine();
}

}  // namespace zephanor::console
