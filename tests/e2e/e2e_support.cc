/*
 * Runs the program under test in a temporary folder and hands the tests its output, exit code and
 * peak memory. A Scratch owns the folder: a test fills it, starts the program with Run(), looks at
 * the files left behind, and the destructor removes it. The program starts directly or through
 * wine, as the environment variable ZEPHANOR_E2E_WINE decides, and the path helpers spell paths to
 * suit. Where the options ask for a fixed clock, libfaketime is preloaded into the child.
 */
#include "e2e_support.h"

#include <fcntl.h>
#include <grp.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zephanor::e2e {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as empty. WaitForText() relies on this while the child has
// not yet created its output; a test that must tell missing from empty needs Exists().
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

Scratch::Scratch(const std::string& base) {
  const fs::path root = base.empty() ? fs::temp_directory_path() : fs::path(base);
  // mkdtemp() writes the name it chose over the six X's, so the template has to be a string of our
  // own.
  std::string tmpl = (root / "zephanor-e2e-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed in " + root.string());
  path_ = tmpl;
}

Scratch::~Scratch() {
  std::error_code ec;
  // A test may have made folders read-only; give them back before removal.
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Links are left out because permissions() follows them and would change a folder outside the
    // scratch one. The rights are added before the iterator steps on, which is when it enters the
    // folder. Errors go to `ec`, as a destructor must not throw.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::remove_all(path_, ec);
}

// Makes C: the parent of the scratch folder, which is what the short path from Scratch::DosPath()
// counts on.
RunOptions Scratch::OnShortDrive(RunOptions options) const {
  options.env["ZEPHANOR_DRIVE_C"] = fs::path(path_).parent_path().string();
  return options;
}

// Outside wine /tmp/zephanor-e2e-aB3xYz becomes C:\ZEPHANOR-E2E-AB3XYZ, without the folders above
// it.
std::string Scratch::DosPath() const {
  // wine has the drives of its prefix: the folder is where it is, on Z:.
  if (UnderWine()) return e2e::DosPath(path_);
  std::string name = fs::path(path_).filename().string();
  for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return "C:\\" + name;
}

void Scratch::Write(const std::string& name, const std::string& bytes) const {
  // Lets a test write "netmail/1.MSG" into an empty scratch folder without MakeDir().
  fs::create_directories(fs::path(File(name)).parent_path());
  std::ofstream out(File(name), std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + File(name));
}

