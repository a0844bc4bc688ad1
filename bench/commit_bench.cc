// Group commit against a durable write per message, on the disk that holds
// the scratch directory: wall time and CPU per message, in place and in
// WriteTo mode, for each way of flushing, the rounds interleaved so that a
// busy neighbour on the disk hits every method alike.
//   cmake --build build --target zephanor_commit_bench
//   build/bench/zephanor_commit_bench [scratch-dir] [counts...]   (500 4002)

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "dosfs/directory.h"
#include "store/commit_batch.h"

namespace {

namespace fs = std::filesystem;
using zephanor::dosfs::Directory;
using zephanor::dosfs::OpenDirectory;
using zephanor::platform::SyncMethod;
using zephanor::store::CommitBatch;

// An odd number of rounds gives Median a true middle sample.
constexpr int kRounds = 3;
constexpr std::size_t kBatch = 250;  // messages per commit

// Builds a 190-byte NUL header, a MSGID line carrying n, then 59-byte filler lines until the text
// reaches 2500 bytes, and a closing NUL. For n = 1 that is 208 bytes, 39 filler lines and the NUL:
// 2510 bytes.
std::string Message(int n) {
  std::string text(190, '\0');
  text += "\x01MSGID: 2:250/9 " + std::to_string(n) + "\r";
  while (text.size() < 2500) text += "A line of an ordinary netmail message, some words of text.\r";
  return text + '\0';
}

// perror reads errno, so the tested call must be the last one made before this. Exiting here
// leaves the work directory as it stood.
void Check(bool ok, const char* what) {
  if (!ok) {
    std::perror(what);
    std::exit(1);
  }
}

// Does not flush; Prepare flushes all the messages together afterwards.
void WriteFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Check(fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
        path.c_str());
  ::close(fd);
}

std::string ReadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Check(fd >= 0, path.c_str());
  // One read into a fixed buffer: files must stay within 8192 bytes, which Message and Formatted
  // do.
  std::string bytes(8192, '\0');
  const ssize_t n = ::read(fd, bytes.data(), bytes.size());
  Check(n >= 0, path.c_str());
  bytes.resize(static_cast<std::size_t>(n));
  ::close(fd);
  return bytes;
}

// Flushing a file does not cover its name: renames, links and deletions become durable through the
// directory's own fsync.
void SyncDir(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Check(fd >= 0 && ::fsync(fd) == 0, dir.c_str());
  ::close(fd);
}

// A fresh netmail directory of `count` messages (and an empty WriteTo one),
// flushed before the clock starts.
void Prepare(const std::string& base, int count) {
  // The methods replace, delete or copy the messages, so each run needs a new tree. This also
  // clears the copy left by CopyAll; with it in place, cp -r would nest its copy inside.
  fs::remove_all(base);
  fs::create_directories(base + "/net");
  fs::create_directories(base + "/out");
  for (int i = 1; i <= count; ++i)
    WriteFile(base + "/net/" + std::to_string(i) + ".msg", Message(i));
  // Writes out everything pending on the file system, so that a method's own flushes do not pay
  // for the setup or the previous method.
  const int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ::syncfs(fd);
  ::close(fd);
}

// Stands for the formatting work: the same 13 bytes are added in every method but cp -r, so those
// write equal amounts.
std::string Formatted(const std::string& bytes) { return bytes + "\x01QORMADDR x\r\n"; }

// --- The methods ---------------------------------------------------------------

// The minimum durable work per message: read, write a temporary copy, flush
// it, rename it over the message.
void BaselineInPlace(const std::string& base) {
  const std::string net = base + "/net/";
  for (const auto& e : fs::directory_iterator(net)) {
    const std::string path = e.path().string();
    const std::string temp = net + ".t.tmp";
    const std::string bytes = Formatted(ReadFile(path));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The flush comes before the rename, so that after a crash the message's name cannot lead to
    // data that had not reached the disk.
    Check(fd >= 0 && ::write(fd, bytes.data(), bytes.size()) > 0 && ::fsync(fd) == 0, "temp");
    ::close(fd);
    Check(::rename(temp.c_str(), path.c_str()) == 0, "rename");
  }
  SyncDir(net);
}

