// Files on Linux and other POSIX systems: the standard streams as the process
// found them, and raw read(2) on descriptors opened by the whole name or by a
// walk that follows only trusted links.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>

#include "platform/platform.h"
#include "platform/posix/streams.h"
#include "platform/posix/walk.h"

namespace checker::platform {

namespace {

using posix::Follow;
using posix::SameFile;
using posix::Stores;
using posix::Walk;
using posix::Walked;
using posix::WalkEnd;

// A write fails with an error and never ends the process: a result file past
// the file-size limit (SIGXFSZ) or a pipe whose reader left (SIGPIPE) is a
// failure to report, and a console verdict keeps its exit status. Set before
// main, for every program built on this layer.
[[maybe_unused]] const bool kWriteSignalsIgnored = [] {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  return true;
}();

// The standard streams that were closed as the process started.
bool closedAtStart[3] = {false, false, false};

// Standard error is the console. Where a standard stream is closed, it is
// held on /dev/null, so that no file the checker opens lands on it and takes
// a line meant for the console.
[[maybe_unused]] const bool kStandardStreamsHeld = [] {
  for (int fd = 0; fd <= 2; ++fd) {
    // The lowest free descriptor is `fd`, as those below it are open by now.
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      closedAtStart[fd] = true;
      ::open("/dev/null", O_RDWR | O_NOCTTY);
    }
  }
  return true;
}();

int OpenToRead(const char* path, int nofollow) {
  int fd;
  do fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | nofollow);
  while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

OpenOutcome OpenForReading(const char* path, LinkRule links, File& file) {
  // Without O_NONBLOCK, a named pipe that no one writes (which a contestant's
  // program can leave in place of its output) blocks the open for ever; opened
  // so, it reads as empty. It stays so (the open file is the checker's own),
  // and Read waits for bytes no longer than allowed.
  int fd;
  if (links == LinkRule::Trusted) {
    // A link the contestant's program made may lead to any file the judge
    // can read; only the judge's own links and the system's are followed,
    // wherever on the path they stand.
    Walked at;
    const WalkEnd walked = Walk(path, Follow::Trusted, true, at);
    if (walked == WalkEnd::Refused) return OpenOutcome::Absent;
    if (walked == WalkEnd::Failed)
      return errno == ENOENT || errno == ENOTDIR ? OpenOutcome::Absent : OpenOutcome::Failed;
    if (at.linked) {
      do
        fd = ::openat(
            at.directory.get(), at.name.c_str(),
            O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (at.kernelLink ? 0 : O_NOFOLLOW));
      while (fd < 0 && errno == EINTR);
    } else {
      // A path without links opens by its whole name, and must still be the entry walked to.
      fd = OpenToRead(path, O_NOFOLLOW);
      struct stat st;
      if (fd >= 0 && ::fstat(fd, &st) != 0) {
        ::close(fd);
        return OpenOutcome::Failed;
      }
      if (fd >= 0 && (!at.exists || !SameFile(st, at.entry))) {
        ::close(fd);
        return OpenOutcome::Absent;
      }
    }
  } else {
    fd = OpenToRead(path, 0);
  }
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? OpenOutcome::Absent : OpenOutcome::Failed;
  struct stat st;
  // A directory opens for reading on POSIX, but it is no text file to read.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return OpenOutcome::Absent;
  }
  file.handle = fd;
  return OpenOutcome::Opened;
}

bool SameStoredFile(File a, File b) {
  struct stat sa, sb;
  return a.handle >= 0 && b.handle >= 0 && ::fstat(static_cast<int>(a.handle), &sa) == 0 &&
         ::fstat(static_cast<int>(b.handle), &sb) == 0 && Stores(sa) && SameFile(sa, sb);
}

bool SizeOf(File file, std::int64_t& size) {
  struct stat st;
  if (::fstat(static_cast<int>(file.handle), &st) != 0) return false;
  size = st.st_size;
  return true;
}

std::ptrdiff_t Read(File file, unsigned char* buffer, std::size_t capacity) {
  const int fd = static_cast<int>(file.handle);
  // Opened without blocking: a pipe whose writer stays silent gives nothing,
  // and after kWaitSeconds without a byte its read fails. A stored file, or
  // a pipe that no writer holds, answers at once, and asks no clock.
  std::optional<posix::Deadline> deadline;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, capacity);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return -1;
    if (!deadline) deadline.emplace(1000 * kWaitSeconds);
    struct pollfd ready = {fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, deadline->MillisecondsLeft());
    if (polled == 0 || (polled < 0 && errno != EINTR)) return -1;
  }
}

std::ptrdiff_t ReadAt(File file, std::int64_t offset, unsigned char* buffer, std::size_t capacity) {
  ssize_t n;
  do n = ::pread(static_cast<int>(file.handle), buffer, capacity, static_cast<off_t>(offset));
  while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : n;
}

void Close(File& file) {
  if (file.handle >= 0) ::close(static_cast<int>(file.handle));
  file.handle = -1;
}

bool NamesAFile(const char* path) {
  struct stat st;
  return ::lstat(path, &st) == 0;
}

bool StandardStreamWasClosed(int stream) {
  return stream >= 0 && stream <= 2 && closedAtStart[stream];
}

}  // namespace checker::platform
