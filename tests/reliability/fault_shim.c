/* A preloaded library that makes one chosen file-system call of zephanor fail.
 *
 *   ZEPHANOR_FAULT_OP     open | stat | write | rename | link | unlink |
 *                         fsync | fdatasync | syncfs | readdir
 *   ZEPHANOR_FAULT_PATH   only calls on a path containing this text count
 *                         (write and the syncs: the path of the descriptor;
 *                         rename and link: either path)
 *   ZEPHANOR_FAULT_NTH    the counted call that fails (1 = the first)
 *   ZEPHANOR_FAULT_ERRNO  the error it fails with (a number or EIO, ENOSPC, ...)
 *   ZEPHANOR_FAULT_KILL   when set, the process is killed with SIGKILL at
 *                         that call instead, before the call is made
 *   ZEPHANOR_FAULT_NO_RENAMEAT2
 *                         when set, every renameat2 with flags fails with
 *                         EINVAL, as on a file system without it
 *
 * "open" covers open, openat and mkostemps (glibc opens that file internally,
 * out of a preload's reach); "stat" is a look-up of a file's status by name:
 * fstatat, or an openat with O_PATH, which opens no file. "rename" covers rename, renameat and renameat2,
 * "link" link and linkat, "unlink" unlink and unlinkat, "readdir" readdir
 * and readdir64 (the path of the directory listed; the listing ends there
 * with the error). A name relative to a
 * directory descriptor is matched as that directory's path joined with the
 * name, so "netmail/" or ".zephanor-" select the same calls whatever the
 * program opens them through. When the fault fires, a line naming it goes to
 * ZEPHANOR_FAULT_LOG (if set), so a test can tell that it fired. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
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

/* True when op is the operation to fail: only then are paths worked out. */
static int Wanted(const char* op) {
  const char* want = getenv("ZEPHANOR_FAULT_OP");
  return want != NULL && strcmp(want, op) == 0;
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
  if (!Wanted(op)) return 0;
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

/* The path a name relative to a directory descriptor stands for. */
static const char* AtPath(int dirFd, const char* name, char* buf, size_t size) {
  if (name == NULL) return "";
  if (name[0] == '/') return name;
  if (dirFd == AT_FDCWD) {
    if (getcwd(buf, size) == NULL) buf[0] = '\0';
  } else {
    FdPath(dirFd, buf, size);
  }
  const size_t used = strlen(buf);
  snprintf(buf + used, size - used, "/%s", name);
  return buf;
}

static void* Next(const char* name) { return dlsym(RTLD_NEXT, name); }

static mode_t ModeArg(int flags, va_list ap) {
  return ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) ? (mode_t)va_arg(ap, int) : 0;
}

/* A failure chosen for opening name relative to dirFd. */
static int OpenFails(int dirFd, const char* name, int flags) {
  const char* op = (flags & O_PATH) ? "stat" : "open";
  if (!Wanted(op)) return 0;
  char path[PATH_MAX];
  return ShouldFail(op, AtPath(dirFd, name, path, sizeof path), NULL);
}

/* A failure chosen for a call with two names (rename, link). */
static int TwoNamesFail(const char* op, int fromDir, const char* from, int toDir, const char* to) {
  if (!Wanted(op)) return 0;
  char fromPath[PATH_MAX];
  char toPath[PATH_MAX];
  return ShouldFail(op, AtPath(fromDir, from, fromPath, sizeof fromPath),
                    AtPath(toDir, to, toPath, sizeof toPath));
}

/* A failure chosen for a call on a descriptor (write, the syncs). */
static int FdFails(const char* op, int fd) {
  if (!Wanted(op)) return 0;
  char path[PATH_MAX];
  return ShouldFail(op, FdPath(fd, path, sizeof path), NULL);
}

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  if (OpenFails(AT_FDCWD, path, flags)) return -1;
  int (*real)(const char*, int, ...) = Next("open");
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  if (OpenFails(AT_FDCWD, path, flags)) return -1;
  int (*real)(const char*, int, ...) = Next("open64");
  return real(path, flags, mode);
}

int openat(int dirFd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  if (OpenFails(dirFd, path, flags)) return -1;
  int (*real)(int, const char*, int, ...) = Next("openat");
  return real(dirFd, path, flags, mode);
}