// The same for WriteTo: a durable copy under a new number, the directory
// flushed, then the incoming file deleted.
void BaselineWriteTo(const std::string& base) {
  const std::string net = base + "/net/", out = base + "/out/";
  int number = 0;
  std::vector<std::string> names;
  // The names are gathered first because the loop below deletes from this same directory.
  for (const auto& e : fs::directory_iterator(net)) names.push_back(e.path().filename().string());
  for (const std::string& name : names) {
    const std::string bytes = Formatted(ReadFile(net + name));
    const std::string temp = out + ".t.tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Check(fd >= 0 && ::write(fd, bytes.data(), bytes.size()) > 0 && ::fsync(fd) == 0, "temp");
    ::close(fd);
    // Unlike rename, link fails if the number is already taken instead of replacing that file.
    Check(::link(temp.c_str(), (out + std::to_string(++number) + ".msg").c_str()) == 0, "link");
    ::unlink(temp.c_str());
    // The copy's name must be durable before the incoming file goes; otherwise a crash could lose
    // both.
    SyncDir(out);
    Check(::unlink((net + name).c_str()) == 0, "unlink");
  }
  SyncDir(net);
}

void Batch(const std::string& base, SyncMethod method, bool writeTo) {
  auto net = OpenDirectory(base + "/net", method);
  auto out = OpenDirectory(base + "/out", method);
  CommitBatch batch;
  int number = 0;
  for (const std::string& name : net->List("*.MSG")) {
    const auto m = net->ReadMessage(name);
    if (writeTo) {
      batch.WriteTo(*out, std::to_string(++number) + ".MSG", *net, name, m.identity,
                    Formatted(m.bytes));
    } else {
      batch.Replace(*net, name, m.identity, Formatted(m.bytes));
    }
    if (batch.Pending() >= kBatch) batch.Commit();
  }
  // Commits what the last full batch left over: with 4002 messages, 2 remain after sixteen batches
  // of 250.
  batch.Commit();
}

// A plain copy with no flush, as a reference for the cost of moving the bytes alone.
void CopyAll(const std::string& base) {
  const std::string command = "cp -r '" + base + "/net' '" + base + "/copy'";
  Check(std::system(command.c_str()) == 0, "cp -r");
}

// Adds user and system time of this process and its waited-for children; without the children, the
// cp run by CopyAll would look almost free. Only the difference between two calls is meaningful.
double CpuSeconds() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    struct rusage u {};
    ::getrusage(who, &u);
    total += static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
             static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  }
  return total;
}

// One entry per round for one method and message count.
struct Figures {
  std::vector<double> wall, cpu;
};

// Sorts its own copy, leaving the caller's rounds in order. The list must not be empty; with three
// values it returns index 1.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Prepare deletes this whole tree, so the work goes in a subdirectory and anything else in the
  // given scratch directory is left alone.
  const std::string base =
      fs::absolute(argc > 1 ? argv[1] : "zephanor-commit-bench").string() + "/work";
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {500, 4002};

  // The names also key the figures, so they must be distinct.
  const std::vector<std::pair<std::string, std::function<void()>>> methods = {
      {"in place, fsync per message", [&] { BaselineInPlace(base); }},
      {"in place, batch, syncfs", [&] { Batch(base, SyncMethod::FileSystem, false); }},
      {"in place, batch, fdatasync each", [&] { Batch(base, SyncMethod::EachFile, false); }},
      {"WriteTo, fsync per message", [&] { BaselineWriteTo(base); }},
      {"WriteTo, batch, syncfs", [&] { Batch(base, SyncMethod::FileSystem, true); }},
      {"WriteTo, batch, fdatasync each", [&] { Batch(base, SyncMethod::EachFile, true); }},
      {"cp -r", [&] { CopyAll(base); }},
  };
  std::cout << "batches of " << kBatch << " messages; medians of " << kRounds << " rounds, in "
            << base << "\n";
  for (int count : counts) {
    std::map<std::string, Figures> figures;
    for (int round = 0; round < kRounds; ++round) {
      for (const auto& [name, run] : methods) {
        Prepare(base, count);
        const double cpu0 = CpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        run();
        const auto t1 = std::chrono::steady_clock::now();
        figures[name].wall.push_back(std::chrono::duration<double>(t1 - t0).count());
        figures[name].cpu.push_back(CpuSeconds() - cpu0);
      }
    }
    std::printf("%d messages\n", count);
    // Walks the method table rather than the map, which would print the rows alphabetically.
    for (const auto& [name, run] : methods) {
      const Figures& f = figures[name];
      std::printf("  %-34s wall %7.3f s  %7.1f us/msg   cpu %7.1f us/msg\n", name.c_str(),
                  Median(f.wall), Median(f.wall) / count * 1e6, Median(f.cpu) / count * 1e6);
    }
  }
  fs::remove_all(base);
  return 0;
}
