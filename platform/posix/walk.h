// The walk of a path one component at a time, as the kernel resolves it,
// with a say over every symbolic link met; and the names of the process's
// own descriptors, however they are spelled.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace checker::platform::posix {

/// A descriptor closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  [[nodiscard]] int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

/// True when two statuses are of one file (device and inode).
[[nodiscard]] bool SameFile(const struct stat& a, const struct stat& b);

/// True for a file that stores what is written (a regular file or a block
/// device); a terminal, /dev/null or a pipe stores nothing a write could destroy.
[[nodiscard]] bool Stores(const struct stat& st);

/// Which symbolic links a walk of a path follows.
enum class Follow : std::uint8_t {
  Any,      // every link, as the kernel does
  Trusted,  // only a link of the checker's user or root: the output's path
  NotProc,  // no link in /proc: a name to remove is acted on as given
};

/// Where a walk of a path ended: the directory that holds its last entry, and
/// the entry's name, which is no symbolic link the walk could follow.
struct Walked {
  Fd directory;
  std::string name;
  bool exists = false;  // the entry is there; `entry` is its own status
  struct stat entry = {};
  bool linked = false;      // a link was followed on the way
  bool lastLinked = false;  // a link was followed in place of the last entry
  bool trusted = true;      // every link on the way was the user's or root's
  bool kernelLink = false;  // the entry is a link of /proc, which the kernel follows
  int ownDescriptor = -1;   // the process's own descriptor that the path names
};

/// How a walk ended; Failed leaves errno set.
enum class WalkEnd : std::uint8_t { Done, Refused, Failed };

/// Walks `path` one component at a time, as the kernel resolves it, but with
/// a say over every symbolic link met (the last entry's too when `followLast`).
WalkEnd Walk(const char* path, Follow follow, bool followLast, Walked& out);

/// The descriptor `path` names among the process's own, however it is
/// spelled (/dev/stdout, /dev/fd/N, /proc/self/fd/N, "..", links), or -1.
[[nodiscard]] int OwnDescriptor(const char* path);

/// Whether `entry` is the entry that one of `judged` names, or that its links lead to.
[[nodiscard]] bool IsJudgedEntry(const Walked& entry, std::span<const char* const> judged);

}  // namespace checker::platform::posix
