/* A preloaded library that makes one chosen file-system call of zephanor fail.
 *
 *   ZEPHANOR_FAULT_OP     open | write | rename | link | unlink | fsync
 *   ZEPHANOR_FAULT_PATH   only calls on a path containing this text count
 *                         (write and fsync: the path of the descriptor;
 *                         rename and link: either path)
 *   ZEPHANOR_FAULT_NTH    the counted call that fails (1 = the first)
 *   ZEPHANOR_FAULT_ERRNO  the error it fails with (a number or EIO, ENOSPC, ...)
 *   ZEPHANOR_FAULT_KILL   when set, the process is killed with SIGKILL at
 *                         that call instead, before the call is made
 *
 * "open" covers open, openat and mkostemps, which creates the temporary file
 * of a message (glibc opens that file internally, out of a preload's reach).
 * When the fault fires, a line naming it goes to ZEPHANOR_FAULT_LOG (if set),
 * so a test can tell that it fired. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int counted;

static const struct {
  const char* name;
  int value;
} kErrnos[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EROFS", EROFS},
               {"EMFILE", EMFILE}, {"EFBIG", EFBIG},   {"ENOENT", ENOENT}, {"EPERM", EPERM}};

static int ChosenErrno(void) {
  const char* text = getenv("ZEPHANOR_FAULT_ERRNO");
  if (text == NULL || *text == '\0') return EIO;
  for (size_t i = 0; i < sizeof kErrnos / sizeof kErrnos[0]; ++i) {
    if (strcmp(text, kErrnos[i].name) == 0) return kErrnos[i].value;
  }
  return atoi(text);
}

static int Matches(const char* path) {
  const char* want = getenv("ZEPHANOR_FAULT_PATH");
  return want == NULL || *want == '\0' || (path != NULL && strstr(path, want) != NULL);
}

static void Record(const char* op, const char* path) {
  const char* logPath = getenv("ZEPHANOR_FAULT_LOG");
  if (logPath == NULL || *logPath == '\0') return;
  FILE* log = fopen(logPath, "a");
  if (log == NULL) return;
  fprintf(log, "%s %s\n", op, path ? path : "");
  fclose(log);
}

/* True when this call of op on these paths is the one that fails. */
static int ShouldFail(const char* op, const char* path, const char* otherPath) {
  const char* want = getenv("ZEPHANOR_FAULT_OP");
  if (want == NULL || strcmp(want, op) != 0) return 0;
  if (!Matches(path) && !Matches(otherPath)) return 0;
  const char* nth = getenv("ZEPHANOR_FAULT_NTH");
  const int target = (nth != NULL && *nth != '\0') ? atoi(nth) : 1;
  if (++counted != target) return 0;
  Record(op, path);
  const char* kill = getenv("ZEPHANOR_FAULT_KILL");
  if (kill != NULL && *kill != '\0') raise(SIGKILL);
  errno = ChosenErrno();
  return 1;
}

/* The path a descriptor was opened on, or "" when it cannot be told. */
static const char* FdPath(int fd, char* buf, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, buf, size - 1);
  buf[n > 0 ? (size_t)n : 0] = '\0';
  return buf;
}

static void* Next(const char* name) { return dlsym(RTLD_NEXT, name); }

static mode_t ModeArg(int flags, va_list ap) {
  return ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) ? (mode_t)va_arg(ap, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  if (ShouldFail("open", path, NULL)) return -1;
  int (*real)(const char*, int, ...) = Next("open");
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  if (ShouldFail("open", path, NULL)) return -1;
  int (*real)(const char*, int, ...) = Next("open64");
  return real(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  if (ShouldFail("open", path, NULL)) return -1;
  int (*real)(int, const char*, int, ...) = Next("openat");
  return real(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  if (ShouldFail("open", path, NULL)) return -1;
  int (*real)(int, const char*, int, ...) = Next("openat64");
  return real(dirfd, path, flags, mode);
}

int mkostemps(char* templ, int suffixlen, int flags) {
  if (ShouldFail("open", templ, NULL)) return -1;
  int (*real)(char*, int, int) = Next("mkostemps");
  return real(templ, suffixlen, flags);
}

ssize_t write(int fd, const void* buf, size_t count) {
  const char* want = getenv("ZEPHANOR_FAULT_OP");
  if (want != NULL && strcmp(want, "write") == 0) {
    char path[4096];
    if (ShouldFail("write", FdPath(fd, path, sizeof path), NULL)) return -1;
  }
  ssize_t (*real)(int, const void*, size_t) = Next("write");
  return real(fd, buf, count);
}

int fsync(int fd) {
  const char* want = getenv("ZEPHANOR_FAULT_OP");
  if (want != NULL && strcmp(want, "fsync") == 0) {
    char path[4096];
    if (ShouldFail("fsync", FdPath(fd, path, sizeof path), NULL)) return -1;
  }
  int (*real)(int) = Next("fsync");
  return real(fd);
}

int rename(const char* from, const char* to) {
  if (ShouldFail("rename", from, to)) return -1;
  int (*real)(const char*, const char*) = Next("rename");
  return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  if (ShouldFail("rename", from, to)) return -1;
  int (*real)(int, const char*, int, const char*) = Next("renameat");
  return real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
  if (ShouldFail("rename", from, to)) return -1;
  int (*real)(int, const char*, int, const char*, unsigned int) = Next("renameat2");
  return real(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) {
  if (ShouldFail("link", from, to)) return -1;
  int (*real)(const char*, const char*) = Next("link");
  return real(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  if (ShouldFail("link", from, to)) return -1;
  int (*real)(int, const char*, int, const char*, int) = Next("linkat");
  return real(fromDir, from, toDir, to, flags);
}

int unlink(const char* path) {
  if (ShouldFail("unlink", path, NULL)) return -1;
  int (*real)(const char*) = Next("unlink");
  return real(path);
}

int unlinkat(int dirfd, const char* path, int flags) {
  if (ShouldFail("unlink", path, NULL)) return -1;
  int (*real)(int, const char*, int) = Next("unlinkat");
  return real(dirfd, path, flags);
}
