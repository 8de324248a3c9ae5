// Linux and other POSIX systems: raw read(2) on descriptors, standard error
// as the console, with ANSI colours and UTF-8 on a terminal, and the Linux
// console's tone ioctl.
#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#if defined(__linux__)
#include <linux/kd.h>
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

// Standard error is the console. Where a standard stream is closed, it is
// held on /dev/null, so that no file the checker opens lands on it and takes
// a line meant for the console.
[[maybe_unused]] const bool kStandardStreamsHeld = [] {
  for (int fd = 0; fd <= 2; ++fd) {
    // The lowest free descriptor is `fd`, as those below it are open by now.
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) ::open("/dev/null", O_RDWR | O_NOCTTY);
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

OpenOutcome OpenForReading(const char* path, LinkRule links, File& file) {
  // Without O_NONBLOCK, a named pipe that no one writes (which a contestant's
  // program can leave in place of its output) blocks the open for ever; opened
  // so, it reads as empty. Reads themselves wait as usual.
  int fd = OpenToRead(path, links == LinkRule::Trusted ? O_NOFOLLOW : 0);
  // A link the contestant's program made may lead to any file the judge can
  // read; only the judge's own links and the system's are followed.
  if (fd < 0 && (errno == ELOOP || errno == EMLINK) && links == LinkRule::Trusted) {
    struct stat link;
    if (::lstat(path, &link) != 0 || !S_ISLNK(link.st_mode)) return OpenOutcome::Failed;
    if (link.st_uid != ::geteuid() && link.st_uid != 0) return OpenOutcome::Absent;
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

// Writes all of `bytes`, retrying interrupted and partial writes.
bool WriteAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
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

// Removes the regular file `made` where `path` leads, through any symbolic
// links, as long as it is still that file.
void Remove(const char* path, const struct stat& made) {
  char* real = ::realpath(path, nullptr);
  const char* name = real ? real : path;
  struct stat st;
  if (::lstat(name, &st) == 0 && S_ISREG(st.st_mode) && SameFile(st, made)) ::unlink(name);
  std::free(real);
}

// The descriptor `path` names among the process's own, or -1: /dev/stdin,
// /dev/stdout, /dev/stderr, /dev/fd/N, and /proc/self, /proc/thread-self or
// /proc/<pid>/fd/N, read after repeated slashes and "." parts are dropped.
int OwnDescriptor(const char* path) {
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
  // A number as the kernel writes it: decimal digits without a leading zero.
  auto number = [](std::string_view digits) {
    if (digits.empty() || digits.size() > 9 || (digits[0] == '0' && digits.size() > 1)) return -1;
    int n = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return -1;
      n = n * 10 + (c - '0');
    }
    return n;
  };
  if (count == 2 && parts[0] == "dev") {
    if (parts[1] == "stdin") return 0;
    if (parts[1] == "stdout") return 1;
    if (parts[1] == "stderr") return 2;
  }
  if (count == 3 && parts[0] == "dev" && parts[1] == "fd") return number(parts[2]);
  if (count == 4 && parts[0] == "proc" && parts[2] == "fd" &&
      (parts[1] == "self" || parts[1] == "thread-self" || number(parts[1]) == ::getpid()))
    return number(parts[3]);
  return -1;
}

bool IsJudged(const struct stat& file, std::span<const char* const> judged) {
  for (const char* name : judged) {
    struct stat st;
    if (Stores(file) && ::stat(name, &st) == 0 && SameFile(st, file)) return true;
  }
  return false;
}

// The directory that holds the entry `path` names, and the entry's name.
struct Entry {
  std::string directory;
  std::string_view name;
};

Entry EntryOf(const char* path) {
  const std::string_view whole(path);
  const std::size_t slash = whole.rfind('/');
  if (slash == std::string_view::npos) return {".", whole};
  return {std::string(whole.substr(0, slash == 0 ? 1 : slash)), whole.substr(slash + 1)};
}

// Whether two paths name one directory entry, whether or not it exists: the
// same name in the same directory (out, ./out and sub/../out).
bool SameEntry(const char* a, const char* b) {
  const Entry ea = EntryOf(a), eb = EntryOf(b);
  struct stat da, db;
  return ea.name == eb.name && ::stat(ea.directory.c_str(), &da) == 0 &&
         ::stat(eb.directory.c_str(), &db) == 0 && SameFile(da, db);
}

// Through one of the process's descriptors, where it stands: a log opened to
// append gets the verdict at its end, and nothing before it is lost.
bool WriteThrough(int fd, std::string_view bytes, std::span<const char* const> judged) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || IsJudged(st, judged)) return false;
  return WriteAll(fd, bytes.data(), bytes.size());
}

