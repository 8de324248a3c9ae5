// Windows: raw ReadFile on handles, standard error as the console, with the
// console's own colour attributes and UTF-16 text where it is one, and Beep.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdlib>
#include <span>

#include "text/cp866.h"
#include "platform/platform.h"

namespace checker::platform {

namespace {

HANDLE HandleOf(File file) { return reinterpret_cast<HANDLE>(file.handle); }

}  // namespace

OpenOutcome OpenForReading(const char* path, File& file) {
  // The judge may still hold the file open, even for writing or deleting. A
  // directory does not open without backup semantics, as a text file it is not.
  HANDLE handle = ::CreateFileA(
      path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    file.handle = reinterpret_cast<std::intptr_t>(handle);
    return OpenOutcome::Opened;
  }
  const DWORD error = ::GetLastError();
  // A name that no file can have (control characters, say) names none, as on POSIX.
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
    return OpenOutcome::Absent;
  // A directory is refused as access denied; it counts as no file, as on POSIX.
  const DWORD attributes = ::GetFileAttributesA(path);
  if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return OpenOutcome::Absent;
  return OpenOutcome::Failed;
}

bool SizeOf(File file, std::int64_t& size) {
  HANDLE handle = HandleOf(file);
  const DWORD type = ::GetFileType(handle);
  // A pipe or a device has no size, as fstat gives 0 for one on POSIX.
  if (type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR) {
    size = 0;
    return true;
  }
  LARGE_INTEGER bytes;
  if (type != FILE_TYPE_DISK || !::GetFileSizeEx(handle, &bytes)) return false;
  size = bytes.QuadPart;
  return true;
}

std::ptrdiff_t Read(File file, unsigned char* buffer, std::size_t capacity) {
  const DWORD want = capacity < 0x40000000 ? static_cast<DWORD>(capacity) : 0x40000000;
  DWORD got = 0;
  if (::ReadFile(HandleOf(file), buffer, want, &got, nullptr)) return got;
  // The writer closing its end of a pipe is the pipe's end; anything else is an error.
  return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

void Close(File& file) {
  if (file.handle != -1) ::CloseHandle(HandleOf(file));
  file.handle = -1;
}

namespace {

bool WriteAll(HANDLE handle, const char* bytes, std::size_t length) {
  while (length > 0) {
    DWORD wrote = 0;
    const DWORD chunk = length < 0x40000000 ? static_cast<DWORD>(length) : 0x40000000;
    if (!::WriteFile(handle, bytes, chunk, &wrote, nullptr) || wrote == 0) return false;
    bytes += wrote;
    length -= wrote;
  }
  return true;
}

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
    // NO_COLOR, by its common convention, asks for no colours.
    char noColor[2];
    console.colours = ::GetEnvironmentVariableA("NO_COLOR", noColor, sizeof noColor) == 0;
  }
  return console;
}

// Code page 866 bytes as UTF-16, so that they show the same whatever the console's code page.
std::size_t ToUtf16(std::string_view bytes, wchar_t* out) {
  std::size_t n = 0;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out[n++] =
        byte < 0x80 ? static_cast<wchar_t>(byte) : static_cast<wchar_t>(kCp866High[byte - 0x80]);
  }
  return n;
}

void WriteScreen(HANDLE screen, const wchar_t* text, std::size_t length) {
  while (length > 0) {
    DWORD wrote = 0;
    if (!::WriteConsoleW(screen, text, static_cast<DWORD>(length), &wrote, nullptr) || wrote == 0)
      return;
    text += wrote;
    length -= wrote;
  }
}

}  // namespace

namespace {

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// The identity of the file `path` names, asking for no access at all, so that
// no share mode of another handle stands in the way.
bool IdentityOf(const char* path, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE handle = ::CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
  ::CloseHandle(handle);
  return known;
}

bool Empty(HANDLE handle) {
  LARGE_INTEGER start = {};
  return ::SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) && ::SetEndOfFile(handle);
}

}  // namespace

// Written in place, as on POSIX: an existing file keeps its attributes and
// links, and a device is written, never replaced.
bool WriteNewFile(const char* path, std::string_view bytes, std::span<const char* const> judged) {
  // OPEN_ALWAYS, not CREATE_ALWAYS: the file is emptied only once it is known
  // to be none of the judged ones. The right to delete lets a failed write
  // remove the very file it opened; without that right the name is used instead.
  bool deletable = true;
  HANDLE handle = ::CreateFileA(path, GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED) {
    deletable = false;
    handle = ::CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (handle == INVALID_HANDLE_VALUE) return false;
  // A console, NUL or a pipe stores nothing that a write could destroy.
  const bool disk = ::GetFileType(handle) == FILE_TYPE_DISK;
  BY_HANDLE_FILE_INFORMATION made = {};
  // A file that cannot be told apart from the judged ones is left alone.
  const bool unknown = disk && !::GetFileInformationByHandle(handle, &made);
  for (const char* name : judged) {
    BY_HANDLE_FILE_INFORMATION info;
    if (unknown || (disk && IdentityOf(name, info) && SameFile(info, made))) {
      ::CloseHandle(handle);
      return false;
    }
  }
  bool ok = !disk || Empty(handle);
  if (ok) ok = WriteAll(handle, bytes.data(), bytes.size());
  bool deleted = false;
  if (!ok && disk) {
    Empty(handle);
    FILE_DISPOSITION_INFO disposition = {TRUE};
    deleted = deletable && ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                                        sizeof disposition);
  }
  // The close may be the first to report a failure of a network drive.
  if (!::CloseHandle(handle)) ok = false;
  BY_HANDLE_FILE_INFORMATION left;
  if (!ok && disk && !deleted && IdentityOf(path, left) && SameFile(left, made))
    ::DeleteFileA(path);
  return ok;
}

void ConsoleWrite(Colour colour, std::string_view bytes) {
  Console& c = OpenConsole();
  if (c.handle == INVALID_HANDLE_VALUE || c.handle == nullptr) return;
  if (!c.screen) {
    WriteAll(c.handle, bytes.data(), bytes.size());
    return;
  }
  // The foreground from the colour, the background as the console had it.
  // Light grey, the DOS text colour, is the console's own foreground.
  if (c.colours) {
    const WORD attributes =
        colour == Colour::LightGrey
            ? c.original
            : static_cast<WORD>((c.original & 0xF0) | (static_cast<WORD>(colour) & 0x0F));
    if (::SetConsoleTextAttribute(c.handle, attributes)) c.coloured = attributes != c.original;
  }
  wchar_t text[256];
  while (!bytes.empty()) {
    const std::size_t take = bytes.size() < 256 ? bytes.size() : 256;
    WriteScreen(c.handle, text, ToUtf16(bytes.substr(0, take), text));
    bytes.remove_prefix(take);
  }
}

void ConsoleTone(int hertz, int milliseconds) {
  // Beep waits for the tone on Windows, but not everywhere it runs: the wait is kept either way.
  const ULONGLONG start = ::GetTickCount64();
  ::Beep(static_cast<DWORD>(hertz), static_cast<DWORD>(milliseconds));
  const ULONGLONG spent = ::GetTickCount64() - start;
  if (spent < static_cast<ULONGLONG>(milliseconds))
    ::Sleep(static_cast<DWORD>(static_cast<ULONGLONG>(milliseconds) - spent));
}

void ExitProcess(int status) {
  // Leave the console in the colours it had.
  if (console.coloured) ::SetConsoleTextAttribute(console.handle, console.original);
  std::exit(status);
}

}  // namespace checker::platform