int openat64(int dirFd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  if (OpenFails(dirFd, path, flags)) return -1;
  int (*real)(int, const char*, int, ...) = Next("openat64");
  return real(dirFd, path, flags, mode);
}

int mkostemps(char* templ, int suffixlen, int flags) {
  if (OpenFails(AT_FDCWD, templ, flags)) return -1;
  int (*real)(char*, int, int) = Next("mkostemps");
  return real(templ, suffixlen, flags);
}

/* A status by name; one of an open descriptor (AT_EMPTY_PATH) is not. */
static int StatFails(int dirFd, const char* name, int flags) {
  if (!Wanted("stat") || ((flags & AT_EMPTY_PATH) && name != NULL && name[0] == '\0')) return 0;
  char path[PATH_MAX];
  return ShouldFail("stat", AtPath(dirFd, name, path, sizeof path), NULL);
}

int fstatat(int dirFd, const char* name, struct stat* st, int flags) {
  if (StatFails(dirFd, name, flags)) return -1;
  int (*real)(int, const char*, struct stat*, int) = Next("fstatat");
  return real(dirFd, name, st, flags);
}

int fstatat64(int dirFd, const char* name, struct stat64* st, int flags) {
  if (StatFails(dirFd, name, flags)) return -1;
  int (*real)(int, const char*, struct stat64*, int) = Next("fstatat64");
  return real(dirFd, name, st, flags);
}

ssize_t write(int fd, const void* buf, size_t count) {
  if (FdFails("write", fd)) return -1;
  ssize_t (*real)(int, const void*, size_t) = Next("write");
  return real(fd, buf, count);
}

int fsync(int fd) {
  if (FdFails("fsync", fd)) return -1;
  int (*real)(int) = Next("fsync");
  return real(fd);
}

int fdatasync(int fd) {
  if (FdFails("fdatasync", fd)) return -1;
  int (*real)(int) = Next("fdatasync");
  return real(fd);
}

int syncfs(int fd) {
  if (FdFails("syncfs", fd)) return -1;
  int (*real)(int) = Next("syncfs");
  return real(fd);
}

int rename(const char* from, const char* to) {
  if (TwoNamesFail("rename", AT_FDCWD, from, AT_FDCWD, to)) return -1;
  int (*real)(const char*, const char*) = Next("rename");
  return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  if (TwoNamesFail("rename", fromDir, from, toDir, to)) return -1;
  int (*real)(int, const char*, int, const char*) = Next("renameat");
  return real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
  const char* unsupported = getenv("ZEPHANOR_FAULT_NO_RENAMEAT2");
  if (flags != 0 && unsupported != NULL && *unsupported != '\0') {
    errno = EINVAL;
    return -1;
  }
  if (TwoNamesFail("rename", fromDir, from, toDir, to)) return -1;
  int (*real)(int, const char*, int, const char*, unsigned int) = Next("renameat2");
  return real(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) {
  if (TwoNamesFail("link", AT_FDCWD, from, AT_FDCWD, to)) return -1;
  int (*real)(const char*, const char*) = Next("link");
  return real(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  if (TwoNamesFail("link", fromDir, from, toDir, to)) return -1;
  int (*real)(int, const char*, int, const char*, int) = Next("linkat");
  return real(fromDir, from, toDir, to, flags);
}

int unlink(const char* path) {
  if (Wanted("unlink")) {
    char full[PATH_MAX];
    if (ShouldFail("unlink", AtPath(AT_FDCWD, path, full, sizeof full), NULL)) return -1;
  }
  int (*real)(const char*) = Next("unlink");
  return real(path);
}

int unlinkat(int dirFd, const char* path, int flags) {
  if (Wanted("unlink")) {
    char full[PATH_MAX];
    if (ShouldFail("unlink", AtPath(dirFd, path, full, sizeof full), NULL)) return -1;
  }
  int (*real)(int, const char*, int) = Next("unlinkat");
  return real(dirFd, path, flags);
}

struct dirent* readdir(DIR* dir) {
  if (FdFails("readdir", dirfd(dir))) return NULL;
  struct dirent* (*real)(DIR*) = Next("readdir");
  return real(dir);
}

struct dirent64* readdir64(DIR* dir) {
  if (FdFails("readdir", dirfd(dir))) return NULL;
  struct dirent64* (*real)(DIR*) = Next("readdir64");
  return real(dir);
}
