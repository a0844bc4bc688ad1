// The yardsticks the whole-run benchmark holds zephanor against.
// The least work that makes each message durable on its own, one flush per
// message:
//   zephanor_durable_baseline inplace NETMAIL-DIR
//     read each *.msg, write a temporary of the same bytes, fsync it, rename
//     it over the message; the directory flushed once at the end.
//   zephanor_durable_baseline writeto NETMAIL-DIR OUT-DIR
//     read each *.msg, write it to a temporary in OUT-DIR, fsync it, rename
//     it to the next number, fsync OUT-DIR, delete the incoming file; the
//     netmail directory flushed once at the end.
// The least work that makes a whole batch durable, the floor a group commit
// can reach (Linux: it needs syncfs):
//   zephanor_durable_baseline floor-inplace NETMAIL-DIR
//   zephanor_durable_baseline floor-writeto NETMAIL-DIR OUT-DIR
//     read every *.msg and write all temporaries, flush them with one
//     syncfs, give each its name (over the message, or the next number in
//     OUT-DIR), flush the directories once (WriteTo: then delete the
//     incoming files and flush the netmail directory).
// One listing per directory; exits non-zero at the first failure.

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "zephanor_durable_baseline: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

int OpenDirectory(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail(path);
  return fd;
}

std::vector<std::string> Messages(int dirFd) {
  DIR* d = ::fdopendir(::dup(dirFd));
  if (d == nullptr) Fail("listing");
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    const std::size_t n = std::strlen(e->d_name);
    if (n > 4 && ::strcasecmp(e->d_name + n - 4, ".msg") == 0) names.emplace_back(e->d_name);
  }
  ::closedir(d);
  return names;
}

std::string Read(int dirFd, const std::string& name) {
  const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(name);
  std::string bytes;
  char buffer[65536];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0) Fail(name);
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

void WriteDurably(int dirFd, const std::string& name, const std::string& bytes) {
  const int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      ::fsync(fd) != 0)
    Fail(name);
  ::close(fd);
}

void Flush(int dirFd, const char* what) {
  if (::fsync(dirFd) != 0) Fail(what);
}

void WriteTemporary(int dirFd, const std::string& name, const std::string& bytes) {
  const int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    Fail(name);
  ::close(fd);
}

void SyncFileSystem(int dirFd, const char* what) {
#ifdef __linux__
  if (::syncfs(dirFd) != 0) Fail(what);
#else
  (void)dirFd;
  errno = ENOSYS;
  Fail(what);
#endif
}

std::string TemporaryName(std::size_t i) { return ".floor-" + std::to_string(i) + ".tmp"; }

void FloorInPlace(const char* netmail) {
  const int net = OpenDirectory(netmail);
  const std::vector<std::string> names = Messages(net);
  for (std::size_t i = 0; i < names.size(); ++i) {
    WriteTemporary(net, TemporaryName(i), Read(net, names[i]));
  }
  SyncFileSystem(net, netmail);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (::renameat(net, TemporaryName(i).c_str(), net, names[i].c_str()) != 0) Fail(names[i]);
  }
  Flush(net, netmail);
}

void FloorWriteTo(const char* netmail, const char* outDir) {
  const int net = OpenDirectory(netmail);
  const int out = OpenDirectory(outDir);
  const std::vector<std::string> names = Messages(net);
  for (std::size_t i = 0; i < names.size(); ++i) {
    WriteTemporary(out, TemporaryName(i), Read(net, names[i]));
  }
  SyncFileSystem(out, outDir);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string copy = std::to_string(i + 1) + ".msg";
    if (::renameat(out, TemporaryName(i).c_str(), out, copy.c_str()) != 0) Fail(copy);
  }
  Flush(out, outDir);
  for (const std::string& name : names) {
    if (::unlinkat(net, name.c_str(), 0) != 0) Fail(name);
  }
  Flush(net, netmail);
}

void InPlace(const char* netmail) {
  const int net = OpenDirectory(netmail);
  for (const std::string& name : Messages(net)) {
    WriteDurably(net, ".baseline.tmp", Read(net, name));
    if (::renameat(net, ".baseline.tmp", net, name.c_str()) != 0) Fail(name);
  }
  Flush(net, netmail);
}

void WriteTo(const char* netmail, const char* outDir) {
  const int net = OpenDirectory(netmail);
  const int out = OpenDirectory(outDir);
  int number = 0;
  for (const std::string& name : Messages(net)) {
    WriteDurably(out, ".baseline.tmp", Read(net, name));
    const std::string copy = std::to_string(++number) + ".msg";
    if (::renameat(out, ".baseline.tmp", out, copy.c_str()) != 0) Fail(copy);
    Flush(out, outDir);
    if (::unlinkat(net, name.c_str(), 0) != 0) Fail(name);
  }
  Flush(net, netmail);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "inplace" && argc == 3) {
    InPlace(argv[2]);
  } else if (mode == "writeto" && argc == 4) {
    WriteTo(argv[2], argv[3]);
  } else if (mode == "floor-inplace" && argc == 3) {
    FloorInPlace(argv[2]);
  } else if (mode == "floor-writeto" && argc == 4) {
    FloorWriteTo(argv[2], argv[3]);
  } else {
    std::fprintf(stderr,
                 "usage: zephanor_durable_baseline inplace NETMAIL-DIR\n"
                 "       zephanor_durable_baseline writeto NETMAIL-DIR OUT-DIR\n"
                 "       zephanor_durable_baseline floor-inplace NETMAIL-DIR\n"
                 "       zephanor_durable_baseline floor-writeto NETMAIL-DIR OUT-DIR\n");
    return 2;
  }
  return 0;
}
