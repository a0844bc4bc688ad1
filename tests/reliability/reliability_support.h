#pragma once
// Netmail sets with known outcomes and a runner of the built zephanor that
// can preload libraries, limit file sizes and kill it.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace zephanor::reliability {

// The frozen clock of every run, and how the note line shows it.
using e2e::kFixedTime;
inline constexpr const char* kNoteDate = e2e::kFixedDate;
inline constexpr const char* kNoteTime = e2e::kFixedClock;
inline constexpr const char* kOrigin = "2:250/1";

// One generated stored message and what a run must make of it.
struct TestMessage {
  std::string name;       // "17.msg"
  std::string original;   // the bytes put into the netmail directory
  std::string formatted;  // its formatted form; empty for a message left alone
};

// Message i: mostly messages with a REPLYADDR kludge in varied shapes (CR or
// CR LF line ends, empty lines, other kludges, long texts); every 40th, in
// turn, echomail, one without kludges, one already formatted, one of this
// system's own and one with an empty address, all of which are left alone.
TestMessage MakeMessage(int i);
std::vector<TestMessage> MakeNetmail(int count);
// Message i with a REPLYADDR kludge and a text of that many lines.
TestMessage MakeLongMessage(int i, int lines);

// The hidden journal a WriteTo run keeps in the netmail directory while it
// deletes the incoming files of copies in place.
inline constexpr const char* kJournal = ".zephanor-journal";
// True for the name of a hidden temporary file of the program.
bool IsTemporaryName(const std::string& name);

// A QORM.CFG for the netmail directory NETMAIL, optionally with WRITETO OUT.
std::string ConfigText(bool writeTo);

// Scratch directories, made in Scratch::MemoryBase(): a kill does not depend
// on the disk, only on what the program had done when it died.
using e2e::Scratch;

// The configuration, the folders NETMAIL (and OUT) and the messages.
void Populate(const Scratch& scratch, const std::vector<TestMessage>& messages, bool writeTo);

struct RunOptions {
  std::vector<std::string> args;
  std::map<std::string, std::string> env;  // added to a small clean environment
  std::string preload;                     // loaded ahead of libfaketime
  long long fileSizeLimit = -1;            // RLIMIT_FSIZE in bytes; -1: none
  // Polled while the program runs; when it returns true the program is
  // killed with SIGKILL.
  std::function<bool()> killWhen;
};

struct RunResult {
  int exitCode = -1;
  bool killed = false;
  std::string transcript;
  std::string errors;
};

// Runs zephanor in the scratch directory, which is also its main directory,
// with standard input at its end and the clock frozen at kFixedTime.
RunResult RunZephanor(const Scratch& scratch, const RunOptions& options = {});

// The length of the transcript of the run in progress.
long long TranscriptSize(const Scratch& scratch);

// The log without its CRs.
std::string LogText(const Scratch& scratch);

// True when the name matches *.MSG without regard to case.
bool IsMessageName(const std::string& name);

// True when the program was built with the address sanitizer.
bool Sanitized();

}  // namespace zephanor::reliability
