/* Makes one kind of system call fail on one file, to test how the checker
 * meets storage faults. Loaded with LD_PRELOAD and set by the environment:
 *   FAULT_PATH   the path exactly as the checker opens it
 *   FAULT_CALL   read, fstat, write or close
 *   FAULT_AFTER  calls of that kind on the file that succeed first (default 0);
 *                every later one fails
 *   FAULT_TIMES  how many calls fail after those (default: all of them)
 *   FAULT_ERRNO  the error number to fail with (default EIO)
 *   FAULT_CHUNK  with FAULT_CALL=read: no failure, but every read of the file
 *                returns at most this many bytes, as a pipe or network file may */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static int tracked_fd = -1;
static long calls_seen;

static int wants(const char* call) {
  const char* which = getenv("FAULT_CALL");
  return which && strcmp(which, call) == 0;
}

static int should_fail(int fd, const char* call) {
  if (fd < 0 || fd != tracked_fd || !wants(call)) return 0;
  const char* after = getenv("FAULT_AFTER");
  const char* times = getenv("FAULT_TIMES");
  long first = after ? atol(after) : 0, seen = calls_seen++;
  if (seen < first || (times && seen >= first + atol(times))) return 0;
  const char* code = getenv("FAULT_ERRNO");
  errno = code ? atoi(code) : EIO;
  return 1;
}

static void track(const char* path, int fd) {
  const char* target = getenv("FAULT_PATH");
  if (fd >= 0 && target && strcmp(path, target) == 0) {
    tracked_fd = fd;
    calls_seen = 0;
  }
}

/* The next definition of a symbol, as a function pointer of the caller's type. */
static void next(const char* name, void* fn) {
  void* symbol = dlsym(RTLD_NEXT, name);
  memcpy(fn, &symbol, sizeof symbol);
}

typedef int (*open_fn)(const char*, int, ...);
typedef ssize_t (*read_fn)(int, void*, size_t);
typedef ssize_t (*write_fn)(int, const void*, size_t);
typedef int (*fstat_fn)(int, struct stat*);
typedef int (*fstat64_fn)(int, struct stat64*);
typedef int (*close_fn)(int);

static mode_t mode_of(int flags, va_list ap) { return (flags & O_CREAT) ? va_arg(ap, mode_t) : 0; }

int open(const char* path, int flags, ...) {
  static open_fn real;
  if (!real) next("open", &real);
  va_list ap;
  va_start(ap, flags);
  mode_t mode = mode_of(flags, ap);
  va_end(ap);
  int fd = real(path, flags, mode);
  track(path, fd);
  return fd;
}

int open64(const char* path, int flags, ...) {
  static open_fn real;
  if (!real) next("open64", &real);
  va_list ap;
  va_start(ap, flags);
  mode_t mode = mode_of(flags, ap);
  va_end(ap);
  int fd = real(path, flags, mode);
  track(path, fd);
  return fd;
}

ssize_t read(int fd, void* buffer, size_t count) {
  static read_fn real;
  if (!real) next("read", &real);
  const char* chunk = getenv("FAULT_CHUNK");
  if (chunk && fd >= 0 && fd == tracked_fd && wants("read")) {
    size_t most = (size_t)atol(chunk);
    return real(fd, buffer, count < most ? count : most);
  }
  if (should_fail(fd, "read")) return -1;
  return real(fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  static write_fn real;
  if (!real) next("write", &real);
  if (should_fail(fd, "write")) return -1;
  return real(fd, buffer, count);
}

int fstat(int fd, struct stat* st) {
  static fstat_fn real;
  if (!real) next("fstat", &real);
  if (should_fail(fd, "fstat")) return -1;
  return real(fd, st);
}

int fstat64(int fd, struct stat64* st) {
  static fstat64_fn real;
  if (!real) next("fstat64", &real);
  if (should_fail(fd, "fstat")) return -1;
  return real(fd, st);
}

int close(int fd) {
  static close_fn real;
  if (!real) next("close", &real);
  int failing = should_fail(fd, "close");
  int saved = errno;
  if (fd == tracked_fd) tracked_fd = -1;
  int result = real(fd);
  if (failing) {
    errno = saved;
    return -1;
  }
  return result;
}