// In place: the file keeps its owner, mode and links, a directory the checker
// may not write still takes it, and a device is written, never replaced.
bool WriteInPlace(int fd, const char* path, std::string_view bytes,
                  std::span<const char* const> judged) {
  struct stat made;
  if (::fstat(fd, &made) != 0 || IsJudged(made, judged)) {
    ::close(fd);
    return false;
  }
  const bool regular = S_ISREG(made.st_mode);
  bool ok = true;
  // A pipe stays non-blocking, so that a full one fails the write instead of
  // waiting for a reader that may never read; anything else waits as usual.
  if (!S_ISFIFO(made.st_mode)) {
    const int flags = ::fcntl(fd, F_GETFL);
    ok = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
  }
  // Another checker writing the same file waits here until this one has closed it.
  if (ok && regular) {
    int locked;
    do locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    ok = locked == 0 && Empty(fd);
  }
  if (ok) ok = WriteAll(fd, bytes.data(), bytes.size());
  // Removed while still locked, so that no other checker's whole verdict goes with it.
  if (!ok && regular) {
    Empty(fd);
    Remove(path, made);
  }
  // The close may be the first to report a full disk or a network failure.
  const bool closed = ::close(fd) == 0 || errno == EINTR;
  if (ok && !closed && regular) Remove(path, made);
  return ok && closed;
}

// A new file is made whole under a hidden name beside it, then renamed onto
// its path, so that the path never holds a part of it.
bool WriteByRename(const char* path, std::string_view bytes, std::span<const char* const> judged) {
  for (const char* name : judged)
    if (SameEntry(path, name)) return false;
  const Entry entry = EntryOf(path);
  // Short enough to be a name on any file system, and unique by O_EXCL.
  const std::string stem = entry.directory + "/." + std::string(entry.name.substr(0, 200)) + ".";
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
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  ok = (::close(fd) == 0 || errno == EINTR) && ok;
  ok = ok && ::rename(temporary.c_str(), path) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace

bool WriteNewFile(const char* path, std::string_view bytes, std::span<const char* const> judged) {
  SignalsHeld held;
  const int own = OwnDescriptor(path);
  if (own >= 0) return WriteThrough(own, bytes, judged);
  int fd;
  // Neither created nor truncated yet: the file may be one the run reads.
  // Non-blocking, so that a named pipe without a reader fails (ENXIO)
  // instead of waiting.
  do fd = ::open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  while (fd < 0 && errno == EINTR);
  if (fd >= 0) return WriteInPlace(fd, path, bytes, judged);
  return errno == ENOENT && WriteByRename(path, bytes, judged);
}

void RemoveStaleFile(const char* path, std::span<const char* const> judged) {
  SignalsHeld held;
  struct stat st;
  if (::lstat(path, &st) != 0 || !S_ISREG(st.st_mode) || IsJudged(st, judged)) return;
  for (const char* name : judged)
    if (SameEntry(path, name)) return;
  if (::unlink(path) == 0) return;
  // A directory the checker may not write keeps the name; the verdict goes all the same.
  const int fd = ::open(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  struct stat opened;
  if (::fstat(fd, &opened) == 0 && SameFile(opened, st)) Empty(fd);
  ::close(fd);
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
      WriteAll(STDERR_FILENO, line, n);
      n = 0;
    }
    if (c.utf8) {
      n += Utf8Of(static_cast<unsigned char>(byte), line + n);
    } else {
      line[n++] = byte;
    }
  }
  if (n > 0) WriteAll(STDERR_FILENO, line, n);
}

void ConsoleTone(int hertz, int milliseconds) {
  Console& c = OpenConsole();
  SignalsHeld held;
  bool sounding = false;
  if (c.terminal) {
#if defined(KIOCSOUND)
    // The Linux text console has a speaker tone; any other terminal gets a bell.
    sounding = ::ioctl(STDERR_FILENO, KIOCSOUND, 1193180 / hertz) == 0;
#endif
    if (!sounding) WriteAll(STDERR_FILENO, "\a", 1);
  }
  Sleep(milliseconds);
#if defined(KIOCSOUND)
  if (sounding) ::ioctl(STDERR_FILENO, KIOCSOUND, 0);
#endif
}

bool WriteStandardOutput(std::string_view text) {
  return WriteAll(STDOUT_FILENO, text.data(), text.size());
}

void ExitProcess(int status) {
  // Leave the user's shell in its own colours.
  if (console.coloured) WriteAll(STDERR_FILENO, "\x1b[39m", 5);
  std::exit(status);
}

}  // namespace checker::platform
