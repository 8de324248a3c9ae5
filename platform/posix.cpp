// Linux and other POSIX systems: raw read(2) on descriptors, standard error
// as the console, with ANSI colours and UTF-8 on a terminal, and the Linux
// console's tone ioctl.
#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <linux/kd.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include "platform/platform.h"
#include "text/cp866.h"
#include "text/short_string.h"

namespace checker::platform {

namespace {

constexpr int kDefaultForeground = 39;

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

}  // namespace

namespace {

// Catchable signals wait while the result file or the tone is under way, so
// that a judge's time-out never leaves a result half made or a speaker
// sounding; one that came meanwhile acts as the span ends.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &caller_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &caller_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t caller_;
};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A terminal, /dev/null or a pipe stores nothing that a write could destroy.
bool Stores(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISBLK(st.st_mode); }

int OpenToRead(const char* path, int nofollow) {
  int fd;
  do fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | nofollow);
  while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

namespace {

#if !defined(O_PATH)
constexpr int O_PATH = O_RDONLY;  // where there is no such open, a plain one serves
#endif

// A descriptor closed when it goes out of scope.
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

// Whether the directory `dir` lies in /proc, whose links lead to open files
// and other processes' places rather than to names.
bool InProc(int dir) {
#if defined(__linux__)
  struct statfs fs;
  return ::fstatfs(dir, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
#else
  (void)dir;
  return false;
#endif
}

// A number as the kernel writes it: decimal digits without a leading zero; -1 otherwise.
int Number(std::string_view digits) {
  if (digits.empty() || digits.size() > 9 || (digits[0] == '0' && digits.size() > 1)) return -1;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Whether the directory `dir` is the process's own list of descriptors
// (/proc/self/fd or /proc/thread-self/fd, by whatever way it was reached).
bool IsOwnDescriptorList(int dir) {
  struct stat st, own;
  if (::fstat(dir, &st) != 0) return false;
  for (const char* list : {"/proc/self/fd", "/proc/thread-self/fd"})
    if (::stat(list, &own) == 0 && SameFile(st, own)) return true;
  return false;
}

// Which symbolic links a walk of a path follows.
enum class Follow : std::uint8_t {
  Any,      // every link, as the kernel does
  Trusted,  // only a link of the checker's user or root: the output's path
  NotProc,  // no link in /proc: a name to remove is acted on as given
};

// Where a walk of a path ended: the directory that holds its last entry, and
// the entry's name, which is no symbolic link the walk could follow.
struct Walked {
  Fd directory;
  std::string directoryText;  // a name of that directory
  std::string name;
  bool exists = false;  // the entry is there; `entry` is its own status
  struct stat entry = {};
  bool linked = false;      // a link was followed on the way
  bool lastLinked = false;  // a link was followed in place of the last entry
  bool trusted = true;      // every link on the way was the user's or root's
  bool kernelLink = false;  // the entry is a link of /proc, which the kernel follows
  int ownDescriptor = -1;   // the process's own descriptor that the path names
};

enum class WalkEnd : std::uint8_t { Done, Refused, Failed };

// Reads the symbolic link `link` (an O_PATH descriptor of it).
bool ReadLink(int link, std::string& text) {
  static char target[4096];  // off the stack, which may be small
  const ssize_t n = ::readlinkat(link, "", target, sizeof target);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return false;
  text.assign(target, static_cast<std::size_t>(n));
  return true;
}

std::string Joined(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  return directory + (directory.back() == '/' ? "" : "/") + std::string(name);
}

// The name of the directory that `part` leads to from the directory `text`
// names, which is no link ("" is the working directory).
std::string Entered(const std::string& text, const std::string& part) {
  if (part == ".") return text;
  if (part != "..") return Joined(text, part);
  if (text == "/") return text;
  if (text.empty() || text == ".." || text.ends_with("/..")) return Joined(text, "..");
  const std::size_t slash = text.rfind('/');
  return slash == std::string::npos ? "" : text.substr(0, slash == 0 ? 1 : slash);
}

// Walks `path` one component at a time, as the kernel resolves it, but with
// a say over every symbolic link met (the last entry's too when `followLast`).
// Failed leaves errno set.
WalkEnd Walk(const char* path, Follow follow, bool followLast, Walked& out) {
  std::string todo(path);
  if (todo.empty()) {
    errno = ENOENT;
    return WalkEnd::Failed;
  }
  // A name that ends in a slash is a directory's: its last entry is ".".
  if (todo.back() == '/') todo += '.';
  std::string text = todo[0] == '/' ? "/" : "";
  Fd dir(::open(text.empty() ? "." : "/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return WalkEnd::Failed;
  int links = 0;
  for (std::size_t at = 0;;) {
    while (at < todo.size() && todo[at] == '/') ++at;
    std::size_t end = todo.find('/', at);
    if (end == std::string::npos) end = todo.size();
    const std::string part = at == end ? "." : todo.substr(at, end - at);
    at = end;
    const bool last = todo.find_first_not_of('/', at) == std::string::npos;
    if (!last || followLast) {
      // A directory, opened so that an automounted one is mounted first.
      if (!last) {
        Fd next(::openat(dir.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() >= 0) {
          text = Entered(text, part);
          dir = std::move(next);
          continue;
        }
        if (errno != ENOTDIR && errno != ELOOP) return WalkEnd::Failed;
      }
      Fd entry(::openat(dir.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      struct stat st;
      if (entry.get() >= 0 && ::fstat(entry.get(), &st) != 0) return WalkEnd::Failed;
      if (entry.get() >= 0 && S_ISLNK(st.st_mode)) {
        if (++links > 40) {
          errno = ELOOP;
          return WalkEnd::Failed;
        }
        const bool trusted = st.st_uid == ::geteuid() || st.st_uid == 0;
        if (follow == Follow::Trusted && !trusted) return WalkEnd::Refused;
        out.trusted = out.trusted && trusted;
        out.linked = true;
        if (last) out.lastLinked = true;
        if (InProc(dir.get())) {
          if (follow == Follow::NotProc) return WalkEnd::Refused;
          if (last) {
            out.kernelLink = true;
            if (IsOwnDescriptorList(dir.get())) out.ownDescriptor = Number(part);
          } else {
            // The kernel's own links (/proc/self, an open directory's) only it can follow.
            Fd next(::openat(dir.get(), part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (next.get() < 0) return WalkEnd::Failed;
            text = Entered(text, part);
            dir = std::move(next);
            continue;
          }
        } else {
          std::string target;
          if (!ReadLink(entry.get(), target)) return WalkEnd::Failed;
          todo = target + (last ? (target.back() == '/' ? "." : "") : todo.substr(at));
          at = 0;
          if (target[0] == '/') {
            text = "/";
            dir = Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (dir.get() < 0) return WalkEnd::Failed;
          }
          continue;
        }
      }
      if (!last) {
        if (entry.get() >= 0) errno = ENOTDIR;
        return WalkEnd::Failed;
      }
      out.exists = entry.get() >= 0;
      if (out.exists) out.entry = st;
    } else {
      out.exists = ::fstatat(dir.get(), part.c_str(), &out.entry, AT_SYMLINK_NOFOLLOW) == 0;
    }
    out.directory = std::move(dir);
    out.directoryText = text.empty() ? "." : text;
    out.name = part;
    return WalkEnd::Done;
  }
}

}  // namespace

OpenOutcome OpenForReading(const char* path, LinkRule links, File& file) {
  // Without O_NONBLOCK, a named pipe that no one writes (which a contestant's
  // program can leave in place of its output) blocks the open for ever; opened
  // so, it reads as empty. Reads themselves wait as usual.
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
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return OpenOutcome::Failed;
  }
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
  ssize_t n;
  do n = ::read(static_cast<int>(file.handle), buffer, capacity);
  while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : n;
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

namespace {

// Every wait of a write ends by kWaitSeconds, measured by the monotonic
// clock alone: no timer, no signal and no /proc that the caller's environment
// could take away. Signals that end the process are heard meanwhile, as the
// wait holds none.
class Deadline {
 public:
  Deadline() {
    ::clock_gettime(CLOCK_MONOTONIC, &end_);
    end_.tv_sec += kWaitSeconds;
  }

  [[nodiscard]] bool Passed() const { return MillisecondsLeft() == 0; }

  // Waits until `fd` takes a write, or the deadline; true when it may.
  [[nodiscard]] bool WaitToWrite(int fd) const {
    struct pollfd ready = {fd, POLLOUT, 0};
    const int polled = ::poll(&ready, 1, MillisecondsLeft());
    return (polled > 0 || (polled < 0 && errno == EINTR)) && !Passed();
  }

  // Sleeps a hundredth of a second, or what is left; false once it has passed.
  [[nodiscard]] bool Pause() const {
    const int left = MillisecondsLeft();
    if (left == 0) return false;
    struct timespec nap = {0, (left < 10 ? left : 10) * 1'000'000L};
    ::nanosleep(&nap, nullptr);
    return true;
  }

  [[nodiscard]] int MillisecondsLeft() const {
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long long left =
        (end_.tv_sec - now.tv_sec) * 1000LL + (end_.tv_nsec - now.tv_nsec) / 1000000;
    return left > 0 ? static_cast<int>(left) : 0;
  }

 private:
  struct timespec end_;
};

// Writes all of `bytes`, retrying interrupted and partial writes; with a
// deadline, a descriptor of the checker's own open that takes nothing
// (EAGAIN) is waited for until then, and the write fails after it.
bool WriteAll(int fd, const char* bytes, std::size_t length, const Deadline* deadline = nullptr) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0 && errno == EINTR && !(deadline && deadline->Passed())) continue;
    if (n < 0 && errno == EAGAIN && deadline && deadline->WaitToWrite(fd)) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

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
bool stuck[3] = {false, false, false};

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
// exit ends it). A stored file, which does not block so, is written directly.
bool WriteShared(int fd, const char* bytes, std::size_t length, const Deadline& deadline) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return WriteAll(fd, bytes, length);
  if (fd >= 0 && fd <= 2 && stuck[fd]) return false;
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
  std::unique_lock<std::mutex> held(job->lock);
  const auto end =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline.MillisecondsLeft());
  if (!job->done.wait_until(held, end, [&] { return job->finished; })) {
    if (fd >= 0 && fd <= 2) stuck[fd] = true;
    return false;
  }
  return job->ok;
}

// The console line's bytes, to standard error, which may be a pipe or a
// terminal that takes nothing: given up on after kWaitSeconds.
void ConsoleBytes(const char* bytes, std::size_t length) {
  (void)WriteShared(STDERR_FILENO, bytes, length, Deadline());
}

// The console is standard error, as for every other tool: redirected, it
// takes the line where the caller wants it, and no background job is stopped
// for writing to a terminal it does not own.
struct Console {
  bool opened = false;
  bool terminal = false;
  bool utf8 = false;      // shown in UTF-8 rather than as code page 866 bytes
  bool colours = false;   // colour sequences wanted
  bool coloured = false;  // a colour other than the terminal's own is set
};

Console console;

// Whether a locale's character set, by any of its usual names, is code page 866.
bool IsCp866(const char* codeset) {
  char name[16];
  std::size_t n = 0;
  for (const char* c = codeset; *c && *c != '@' && n + 1 < sizeof name; ++c)
    if (*c != '-' && *c != '_')
      name[n++] = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  name[n] = '\0';
  return std::strcmp(name, "cp866") == 0 || std::strcmp(name, "ibm866") == 0 ||
         std::strcmp(name, "866") == 0 || std::strcmp(name, "csibm866") == 0;
}

// A terminal shows the line in UTF-8 unless its locale's character set is code
// page 866 itself. So C, POSIX and every other character set get UTF-8, which
// never puts a byte 128 to 159 (a C1 control to an 8-bit terminal) on the
// screen. A locale that is named but not installed is judged by its name. The
// program itself stays in the C locale.
bool TerminalIsCp866() {
  char codeset[64] = "";
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* set = ::nl_langinfo(CODESET);
    if (set) std::snprintf(codeset, sizeof codeset, "%s", set);
    std::setlocale(LC_CTYPE, "C");
  } else {
    // The variables in the order the C library reads them.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value == nullptr || *value == '\0') continue;
      const char* dot = std::strchr(value, '.');
      if (dot) std::snprintf(codeset, sizeof codeset, "%s", dot + 1);
      break;
    }
  }
  return IsCp866(codeset);
}

// Colours on a terminal, unless the user asked for none (NO_COLOR set and not
// empty, by its common convention) or the terminal may understand no escape
// sequences (TERM unset, as under cron or a bare service, or dumb).
bool ColoursWanted() {
  const char* noColor = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  return !(noColor && *noColor) && term && std::strcmp(term, "dumb") != 0;
}

Console& OpenConsole() {
  if (!console.opened) {
    console.opened = true;
    console.terminal = ::isatty(STDERR_FILENO) == 1;
    // Standard error that is no terminal goes to judges and scripts: code page 866 as it is.
    console.utf8 = console.terminal && !TerminalIsCp866();
    console.colours = console.terminal && ColoursWanted();
  }
  return console;
}

void Sleep(int milliseconds) {
  struct timespec left = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// The palette's own green (SGR 32) for ok and red (31) for every other
// verdict: light and dark themes tune these two to read on their background,
// where the bright forms of the PC colours (92, 91) fade on a light one.
// Light grey, the DOS text colour, is the terminal's own foreground (39).
int AnsiForeground(Colour colour) {
  if (colour == Colour::LightGrey) return kDefaultForeground;
  return colour == Colour::LightGreen ? 32 : 31;
}

bool Empty(int fd) { return ::ftruncate(fd, 0) == 0; }

// What a terminal is shown of `shown`, as of the console line: code page 866
// as UTF-8, unless the terminal's own character set is code page 866.
std::string ForTerminal(std::string_view shown) {
  if (TerminalIsCp866()) return std::string(shown);
  std::string text;
  for (char byte : shown) {
    char utf8[kLongestUtf8];
    text.append(utf8, Utf8Of(static_cast<unsigned char>(byte), utf8));
  }
  return text;
}

// The descriptor `path` names among the process's own by a usual spelling,
// which needs no /proc, or -1: /dev/stdin, /dev/stdout, /dev/stderr,
// /dev/fd/N, and /proc/self, /proc/thread-self or /proc/<pid>/fd/N, read
// after repeated slashes and "." parts are dropped.
int NamedDescriptor(const char* path) {
  if (path[0] != '/') return -1;
  std::string_view parts[4];
  std::size_t count = 0;
  for (std::string_view rest(path); !rest.empty();) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (count == 4) return -1;
    parts[count++] = part;
  }
  if (count == 2 && parts[0] == "dev") {
    if (parts[1] == "stdin") return 0;
    if (parts[1] == "stdout") return 1;
    if (parts[1] == "stderr") return 2;
  }
  if (count == 3 && parts[0] == "dev" && parts[1] == "fd") return Number(parts[2]);
  if (count == 4 && parts[0] == "proc" && parts[2] == "fd" &&
      (parts[1] == "self" || parts[1] == "thread-self" || Number(parts[1]) == ::getpid()))
    return Number(parts[3]);
  return -1;
}

// The descriptor `path` names among the process's own, however it is
// spelled ("..", links on the way), or -1.
int OwnDescriptor(const char* path) {
  const int named = NamedDescriptor(path);
  if (named >= 0) return named;
  Walked at;
  return Walk(path, Follow::Any, true, at) == WalkEnd::Done ? at.ownDescriptor : -1;
}

bool IsJudged(const struct stat& file, std::span<const char* const> judged) {
  for (const char* name : judged) {
    struct stat st;
    if (Stores(file) && ::stat(name, &st) == 0 && SameFile(st, file)) return true;
  }
  return false;
}

// Whether two walks ended at one directory entry, whether or not it exists.
bool SameEntry(const Walked& a, const Walked& b) {
  struct stat da, db;
  return a.name == b.name && ::fstat(a.directory.get(), &da) == 0 &&
         ::fstat(b.directory.get(), &db) == 0 && SameFile(da, db);
}

// Whether `entry` is the entry that one of `judged` names, or that its links lead to.
bool IsJudgedEntry(const Walked& entry, std::span<const char* const> judged) {
  for (const char* name : judged) {
    for (bool followLast : {false, true}) {
      Walked other;
      if (Walk(name, Follow::Any, followLast, other) == WalkEnd::Done && SameEntry(entry, other))
        return true;
    }
  }
  return false;
}

// Removes the regular file `made` by the entry that `path` names as given,
// never through a link in its place or one of /proc, while it is still that file.
void RemoveEntry(const char* path, const struct stat& made) {
  Walked at;
  if (Walk(path, Follow::NotProc, false, at) == WalkEnd::Done && at.exists &&
      S_ISREG(at.entry.st_mode) && SameFile(at.entry, made))
    ::unlinkat(at.directory.get(), at.name.c_str(), 0);
}

// To a pipe, a socket, a terminal or another device, which stores nothing
// that a write could destroy: a terminal gets the safe bytes, no signal
// waits, and neither does the write past the deadline. `shared` is a
// descriptor the caller shares, whose blocking mode is left alone.
bool WriteToStream(int fd, std::string_view bytes, std::string_view shown, bool shared) {
  const std::string text = ::isatty(fd) == 1 ? ForTerminal(shown) : std::string(bytes);
  const Deadline deadline;
  return shared ? WriteShared(fd, text.data(), text.size(), deadline)
                : WriteAll(fd, text.data(), text.size(), &deadline);
}

// Through one of the process's descriptors, where it stands: a log opened to
// append gets the verdict at its end, and nothing before it is lost; a write
// that fails there is cut back to where it began. One that was closed at the
// start reaches no one.
WriteOutcome WriteThrough(int fd, std::string_view bytes, std::string_view shown,
                          std::span<const char* const> judged, std::optional<SignalsHeld>& held) {
  struct stat st;
  if ((fd <= 2 && closedAtStart[fd]) || ::fstat(fd, &st) != 0 || IsJudged(st, judged))
    return WriteOutcome::Failed;
  if (!Stores(st)) {
    held.reset();
    return WriteToStream(fd, bytes, shown, true) ? WriteOutcome::Written : WriteOutcome::Failed;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  const off_t start = flags >= 0 && (flags & O_APPEND) != 0 ? st.st_size : ::lseek(fd, 0, SEEK_CUR);
  if (WriteAll(fd, bytes.data(), bytes.size())) return WriteOutcome::Written;
  // Only what this write added at the file's end is taken back; another
  // appender's lines after it would go too, which a log shared so risks.
  struct stat now;
  if (S_ISREG(st.st_mode) && start >= 0 && start >= st.st_size && ::fstat(fd, &now) == 0 &&
      now.st_size > start) {
    if (::ftruncate(fd, start) == 0 && (flags & O_APPEND) == 0) ::lseek(fd, start, SEEK_SET);
  }
  return WriteOutcome::Failed;
}

// Whether a lock that `fd` cannot have is held through a descriptor of this
// process's own, other than `fd`, on the same file `made`: one inherited from
// a judge that locked the file for the run. Asked of each descriptor itself,
// which needs no /proc: a lock request through the description that holds the
// lock already succeeds, as the kernel keeps flock locks per description.
bool LockedByThisProcess(int fd, const struct stat& made) {
  struct rlimit limit;
  rlim_t last = 1024;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    last = limit.rlim_cur;
  if (last > 65536) last = 65536;
  for (int other = 0; static_cast<rlim_t>(other) < last; ++other) {
    struct stat st;
    if (other == fd || ::fcntl(other, F_GETFD) < 0 || ::fstat(other, &st) != 0 ||
        !SameFile(st, made))
      continue;
    if (::flock(other, LOCK_EX | LOCK_NB) == 0) return true;
  }
  return false;
}

#if defined(F_OFD_SETLK)
// Another checker's open of the same file, which may hold the same inherited
// flock lock as this one: a lock of the open file description itself (which
// flock locks do not see) keeps the two apart. A process's own record lock
// (lockf, fcntl) stays a judge's business, as it always was.
enum class OwnLock : std::uint8_t { Had, Waiting, Failed };
OwnLock LockDescription(int fd) {
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) return OwnLock::Had;
  if (errno == EINVAL) return OwnLock::Had;  // a system without such locks
  if (errno != EAGAIN && errno != EACCES) return OwnLock::Failed;
  struct flock other = {};
  other.l_type = F_WRLCK;
  other.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_GETLK, &other) != 0) return OwnLock::Failed;
  // A record lock of a process (not a description's) names that process.
  return other.l_type != F_UNLCK && other.l_pid == -1 ? OwnLock::Waiting : OwnLock::Had;
}
#endif

// Takes the lock of the regular file `made` open at `fd`, waiting for another
// process's until kWaitSeconds have passed (a nap between tries, so that
// nothing waits beyond it and signals are heard, as none are held while it
// waits). A lock the process holds through an inherited descriptor is its own.
enum class Lock : std::uint8_t { Had, Held, Failed };
Lock TakeLock(int fd, const struct stat& made, std::optional<SignalsHeld>& held) {
  const Deadline deadline;
  auto pause = [&] {
    held.reset();
    return deadline.Pause();
  };
  for (bool ours = false; !ours;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK) return Lock::Failed;
    ours = LockedByThisProcess(fd, made);
    if (!ours && !pause()) return Lock::Held;
  }
#if defined(F_OFD_SETLK)
  for (;;) {
    const OwnLock own = LockDescription(fd);
    if (own == OwnLock::Had) break;
    if (own == OwnLock::Failed) return Lock::Failed;
    if (!pause()) return Lock::Held;
  }
#endif
  if (!held) held.emplace();
  return Lock::Had;
}

// In place: the file keeps its owner, mode and links, a directory the checker
// may not write still takes it, and a device is written, never replaced.
// Signals, held since the open, wait through the write of a stored file only.
WriteOutcome WriteInPlace(Fd file, const char* path, std::string_view bytes, std::string_view shown,
                          std::span<const char* const> judged, std::optional<SignalsHeld>& held) {
  const int fd = file.get();
  struct stat made;
  if (::fstat(fd, &made) != 0 || IsJudged(made, judged)) return WriteOutcome::Failed;
  if (!Stores(made)) {
    // Opened here without blocking, which the wait for room needs.
    held.reset();
    return WriteToStream(fd, bytes, shown, false) ? WriteOutcome::Written : WriteOutcome::Failed;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return WriteOutcome::Failed;
  const bool regular = S_ISREG(made.st_mode);
  // Another checker writing the same file waits here until this one has closed it.
  if (regular) {
    const Lock lock = TakeLock(fd, made, held);
    if (lock != Lock::Had) return lock == Lock::Held ? WriteOutcome::Locked : WriteOutcome::Failed;
  }
  bool ok = (!regular || Empty(fd)) && WriteAll(fd, bytes.data(), bytes.size());
  // Removed while still locked, so that no other checker's whole verdict goes with it.
  if (!ok && regular) {
    Empty(fd);
    RemoveEntry(path, made);
  }
  // The close may be the first to report a full disk or a network failure.
  const bool closed = ::close(file.release()) == 0 || errno == EINTR;
  if (ok && !closed && regular) {
    const Fd again(::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st;
    if (again.get() >= 0 && ::fstat(again.get(), &st) == 0 && SameFile(st, made))
      Empty(again.get());
    RemoveEntry(path, made);
  }
  return ok && closed ? WriteOutcome::Written : WriteOutcome::Failed;
}

// A new file is made whole under a hidden name beside it, then renamed onto
// its path, so that the path never holds a part of it. A dangling link is
// followed where the user or root made it, and the file made where it leads.
WriteOutcome WriteNew(const char* path, std::string_view bytes,
                      std::span<const char* const> judged) {
  Walked entry;
  // Another checker may make the file meanwhile; the rename then replaces it whole.
  if (Walk(path, Follow::Trusted, true, entry) != WalkEnd::Done || IsJudgedEntry(entry, judged))
    return WriteOutcome::Failed;
  const std::string target =
      entry.lastLinked ? Joined(entry.directoryText, entry.name) : std::string(path);
  // Short enough to be a name on any file system, and unique by O_EXCL.
  const std::string stem = Joined(entry.directoryText, "." + entry.name.substr(0, 200) + ".");
  std::string temporary;
  int fd = -1;
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) ^
                            (static_cast<unsigned long long>(::getpid()) << 32);
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = stem;
    for (int i = 0; i < 8; ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      temporary += "abcdefghijklmnopqrstuvwxyz0123456789"[(seed >> 33) % 36];
    }
    // Mode 0666 less the umask, as a plain create gives.
    do fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno != EEXIST) return WriteOutcome::Failed;
  }
  if (fd < 0) return WriteOutcome::Failed;
  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  ok = (::close(fd) == 0 || errno == EINTR) && ok;
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok ? WriteOutcome::Written : WriteOutcome::Failed;
}

}  // namespace

namespace {

// The standard descriptor, open for writing, whose open file is `file`, or -1.
int StandardDescriptorOf(const struct stat& file) {
  if (!Stores(file)) return -1;
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat st;
    const int flags = closedAtStart[fd] ? -1 : ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && ::fstat(fd, &st) == 0 &&
        SameFile(st, file))
      return fd;
  }
  return -1;
}

}  // namespace

