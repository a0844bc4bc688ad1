/*
 * Turns a DOS error code into its text and builds the lines that name it on screen and in the log.
 * ErrorInRoutine extends ErrorLine, which takes its text from ErrText, so a changed text shows in
 * both forms.
 */
#include "core/error_text.h"

#include <utility>

#include "core/number_text.h"

namespace zephanor::core {

namespace {

// Upper bound, exclusive, of the codes that can read empty: 257 does, 258 is unknown again.
constexpr int kErrTextSize = 258;

// The error texts as the program stores them: (text, code) pairs.
constexpr std::pair<std::string_view, int> kErrorTexts[] = {
    {"Invalid Command Data", 0},   {"Invalid Command Line", 1},
    {"Syntax Error", 2},           {"Return Without Gosub", 3},
    {"Out Of Data", 4},            {"Illegal Function Call", 5},
    {"OverFlow", 6},               {"Out Of Memory", 7},
    {"Subscript Out Of Range", 9}, {"Duplicate Definition", 10},
    {"Division By Zero", 11},      {"Type Mismatch", 13},
    {"Out Of String Space", 14},   {"String Too Long", 15},
    {"No RESUME", 19},             {"Resume Without Error", 20},
    {"Device Timeout", 24},        {"Device Fault", 25},
    {"Out Of Paper", 27},          {"Field Overflow", 50},
    {"Internal Error", 51},        {"Bad File Number", 52},
    {"File Not Found", 53},        {"Bad File Mode", 54},
    {"File Already Open", 55},     {"Device I/O Error", 57},
    {"File Already Exists", 58},   {"Disk Full", 61},
    {"Input Past End", 62},        {"Bad Record Number", 63},
    {"Bad Filename", 64},          {"Too Many Files", 67},
    {"Device Unavailable", 68},    {"ComBufferOverflow", 69},
    {"Permission Denied", 70},     {"Disk Not Ready", 71},
    {"Disk Media Error", 72},      {"Rename Across Disks", 74},
    {"Path File Access", 75},      {"Path Invalid / Can't Access", 76},
    {"Out Of Stack Space", 201},   {"Mismatched Commons", 203},
    {"Mismatched Options", 204},   {"Mismatched Revisions", 205},
    {"Invalid Program File", 206},
};

}  // namespace

// Searches by code rather than by position, because the codes have gaps. The view returned points
// at a string literal, so it stays valid for the whole run.
std::string_view ErrText(int code) {
  for (const auto& [text, c] : kErrorTexts) {
    if (c == code) return text;
  }
  // The table holds 258 entries; the two past 255 were never given a text.
  if (code > 255 && code < kErrTextSize) return "";
  // Reached by gaps such as 8, by negative codes and by 258 upward.
  return "Unknown Type?!";
}

// Bare adds no leading blank, so the number sits right behind the "#". Code 256 gives "ERROR #256
// {}".
std::string ErrorLine(int code) {
  return "ERROR #" + Bare(code) + " {" + std::string(ErrText(code)) + "}";
}

std::string ErrorInRoutine(int code, int routine) {
  return ErrorLine(code) + " IN ROUTINE #" + Bare(routine);
}

}  // namespace zephanor::core