// Counts back from kFixedTimeUtc, not from the real clock: 60 makes the file one minute older than
// that moment. Access and modification time are set alike.
void Scratch::SetModified(const std::string& name, int secondsBefore) const {
  struct timespec times[2] = {};
  times[0].tv_sec = kFixedTimeUtc - secondsBefore;
  times[1] = times[0];
  if (utimensat(AT_FDCWD, File(name).c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot set the time of " + File(name));
  }
}

std::string Scratch::Read(const std::string& name) const { return ReadHostFile(File(name)); }

bool Scratch::Exists(const std::string& name) const {
  std::error_code ec;
  // Looks at a link itself, so one whose target is gone still exists here.
  return fs::exists(fs::symlink_status(File(name), ec));
}

void Scratch::MakeDir(const std::string& name) const { fs::create_directories(File(name)); }

void Scratch::Remove(const std::string& name) const { fs::remove(File(name)); }

// Sorted because a directory is read in no particular order. A folder that cannot be opened gives
// an empty list.
std::vector<std::string> Scratch::List(const std::string& dir) const {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(File(dir), ec)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

RunResult Scratch::Run(const RunOptions& options) const {
  for (int attempt = 1;; ++attempt) {
    RunResult result = RunOnce(options);
    // Under load wine now and then ends a launch with 1 before the program
    // starts, with no byte on either output; zephanor never ends with 1
    // without its transcript. Such a launch is made again.
    const bool notLaunched = UnderWine() && options.launcher.empty() && !options.whileRunning &&
                             result.exitCode == 1 && result.transcript.empty() &&
                             result.errors.empty();
    // The third result is returned whatever it is, so a lasting failure reaches the test. A run
    // with a callback is not repeated, since the callback has already acted on the first launch.
    if (!notLaunched || attempt == 3) return result;
  }
}

// Output goes to files, not pipes, so the child cannot block on a full pipe and a callback can
// read the transcript while it grows.
RunResult Scratch::RunOnce(const RunOptions& options) const {
  // Runs may go on side by side (a race test): each has files of its own.
  static std::atomic<int> runs{0};
  const std::string tag = "-" + std::to_string(runs++);
  const std::string outPath = path_ + "/.stdout" + tag;
  const std::string errPath = path_ + "/.stderr" + tag;
  const std::string inPath = path_ + "/.stdin" + tag;
  // The temporary stream closes at the end of this statement, so the keys are on file before the
  // child opens it.
  std::ofstream(inPath, std::ios::binary) << options.keys;

  // The child gets this environment and not the tests' own. Later assignments win: the wine
  // settings replace these defaults, and the test's options replace both.
  std::map<std::string, std::string> env = {
      {"PATH", "/usr/bin:/bin"},
      {"TZ", "UTC"},
      {"ZEPHANOR_SCREEN", "transcript"},
      {"TERM", "dumb"},
      {"LANG", "C.UTF-8"},
      // libfaketime is preloaded ahead of a sanitizer runtime.
      {"ASAN_OPTIONS", "verify_asan_link_order=0"},
      {"UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1"}};
  if (options.fixedClock) {
    const std::string lib = FakeTimeLibrary();
    if (lib.empty()) throw std::runtime_error("libfaketime is not installed");
    env["LD_PRELOAD"] = lib;
    env["FAKETIME"] = kFixedTime;
    env["FAKETIME_NO_CACHE"] = "1";
    // File times stay the disk's: faked, every file would look changed at
    // this very second, and so still in writing when it lacks its NUL.
    env["NO_FAKE_STAT"] = "1";
  }
  for (const auto& [k, v] : ProgramEnvironment()) env[k] = v;
  for (const auto& [k, v] : options.env) env[k] = v;
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);

  // A launcher comes first and gets the program and its arguments as its own arguments.
  std::vector<std::string> argStrings = options.launcher;
  const std::vector<std::string> program = ProgramCommand();
  argStrings.insert(argStrings.end(), program.begin(), program.end());
  argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
  // These pointers lead into the strings above, which must not change from here on. They are built
  // before fork() because allocating in the child of a threaded process could hang.
  std::vector<char*> argv, envp;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string cwd = options.cwd.empty() ? path_ : options.cwd;
  int keysPipe[2] = {-1, -1};
  if (options.whileRunning && pipe(keysPipe) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = keysPipe[0] >= 0 ? keysPipe[0] : open(inPath.c_str(), O_RDONLY);
    // While the child held a writing end itself, it would not see the end of its input when the
    // parent closes the other.
    if (keysPipe[1] >= 0) close(keysPipe[1]);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Each failed step has its own code: 126 files or folder, 125 memory limit, 124 user, 127
    // execve(). _exit() keeps the child from running the tests' exit handlers and flushing their
    // buffers.
    if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (options.addressSpaceLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.addressSpaceLimit),
                         static_cast<rlim_t>(options.addressSpaceLimit)};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    }
    // Groups go before the user, since after setuid() the process may no longer change them. The
    // files are already open, so the new user needs no right to open them.
    if (options.user >= 0 &&
        (setgroups(0, nullptr) != 0 || setgid(options.group) != 0 || setuid(options.user) != 0)) {
      _exit(124);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (options.whileRunning) {
    close(keysPipe[0]);
    const ssize_t written = write(keysPipe[1], options.keys.data(), options.keys.size());
    if (written != static_cast<ssize_t>(options.keys.size())) throw std::runtime_error("keys");
    // The writing end stays open during the callback: the program waits for more keys and meets
    // the end of its input only once the callback is back.
    options.whileRunning(pid, outPath);
    close(keysPipe[1]);
  }
  int status = 0;
  struct rusage usage {};
  // Gives the usage of this child; getrusage(RUSAGE_CHILDREN) would give the largest peak of the
  // runs so far.
  wait4(pid, &status, 0, &usage);
  ReleaseFakeTime(pid);
  RunResult result;
  result.peakRssKb = usage.ru_maxrss;
  // Death by a signal is told as a shell does: SIGKILL, 9, gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.transcript = ReadHostFile(outPath);
  result.errors = ReadHostFile(errPath);
  fs::remove(outPath);
  fs::remove(errPath);
  fs::remove(inPath);
  return result;
}

// Polls until the text appears, and gives up early when the process has ended, so a crashed run
// does not cost the whole time.
bool WaitForText(int pid, const std::string& path, const std::string& text, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (ReadHostFile(path).find(text) != std::string::npos) return true;
    siginfo_t info{};
    // WNOWAIT leaves the ended child to be collected by wait4() in RunOnce(). With WNOHANG the
    // call also returns 0 when nothing has ended, so the pid in the zeroed `info` decides.
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// tmpfs keeps thousands of small writes and syncs quick.
std::string Scratch::MemoryBase() {
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return fs::temp_directory_path().string();
}

namespace {

const char* WineProgram() {
  const char* exe = std::getenv("ZEPHANOR_E2E_WINE");
  // A variable that is set but empty counts as not set.
  return exe != nullptr && *exe != '\0' ? exe : nullptr;
}

// The full path of a program on the tests' own PATH (execve does not search).
std::string OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + program;
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  throw std::runtime_error(program + " is not on the PATH");
}

}  // namespace

bool UnderWine() { return WineProgram() != nullptr; }

std::vector<std::string> ProgramCommand() {
  if (const char* exe = WineProgram()) return {OnPath("wine"), exe};
  return {ZEPHANOR_BIN};
}

// RunOnce() does not pass on the tests' environment, so what wine needs is copied by name; a
// variable that is not set is left out.
std::map<std::string, std::string> ProgramEnvironment() {
  std::map<std::string, std::string> env;
  if (!UnderWine()) return env;
  for (const char* name : {"WINEPREFIX", "WINESERVER", "WINEDEBUG", "WINEDLLOVERRIDES", "HOME"}) {
    if (const char* value = std::getenv(name)) env[name] = value;
  }
  return env;
}

// /tmp/a/x.msg becomes C:\TMP\A\X.MSG, or Z:\TMP\A\X.MSG under wine.
std::string DosPath(const std::string& hostPath) {
  std::string dos = (UnderWine() ? "Z:" : "C:") + hostPath;
  for (char& ch : dos) {
    ch = ch == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  return dos;
}

// Unlike DosPath() it keeps the case, and outside wine the path stays as it is.
std::string SysopPath(const std::string& hostPath) {
  if (!UnderWine()) return hostPath;
  std::string path = "Z:" + hostPath;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string RemoveCommand(const std::string& hostPath) {
  return UnderWine() ? "del \"" + SysopPath(hostPath) + "\"" : "rm '" + hostPath + "'";
}

std::string Fixture(const std::string& name) {
  const std::string path = std::string(ZEPHANOR_FIXTURES) + "/" + name;
  // Without this check a mistyped name would give the test an empty message.
  if (!fs::exists(path)) throw std::runtime_error("missing fixture " + path);
  return ReadHostFile(path);
}

std::string FakeTimeLibrary() {
  for (const char* candidate :
       {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
        "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
        "/usr/lib/faketime/libfaketime.so.1", "/usr/local/lib/faketime/libfaketime.so.1"}) {
    if (fs::exists(candidate)) return candidate;
  }
  return "";
}

// The names carry the child's pid, so this comes after the child has ended; objects left behind
// could be met by a later process given the same pid.
void ReleaseFakeTime(int pid) {
  const std::string id = std::to_string(pid);
  shm_unlink(("/faketime_shm_" + id).c_str());
  sem_unlink(("/faketime_sem_" + id).c_str());
}

std::string CfgText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// A last line without a line end counts, and a final line end adds no empty line: "a\r\n\nb\n"
// gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace zephanor::e2e