WriteOutcome CreateOrRewriteFile(const char* path, std::string_view bytes, std::string_view shown,
                                 std::span<const char* const> judged) {
  if (*path == '\0') return WriteOutcome::Failed;
  // Signals wait from here on; a pipe, a socket or a terminal lets them in again.
  std::optional<SignalsHeld> held(std::in_place);
  const int own = OwnDescriptor(path);
  if (own >= 0) return WriteThrough(own, bytes, shown, judged, held);
  // Every link on the way, to a file there or not, is the user's or root's.
  // Another checker may make or replace the file between the walk and the
  // open: the walk is then made again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    Walked at;
    if (Walk(path, Follow::Trusted, true, at) != WalkEnd::Done) return WriteOutcome::Failed;
    if (!at.exists && at.linked) return WriteNew(path, bytes, judged);
    // Neither created nor truncated yet: the file may be one the run reads.
    // Non-blocking, so that a named pipe without a reader fails (ENXIO)
    // instead of waiting, and a full one is waited for no longer than allowed.
    // A path without links opens by its whole name, and must still be the entry walked to.
    constexpr int kOpen = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd;
    do
      fd = at.linked ? ::openat(at.directory.get(), at.name.c_str(),
                                kOpen | (at.kernelLink ? 0 : O_NOFOLLOW))
                     : ::open(path, kOpen | O_NOFOLLOW);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENOENT) return WriteNew(path, bytes, judged);
    if (fd < 0 && errno == ELOOP && !at.linked) continue;
    if (fd < 0) return WriteOutcome::Failed;
    Fd file(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0) return WriteOutcome::Failed;
    if (!at.linked && (!at.exists || !SameFile(st, at.entry))) continue;
    // The open file behind a standard descriptor, by whatever name, is written where it stands.
    const int standard = StandardDescriptorOf(st);
    if (standard >= 0) return WriteThrough(standard, bytes, shown, judged, held);
    return WriteInPlace(std::move(file), path, bytes, shown, judged, held);
  }
  return WriteOutcome::Failed;
}

