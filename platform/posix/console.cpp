// The console on Linux and other POSIX systems: standard error, with ANSI
// colours and UTF-8 on a terminal, the Linux console's tone ioctl, and the
// exit that gives the terminal its own colours back.
#include "platform/posix/console.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__linux__)
#include <linux/kd.h>
#endif

#include "platform/platform.h"
#include "platform/posix/streams.h"
#include "text/cp866.h"
#include "text/short_string.h"

namespace checker::platform {

namespace {

constexpr int kDefaultForeground = 39;

// The console line's bytes, to standard error, which may be a pipe or a
// terminal that takes nothing: given up on after kWaitSeconds.
void ConsoleBytes(const char* bytes, std::size_t length) {
  (void)posix::WriteShared(STDERR_FILENO, bytes, length, posix::Deadline(1000 * kWaitSeconds));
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

}  // namespace

namespace posix {

std::string ForTerminal(std::string_view shown) {
  if (TerminalIsCp866()) return std::string(shown);
  std::string text;
  for (char byte : shown) {
    char utf8[kLongestUtf8];
    text.append(utf8, Utf8Of(static_cast<unsigned char>(byte), utf8));
  }
  return text;
}

}  // namespace posix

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
    const posix::SignalsHeld held;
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
  return posix::WriteShared(STDOUT_FILENO, text.data(), text.size(),
                            posix::Deadline(1000 * kWaitSeconds));
}

bool WriteStandardError(std::string_view text) {
  return posix::WriteShared(STDERR_FILENO, text.data(), text.size(),
                            posix::Deadline(1000 * kWaitSeconds));
}

void ExitProcess(int status) {
  // Leave the user's shell in its own colours.
  if (console.coloured) ConsoleBytes("\x1b[39m", 5);
  std::exit(status);
}

}  // namespace checker::platform
