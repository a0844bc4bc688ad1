/*
 * Prints fixed text screens through the colour calls of console/print.h. The help and version
 * screens both open with the banner, which clears the screen first, so nothing printed earlier
 * survives them. The current colour is shared state: it stays as the last colour call left it, so
 * the order of SetColour and Print decides how the plain Line calls look. The option table is kept
 * in step by one column constant, used for the rows and for their continuation rows.
 */
#include "console/screens.h"

#include <algorithm>
#include <string>

#include "console/print.h"
#include "core/program.h"
#include "platform/process.h"
#include "screen/screen.h"

namespace zephanor::console {

namespace {

using core::kProgName;
using core::kVersionStr;

constexpr const char* kReleaseYears = "1996-1997";
constexpr std::size_t kOptionColumn = 33;  // the "< " column, less one

void Line(std::string_view text) {
  Print(text);
  EndLine();
}

// One row of the option table: the switch, then "< " in column 34.
void OptionLine(const std::string& option, const std::string& meaning) {
  std::string row = option;
  // Pads to 33 characters but never cuts: "/? or HELP" has 10 and gets 23 blanks, while an option
  // longer than 33 would keep its whole text and push its "< " to the right.
  row.resize(std::max(row.size(), kOptionColumn), ' ');
  Line(row + "< " + meaning);
}

// A continuation row of the option table, under the meaning above it.
void OptionMore(const std::string& text) { Line(std::string(kOptionColumn + 2, ' ') + text); }

// The label and value lines of the version screen.
void Labelled(const std::string& label, const std::string& value) {
  Print(kLightBlue, label);
  Print(kWhite, value);
  EndLine();
}

}  // namespace

void ShowBanner() {
  screen::TheScreen().Clear();
  SetColour(kWhite);
  EmptyLine();
  Print(kWhite, std::string(kProgName) + ".EXE");
  // Yellow stays in force after this call, so the two plain lines that follow come out yellow as
  // well.
  Print(kYellow, " - " + std::string(kVersionStr) + "  by the " + std::string(kProgName) +
                     " authors, for FidoNet systems");
  EndLine();
  Line("Netmail reply utility for the QORM gateway (Version 4.x) by the QORM makers");
  Line(std::string(kReleaseYears) + ", contact the authors by netmail" + "    " +
       "Enter /? for HELP...");
}

void ShowHelp(std::string_view cfgFileName) {
  ShowBanner();
  // The banner leaves yellow behind, so the body has to set its own colour.
  SetColour(kLightCyan);
  EmptyLine();
  Line("The purpose of this program is to format inbound netmail messages in order to");
  Line("utilize the /REPLY feature of QORM (Versions 4.0+).");
  Line("No command line parameters specified will activate this program with");
  Line("defaults as defined in QORM.CFG.  Use VERIZERA.EXE to edit configuration.");
  EmptyLine();
  Line("The following NON-case-sensitive parameters are OVERRIDES (any order)...");
  EmptyLine();
  OptionLine("/? or HELP", "Display this help screen");
  OptionLine("/N=[drive:]\\path", "Path of alternate NETMAIL directory");
  OptionLine("/W=[drive:]\\path", "Path of alternate WRITETO directory");
  OptionMore("to send ONLY formatted netmails");
  OptionLine("/C=[drive:][\\path\\]filename.ext", "Path of alternate configuration file");
  OptionMore("Default: " + std::string(cfgFileName) + " (if not specified)");
  OptionLine("/DEBUG", "Enable PAUSING to examine session run");
  OptionLine("/V", "Version, Credits, Support Info., etc...");
  EmptyLine();
  Print(kCyan, "Example:  " + std::string(kProgName) +
                   " /C=C:\\QORM\\QORM2.CFG /N=E:\\MAILER\\NETMAIL /DEBUG");
  EndLine();
  // The example switched to cyan; this puts light cyan back, which is also what the caller's next
  // plain text gets.
  SetColour(kLightCyan);
  EmptyLine();
}

void ShowVersion() {
  ShowBanner();
  EmptyLine();
  Labelled("Version......... ", std::string(kVersionStr) + " (" + std::string(kReleaseYears) + ")");
  Labelled("Author.......... ", "the " + std::string(kProgName) + " authors");
  Labelled("Date Compiled... ", "");
  SetColour(kLightBlue);
  EmptyLine();
  Print("Memory Free.........");
  SetColour(kWhite);
  // PrintNumber sets a blank on either side of the number, so neither the label before it nor
  // "bytes" after it carries one.
  PrintNumber(platform::FreeMemory());
  Print("bytes");
  EndLine();
  Print(kLightBlue, "Stack Memory Free...");
  SetColour(kWhite);
  PrintNumber(platform::FreeStack());
  Print("bytes");
  EndLine();

  // White is still current from the stack figure and would otherwise colour the credits.
  SetColour(kLightCyan);
  EmptyLine();
  Line("Credits:");
  EmptyLine();
  Line("Thanks to the author and the makers of the QORM mail gateway, for which");
  Line("this program was written; to the users of our message board, who tried");
  Line("every version first; and to the mail gateway operators who sent in their");
  Line("problem messages, questions and ideas.");
  EmptyLine();
  Line("Questions?  Problems?  Please netmail your QORM.CFG with your LOG file");
  Line("and send the problem *.MSG's so I can test then with " + std::string(kProgName) + "...");
  EmptyLine();
}

}  // namespace zephanor::console