void RemoveStaleFile(const char* path, std::span<const char* const> judged,
                     bool (*holdsAVerdict)(std::string_view start)) {
  SignalsHeld held;
  Walked at;
  if (Walk(path, Follow::NotProc, false, at) != WalkEnd::Done || !at.exists ||
      !S_ISREG(at.entry.st_mode) || IsJudged(at.entry, judged) || IsJudgedEntry(at, judged))
    return;
  // Read to tell a verdict from any other file, and written where it cannot be removed.
  const int dir = at.directory.get();
  constexpr int kOpen = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  bool writable = true;
  Fd file(::openat(dir, at.name.c_str(), O_RDWR | kOpen));
  if (file.get() < 0) {
    writable = false;
    file = Fd(::openat(dir, at.name.c_str(), O_RDONLY | kOpen));
  }
  struct stat opened;
  char start[32];
  if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || !SameFile(opened, at.entry)) return;
  // A file whose lock another process holds is in its hands, a verdict or not.
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0 && !LockedByThisProcess(file.get(), opened))
    return;
  const ssize_t n = ::pread(file.get(), start, sizeof start, 0);
  if (n <= 0 || !holdsAVerdict(std::string_view(start, static_cast<std::size_t>(n)))) return;
  if (::unlinkat(dir, at.name.c_str(), 0) == 0) return;
  // A directory the checker may not write keeps the name; the verdict goes all the same.
  if (writable) Empty(file.get());
}

