// Linux and other POSIX systems: raw read(2) on descriptors, standard error
// as the console, with ANSI colours and UTF-8 on a terminal, and the Linux
// console's tone ioctl.
#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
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

#if defined(__linux__)
#include <linux/kd.h>
#endif

#include "text/cp866.h"
#include "text/short_string.h"
#include "platform/platform.h"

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
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (held >= 0 && held != fd) ::close(held);  // not the lowest free: leave it
  }
  return true;
}();

}  // namespace

OpenOutcome OpenForReading(const char* path, File& file) {
  int fd;
  // Without O_NONBLOCK, a named pipe that no one writes (which a contestant's
  // program can leave in place of its output) blocks the open for ever; opened
  // so, it reads as empty. Reads themselves wait as usual.
  do fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  while (fd < 0 && errno == EINTR);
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
  bool utf8 = false;     // shown in UTF-8 rather than as code page 866 bytes
  bool colours = false;  // colour sequences wanted
  bool coloured = false;  // a colour other than the terminal's own is set
};

Console console;

// Whether a locale's character set, by any of its usual names, is code page 866.
bool IsCp866(const char* codeset) {
  char name[16];
  std::size_t n = 0;
  for (const char* c = codeset; *c && *c != '@' && n + 1 < sizeof name; ++c)
    if (*c != '-' && *c != '_') name[n++] = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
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

// Colours on a terminal, unless the user asked for none (NO_COLOR, by its
// common convention) or the terminal understands no escape sequences.
bool ColoursWanted() {
  const char* noColor = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  return !(noColor && *noColor) && !(term && std::strcmp(term, "dumb") == 0);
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

// The 16 PC colours: 0-7 map to SGR 30-37 and 8-15 to the bright 90-97, but
// the PC orders the bits blue, green, red where ANSI orders them red, green,
// blue. Light grey, the DOS text colour, is the terminal's own foreground
// (39), which suits a light background as well as a dark one.
int AnsiForeground(Colour colour) {
  static constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (colour == Colour::LightGrey) return kDefaultForeground;
  int pc = static_cast<int>(colour) & 15;
  return (pc < 8 ? 30 : 90) + kAnsiOfPc[pc & 7];
}

bool Empty(int fd) { return ::ftruncate(fd, 0) == 0; }

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the regular file `made` where `path` leads, through any symbolic
// links, as long as it is still that file.
void Remove(const char* path, const struct stat& made) {
  char* real = ::realpath(path, nullptr);
  const char* name = real ? real : path;
  struct stat st;
  if (::lstat(name, &st) == 0 && S_ISREG(st.st_mode) && SameFile(st, made)) ::unlink(name);
  std::free(real);
}

}  // namespace

// The file is written in place, not renamed into place: an existing result
// file keeps its owner, mode and links, a directory the checker may not write
// still takes it, and a device such as /dev/stdout is written, never replaced.
bool WriteNewFile(const char* path, std::string_view bytes, std::span<const char* const> judged) {
  int fd;
  // Not truncated yet: the file may be one the run reads. Non-blocking, so
  // that a named pipe without a reader fails (ENXIO) instead of waiting.
  do fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat made;
  if (::fstat(fd, &made) != 0) {
    ::close(fd);
    return false;
  }
  // A terminal, /dev/null or a pipe stores nothing that a write could destroy.
  const bool stores = S_ISREG(made.st_mode) || S_ISBLK(made.st_mode);
  for (const char* name : judged) {
    struct stat st;
    if (stores && ::stat(name, &st) == 0 && SameFile(st, made)) {
      ::close(fd);
      return false;
    }
  }
  const bool regular = S_ISREG(made.st_mode);
  bool ok = true;
  // A pipe stays non-blocking, so that a full one fails the write instead of
  // waiting for a reader that may never read; anything else waits as usual.
  if (!S_ISFIFO(made.st_mode)) {
    const int flags = ::fcntl(fd, F_GETFL);
    ok = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
  }
  if (ok && regular) ok = Empty(fd);
  if (ok) ok = WriteAll(fd, bytes.data(), bytes.size());
  if (!ok && regular) Empty(fd);
  // The close may be the first to report a full disk or a network failure.
  if (::close(fd) != 0 && errno != EINTR) ok = false;
  if (!ok && regular) Remove(path, made);
  return ok;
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

void ExitProcess(int status) {
  // Leave the user's shell in its own colours.
  if (console.coloured) WriteAll(STDERR_FILENO, "\x1b[39m", 5);
  std::exit(status);
}

}  // namespace checker::platform
