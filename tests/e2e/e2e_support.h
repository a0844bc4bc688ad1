#pragma once
// Running the built zephanor in a scratch directory: transcript mode, keys on
// standard input, a fixed clock through libfaketime. With ZEPHANOR_E2E_WINE
// set to the path of zephanor.exe, the Windows build is run under wine
// instead (tests/run-windows); the clock is fixed the same way, since wine
// reads the time through the C library of the program's own process.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zephanor::e2e {

// The fixed local time of every run that does not ask otherwise.
inline constexpr const char* kFixedTime = "2026-12-22 14:02:31";
inline constexpr const char* kFixedDate = "12-22-2026";
inline constexpr const char* kFixedClock = "14:02:31";
// The same moment in seconds since 1970 (the runs' TZ is UTC).
inline constexpr long long kFixedTimeUtc = 1797948151;

struct RunOptions {
  std::vector<std::string> args;
  std::string keys;                        // standard input
  std::map<std::string, std::string> env;  // added to a small clean environment
  std::string cwd;                         // default: the scratch directory
  bool fixedClock = true;
  // Words the program's command is handed to, which start it (a shell in a
  // private mount namespace, say); none by default.
  std::vector<std::string> launcher;
  long long addressSpaceLimit = -1;  // RLIMIT_AS in bytes; -1: none
  // Runs the program as this user and group with no other groups (a test
  // run as root tries another user's run); -1: as the tests' own user.
  int user = -1;
  int group = -1;
  // Called while the program runs, with its process id and the path of its
  // standard output so far. With it, standard input is a pipe that holds the
  // keys and stays open (no end of input) until the call returns.
  std::function<void(int pid, const std::string& stdoutPath)> whileRunning;
};

// Waits until the file holds the text (true) or the process has ended or
// seconds have passed (false).
bool WaitForText(int pid, const std::string& path, const std::string& text, double seconds = 20);

struct RunResult {
  int exitCode = -1;
  std::string transcript;  // standard output
  std::string errors;      // standard error
  long peakRssKb = 0;      // the run's peak resident memory
};

// A scratch directory that is removed afterwards, made in the given folder or,
// by default, in the system's temporary folder.
class Scratch {
 public:
  explicit Scratch(const std::string& base = "");
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Maps drive C: to the folder that holds this directory, so that the program
  // names the directory DosPath(), C:\ZEPHANOR-E2E-XXXXXX, however long the
  // host path is: a long one would wrap the screen and log lines that show it.
  RunOptions OnShortDrive(RunOptions options = {}) const;
  std::string DosPath() const;
  // Makes the missing folders on the way; throws when the file cannot be written.
  void Write(const std::string& name, const std::string& bytes) const;
  // Sets the file's modification time to that many seconds before the fixed
  // clock of the runs.
  void SetModified(const std::string& name, int secondsBefore) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void MakeDir(const std::string& name) const;
  void Remove(const std::string& name) const;
  // The names in a directory of the scratch folder, sorted.
  std::vector<std::string> List(const std::string& dir) const;
  RunResult Run(const RunOptions& options = {}) const;

  // /dev/shm when the machine has a writable one, else the temporary folder.
  static std::string MemoryBase();

 private:
  RunResult RunOnce(const RunOptions& options) const;
  std::string path_;
};

// True when the program under test is the Windows build, run under wine.
bool UnderWine();
// The command that starts the program, before its arguments.
std::vector<std::string> ProgramCommand();
// What that command needs of the tests' own environment (wine's prefix).
std::map<std::string, std::string> ProgramEnvironment();
// A host path as the program names it: drive C: (under wine Z:, where wine
// puts "/"), upper case, "\\" between the names.
std::string DosPath(const std::string& hostPath);

// A host path as the program shows it on standard error (under wine on Z:,
// "\\" between the names, the case kept), and the command it gives there to
// remove that file (rm '...', under wine del "...").
std::string SysopPath(const std::string& hostPath);
std::string RemoveCommand(const std::string& hostPath);

// The bytes of a fixture file under tests/fixtures.
std::string Fixture(const std::string& name);
// Path of libfaketime, or "" when it is not installed.
std::string FakeTimeLibrary();
// Removes the shared memory and semaphore that libfaketime made for the process
// pid, which has ended. It removes them itself only when the process exits
// normally, not when it is killed.
void ReleaseFakeTime(int pid);
// A configuration file: the given lines joined with CR LF.
std::string CfgText(const std::vector<std::string>& lines);
// The lines of a log or transcript, split at "\n" (a CR before it removed).
std::vector<std::string> Lines(const std::string& text);

}  // namespace zephanor::e2e