bool NamesAFile(const char* path) {
  struct stat st;
  return ::lstat(path, &st) == 0;
}

bool StandardStreamWasClosed(int stream) {
  return stream >= 0 && stream <= 2 && closedAtStart[stream];
}

void ConsoleWrite(Colour colour, std::string_view bytes) {
  Console& c = OpenConsole();
  // Room for the colour and a whole message, even where UTF-8 triples it.
  char line[8 + kLongestUtf8 * 256];
  static_assert(sizeof line >= 5 + kLongestUtf8 * ShortString::kCapacity);
  std::size_t n = 0;
  if (c.colours) {
    int code = AnsiForeground(colour);
    line[n++] = '\x1b';
    line[n++] = '[';
    line[n++] = static_cast<char>('0' + code / 10);
    line[n++] = static_cast<char>('0' + code % 10);
    line[n++] = 'm';
    c.coloured = code != kDefaultForeground;
  }
  for (char byte : bytes) {
    if (n + kLongestUtf8 > sizeof line) {
      ConsoleBytes(line, n);
      n = 0;
    }
    if (c.utf8) {
      n += Utf8Of(static_cast<unsigned char>(byte), line + n);
    } else {
      line[n++] = byte;
    }
  }
  if (n > 0) ConsoleBytes(line, n);
}

void ConsoleTone(int hertz, int milliseconds) {
  Console& c = OpenConsole();
  if (!c.terminal) {
    Sleep(milliseconds);
    return;
  }
#if defined(KIOCSOUND)
  {
    // The Linux text console has a speaker tone; any other terminal gets a bell.
    SignalsHeld held;
    if (::ioctl(STDERR_FILENO, KIOCSOUND, 1193180 / hertz) == 0) {
      Sleep(milliseconds);
      ::ioctl(STDERR_FILENO, KIOCSOUND, 0);
      return;
    }
  }
#endif
  // The bell's write may wait, so it holds no signal.
  ConsoleBytes("\a", 1);
  Sleep(milliseconds);
}

bool WriteStandardOutput(std::string_view text) {
  return WriteAll(STDOUT_FILENO, text.data(), text.size());
}

void ExitProcess(int status) {
  // Leave the user's shell in its own colours.
  if (console.coloured) ConsoleBytes("\x1b[39m", 5);
  std::exit(status);
}

}  // namespace checker::platform
