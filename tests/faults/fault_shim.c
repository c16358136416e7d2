// A fault-injection shim, loaded with LD_PRELOAD: it counts the calls of a few
// C library functions and makes one chosen call fail.
//
// Environment:
//   FAULT_CALL   the family to count and to fault: open (open, open64, openat,
//                openat64), read, write, fstat (fstat, fstat64), fflush, fclose,
//                fsync, rename (rename, renameat)
//   FAULT_AT     the 1-based index of the call to fault; unset or 0: count only
//   FAULT_COUNT  how many calls in a row to fault from FAULT_AT on (default 1)
//   FAULT_MODE   what the faulted call does: EIO, EINTR, EAGAIN, ENOSPC (fails
//                with that errno, the call not made); short (read and write: the
//                call is made for half the bytes); SIGTERM, SIGINT, SIGHUP,
//                SIGPIPE (the signal is raised, then the call is made)
//   FAULT_LOG    a file that gets a line "fault CALL N TARGET" when the call is
//                faulted (TARGET: the path, or the file the descriptor is open
//                on), and "count CALL N" with the number of calls at exit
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

static const char* family;
static long faultAt;
static long faultCount = 1;
static const char* mode;
static const char* logPath;
static long calls;
static int ready;

static ssize_t (*realWrite)(int, const void*, size_t);
static int (*realOpen)(const char*, int, ...);

static void setUp(void) {
  if (ready) return;
  ready = 1;
  realWrite = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  realOpen = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
  family = getenv("FAULT_CALL");
  const char* at = getenv("FAULT_AT");
  faultAt = at ? atol(at) : 0;
  const char* count = getenv("FAULT_COUNT");
  if (count && atol(count) > 1) faultCount = atol(count);
  mode = getenv("FAULT_MODE");
  logPath = getenv("FAULT_LOG");
}

static void logLine(const char* text) {
  if (!logPath || !realOpen || !realWrite) return;
  int saved = errno;
  int fd = realOpen(logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd >= 0) {
    realWrite(fd, text, strlen(text));
    close(fd);
  }
  errno = saved;
}

__attribute__((destructor)) static void reportCount(void) {
  if (!family) return;
  char line[128];
  snprintf(line, sizeof line, "count %s %ld\n", family, calls);
  logLine(line);
}

static void describeFd(int fd, char* out, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, out, size - 1);
  if (n < 0) n = 0;
  out[n] = '\0';
}

enum Action { pass, failCall, shortCall };

// Counts a call of the family; decides what it does. target names its file.
static enum Action decide(const char* name, const char* path, int fd) {
  setUp();
  if (!family || strcmp(family, name) != 0) return pass;
  ++calls;
  if (faultAt <= 0 || calls < faultAt || calls >= faultAt + faultCount || !mode) return pass;
  char target[4096];
  if (path) {
    snprintf(target, sizeof target, "%s", path);
  } else {
    describeFd(fd, target, sizeof target);
  }
  char line[4300];
  snprintf(line, sizeof line, "fault %s %ld %s\n", name, calls, target);
  logLine(line);
  if (strcmp(mode, "short") == 0) return shortCall;
  static const struct {
    const char* name;
    int value;
  } signals[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}, {"SIGPIPE", SIGPIPE}};
  for (size_t i = 0; i < sizeof signals / sizeof signals[0]; ++i) {
    if (strcmp(mode, signals[i].name) == 0) {
      raise(signals[i].value);
      return pass;
    }
  }
  if (strcmp(mode, "EIO") == 0)
    errno = EIO;
  else if (strcmp(mode, "EINTR") == 0)
    errno = EINTR;
  else if (strcmp(mode, "EAGAIN") == 0)
    errno = EAGAIN;
  else if (strcmp(mode, "ENOSPC") == 0)
    errno = ENOSPC;
  else
    return pass;
  return failCall;
}

#define REAL(type, name, args) \
  static type(*real) args;     \
  if (!real) real = (type(*) args)dlsym(RTLD_NEXT, name)

static int modeOf(int flags, va_list ap) { return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(ap, int) : 0; }

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  int m = modeOf(flags, ap);
  va_end(ap);
  REAL(int, "open", (const char*, int, ...));
  if (decide("open", path, -1) == failCall) return -1;
  return real(path, flags, m);
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  int m = modeOf(flags, ap);
  va_end(ap);
  REAL(int, "open64", (const char*, int, ...));
  if (decide("open", path, -1) == failCall) return -1;
  return real(path, flags, m);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  int m = modeOf(flags, ap);
  va_end(ap);
  REAL(int, "openat", (int, const char*, int, ...));
  if (decide("open", path, -1) == failCall) return -1;
  return real(dir, path, flags, m);
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  int m = modeOf(flags, ap);
  va_end(ap);
  REAL(int, "openat64", (int, const char*, int, ...));
  if (decide("open", path, -1) == failCall) return -1;
  return real(dir, path, flags, m);
}

ssize_t read(int fd, void* buffer, size_t count) {
  REAL(ssize_t, "read", (int, void*, size_t));
  switch (decide("read", NULL, fd)) {
    case failCall:
      return -1;
    case shortCall:
      return real(fd, buffer, count > 1 ? count / 2 : count);
    default:
      return real(fd, buffer, count);
  }
}

ssize_t write(int fd, const void* buffer, size_t count) {
  REAL(ssize_t, "write", (int, const void*, size_t));
  switch (decide("write", NULL, fd)) {
    case failCall:
      return -1;
    case shortCall:
      return real(fd, buffer, count > 1 ? count / 2 : count);
    default:
      return real(fd, buffer, count);
  }
}

int fstat(int fd, struct stat* status) {
  REAL(int, "fstat", (int, struct stat*));
  if (decide("fstat", NULL, fd) == failCall) return -1;
  return real(fd, status);
}

int fstat64(int fd, struct stat64* status) {
  REAL(int, "fstat64", (int, struct stat64*));
  if (decide("fstat", NULL, fd) == failCall) return -1;
  return real(fd, status);
}

int fflush(FILE* stream) {
  REAL(int, "fflush", (FILE*));
  if (decide("fflush", NULL, stream ? fileno(stream) : -1) == failCall) return EOF;
  return real(stream);
}

int fclose(FILE* stream) {
  REAL(int, "fclose", (FILE*));
  if (decide("fclose", NULL, fileno(stream)) == failCall) {
    int saved = errno;
    real(stream);
    errno = saved;
    return EOF;
  }
  return real(stream);
}

int fsync(int fd) {
  REAL(int, "fsync", (int));
  if (decide("fsync", NULL, fd) == failCall) return -1;
  return real(fd);
}

int rename(const char* from, const char* to) {
  REAL(int, "rename", (const char*, const char*));
  if (decide("rename", to, -1) == failCall) return -1;
  return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  REAL(int, "renameat", (int, const char*, int, const char*));
  if (decide("rename", to, -1) == failCall) return -1;
  return real(fromDir, from, toDir, to);
}
