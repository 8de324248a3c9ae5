// The console on Windows: standard error, in the console's own colour
// attributes and in UTF-16 where it is a console, the tone, and the exit
// that gives the console its colours back.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/platform.h"
#include "platform/windows/handles.h"
#include "text/cp866.h"

namespace checker::platform {

namespace {

using windows::ToUtf16;
using windows::WriteAll;
using windows::WriteBounded;

// The console is standard error, as on POSIX: a console screen is written in
// its own colours and in Unicode, and anything else it is redirected to gets
// the code page 866 bytes.
struct Console {
  bool opened = false;
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool screen = false;   // a console screen buffer, not a file or a pipe
  bool colours = false;  // colour attributes wanted
  WORD original = 0;     // its attributes before the checker wrote
  bool coloured = false;
};

Console console;

Console& OpenConsole() {
  if (console.opened) return console;
  console.opened = true;
  console.handle = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (console.handle != INVALID_HANDLE_VALUE && console.handle != nullptr &&
      ::GetConsoleMode(console.handle, &mode) &&
      ::GetConsoleScreenBufferInfo(console.handle, &info)) {
    console.screen = true;
    console.original = info.wAttributes;
    // NO_COLOR set and not empty, by its common convention, asks for no colours.
    wchar_t noColor[2];
    console.colours = ::GetEnvironmentVariableW(L"NO_COLOR", noColor, 2) == 0;
  }
  return console;
}

}  // namespace

void ConsoleWrite(Colour colour, std::string_view bytes) {
  Console& c = OpenConsole();
  if (c.handle == INVALID_HANDLE_VALUE || c.handle == nullptr) return;
  if (!c.screen) {
    WriteBounded(c.handle, false, bytes, {}, 1000 * kWaitSeconds);
    return;
  }
  // The palette's green for ok and its red for every other verdict, as on a
  // POSIX terminal, on the background the console had. Light grey, the DOS
  // text colour, is the console's own foreground.
  if (c.colours) {
    const WORD foreground = colour == Colour::LightGreen ? FOREGROUND_GREEN : FOREGROUND_RED;
    const WORD attributes = colour == Colour::LightGrey
                                ? c.original
                                : static_cast<WORD>((c.original & 0xF0) | foreground);
    if (::SetConsoleTextAttribute(c.handle, attributes)) c.coloured = attributes != c.original;
  }
  wchar_t text[256];
  while (!bytes.empty()) {
    const std::size_t take = bytes.size() < 256 ? bytes.size() : 256;
    WriteBounded(c.handle, true, {}, std::wstring_view(text, ToUtf16(bytes.substr(0, take), text)),
                 1000 * kWaitSeconds);
    bytes.remove_prefix(take);
  }
}

void ConsoleTone(int hertz, int milliseconds) {
  windows::HoldEvents();
  // Beep waits for the tone on Windows, but not everywhere it runs: the wait is kept either way.
  const ULONGLONG start = ::GetTickCount64();
  ::Beep(static_cast<DWORD>(hertz), static_cast<DWORD>(milliseconds));
  const ULONGLONG spent = ::GetTickCount64() - start;
  if (spent < static_cast<ULONGLONG>(milliseconds))
    ::Sleep(static_cast<DWORD>(static_cast<ULONGLONG>(milliseconds) - spent));
  windows::ReleaseEvents();
}

namespace {

// The UTF-8 `text` to a standard handle: a console in UTF-16, anything else
// the bytes, given up on after kWaitSeconds.
bool WriteStandard(DWORD which, std::string_view text) {
  HANDLE out = ::GetStdHandle(which);
  DWORD mode;
  if (out == INVALID_HANDLE_VALUE || out == nullptr) return false;
  if (!::GetConsoleMode(out, &mode)) return WriteBounded(out, false, text, {}, 1000 * kWaitSeconds);
  // A console is written in UTF-16, so that the text shows right whatever its
  // code page, in pieces cut between whole UTF-8 characters.
  wchar_t wide[4096];
  while (!text.empty()) {
    std::size_t take = text.size() < 4096 ? text.size() : 4096, whole = take;
    while (whole < text.size() && whole > 0 &&
           (static_cast<unsigned char>(text[whole]) & 0xC0) == 0x80)
      --whole;
    if (whole > 0) take = whole;
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(take), wide, 4096);
    if (length <= 0) return false;
    for (int at = 0; at < length;) {
      DWORD wrote = 0;
      if (!::WriteConsoleW(out, wide + at, static_cast<DWORD>(length - at), &wrote, nullptr) ||
          wrote == 0)
        return false;
      at += static_cast<int>(wrote);
    }
    text.remove_prefix(take);
  }
  return true;
}

}  // namespace

bool WriteStandardOutput(std::string_view text) { return WriteStandard(STD_OUTPUT_HANDLE, text); }

bool WriteStandardError(std::string_view text) { return WriteStandard(STD_ERROR_HANDLE, text); }

void ExitProcess(int status) {
  // Leave the console in the colours it had.
  if (console.coloured) ::SetConsoleTextAttribute(console.handle, console.original);
  std::exit(status);
}

}  // namespace checker::platform
