// Writes that end in time, on descriptors of the checker's own and on those
// it shares with its caller.
#include "platform/posix/streams.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/platform.h"

namespace checker::platform::posix {

SignalsHeld::SignalsHeld() {
  sigset_t all;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &caller_);
}

SignalsHeld::~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &caller_, nullptr); }

Deadline::Deadline(int milliseconds) {
  ::clock_gettime(CLOCK_MONOTONIC, &end_);
  end_.tv_sec += milliseconds / 1000;
  end_.tv_nsec += (milliseconds % 1000) * 1'000'000L;
  if (end_.tv_nsec >= 1'000'000'000L) {
    end_.tv_nsec -= 1'000'000'000L;
    ++end_.tv_sec;
  }
}

bool Deadline::Passed() const { return MillisecondsLeft() == 0; }

bool Deadline::WaitToWrite(int fd) const {
  WaitBegins();
  struct pollfd ready = {fd, POLLOUT, 0};
  const int polled = ::poll(&ready, 1, MillisecondsLeft());
  return (polled > 0 || (polled < 0 && errno == EINTR)) && !Passed();
}

int Deadline::MillisecondsLeft() const {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const long long left =
      (end_.tv_sec - now.tv_sec) * 1000LL + (end_.tv_nsec - now.tv_nsec) / 1000000;
  const int run = RunWaitLeft();
  return left <= 0 ? 0 : left < run ? static_cast<int>(left) : run;
}

namespace {

// When the run's bound for waits ends, in the monotonic clock's
// milliseconds; 0 before the first wait.
long long runWaitEnd = 0;

long long NowMilliseconds() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

}  // namespace

void WaitBegins() {
  if (runWaitEnd == 0) runWaitEnd = NowMilliseconds() + 1000LL * kWaitSeconds;
}

int RunWaitLeft() {
  if (runWaitEnd == 0) return 1000 * kWaitSeconds;
  const long long left = runWaitEnd - NowMilliseconds();
  return left > 0 ? static_cast<int>(left) : 0;
}

namespace {

// A blocking write to a descriptor shared with the caller (a pipe, a socket
// or a terminal), whose O_NONBLOCK is the caller's too and stays as it is.
struct SharedWrite {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;  // under `lock`
  bool ok = false;
  int fd;
  std::string bytes;
};

// Descriptors whose write once outlived its deadline: they take nothing more.
// The open files (device and inode) whose write once outlived its deadline:
// they take nothing more, under whatever descriptor they come again.
struct Identity {
  dev_t device;
  ino_t inode;
};
Identity stuck[8];
std::size_t stuckCount = 0;

bool Stuck(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  for (std::size_t i = 0; i < stuckCount; ++i)
    if (stuck[i].device == st.st_dev && stuck[i].inode == st.st_ino) return true;
  return false;
}

void MarkStuck(int fd) {
  struct stat st;
  if (stuckCount < 8 && ::fstat(fd, &st) == 0) stuck[stuckCount++] = {st.st_dev, st.st_ino};
}

// Writes what a descriptor shared with the caller takes without waiting:
// while it has room, a pipe a piece it takes whole (PIPE_BUF), a socket what
// it takes (MSG_DONTWAIT), a terminal a short piece. Returns the bytes
// written, or -1 on an error.
std::ptrdiff_t WriteWhileReady(int fd, const struct stat& st, const char* bytes,
                               std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    struct pollfd ready = {fd, POLLOUT, 0};
    const int polled = ::poll(&ready, 1, 0);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) break;
    const std::size_t left = length - done;
    const std::size_t piece = S_ISFIFO(st.st_mode) ? (left < PIPE_BUF ? left : PIPE_BUF)
                              : ::isatty(fd) == 1  ? (left < 64 ? left : 64)
                                                   : left;
    const ssize_t n = S_ISSOCK(st.st_mode)
                          ? ::send(fd, bytes + done, piece, MSG_DONTWAIT | MSG_NOSIGNAL)
                          : ::write(fd, bytes + done, piece);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return -1;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::ptrdiff_t>(done);
}

// Writes to a descriptor shared with the caller, which may block for ever:
// what it takes at once is written here, and the rest by a thread of its own,
// which the run leaves behind once the deadline has passed (the process's
}  // namespace

bool WriteAll(int fd, const char* bytes, std::size_t length, const Deadline* deadline) {
  if (deadline && Stuck(fd)) return false;
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0 && errno == EINTR && !(deadline && deadline->Passed())) continue;
    if (n < 0 && errno == EAGAIN && deadline) {
      if (deadline->WaitToWrite(fd)) continue;
      MarkStuck(fd);
    }
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteShared(int fd, const char* bytes, std::size_t length, const Deadline& deadline) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return WriteAll(fd, bytes, length);
  if (Stuck(fd)) return false;
  const std::ptrdiff_t written = WriteWhileReady(fd, st, bytes, length);
  if (written < 0) return false;
  if (static_cast<std::size_t>(written) == length) return true;
  auto job = std::make_shared<SharedWrite>();
  job->fd = fd;
  job->bytes.assign(bytes + written, length - static_cast<std::size_t>(written));
  try {
    std::thread([job] {
      const bool ok = WriteAll(job->fd, job->bytes.data(), job->bytes.size());
      const std::lock_guard<std::mutex> held(job->lock);
      job->ok = ok;
      job->finished = true;
      job->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return false;  // no thread to be had: the rest is not waited for
  }
  WaitBegins();
  std::unique_lock<std::mutex> held(job->lock);
  const auto end =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline.MillisecondsLeft());
  if (!job->done.wait_until(held, end, [&] { return job->finished; })) {
    MarkStuck(fd);
    return false;
  }
  return job->ok;
}

}  // namespace checker::platform::posix
