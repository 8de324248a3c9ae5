// Windows: raw ReadFile on handles, standard error as the console, with the
// console's own colour attributes and UTF-16 text where it is one, and Beep.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/windows_wide.h"
#include "text/cp866.h"

namespace checker::platform {

namespace {

HANDLE HandleOf(File file) { return reinterpret_cast<HANDLE>(file.handle); }

// Console control events (Ctrl+C, Ctrl+Break, a console closed) wait while
// the result file or the tone is under way, then act as they would have: the
// handler stays installed and waits for the span's end, then passes the event on.
SRWLOCK spans = SRWLOCK_INIT;

BOOL WINAPI WaitForTheSpan(DWORD) {
  ::AcquireSRWLockShared(&spans);
  ::ReleaseSRWLockShared(&spans);
  return FALSE;
}

class EventsHeld {
 public:
  EventsHeld() {
    static const bool installed = ::SetConsoleCtrlHandler(WaitForTheSpan, TRUE) != 0;
    (void)installed;
    ::AcquireSRWLockExclusive(&spans);
  }
  ~EventsHeld() { ::ReleaseSRWLockExclusive(&spans); }
  EventsHeld(const EventsHeld&) = delete;
  EventsHeld& operator=(const EventsHeld&) = delete;
};

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// The identity of a disk file; false for a pipe, a console or NUL.
bool StoredIdentity(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
  return ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info);
}

}  // namespace

// No symbolic link rule here: making one needs a privilege that a
// contestant's program lacks.
OpenOutcome OpenForReading(const char* path, LinkRule, File& file) {
  // The judge may still hold the file open, even for writing or deleting. A
  // directory does not open without backup semantics, as a text file it is not.
  HANDLE handle = ::CreateFileW(
      Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    file.handle = reinterpret_cast<std::intptr_t>(handle);
    return OpenOutcome::Opened;
  }
  const DWORD error = ::GetLastError();
  // A name that no file can have (control characters, say) names none, as on POSIX.
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
    return OpenOutcome::Absent;
  // A directory is refused as access denied; it counts as no file, as on POSIX.
  const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return OpenOutcome::Absent;
  return OpenOutcome::Failed;
}

bool SameStoredFile(File a, File b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  return a.handle != -1 && b.handle != -1 && StoredIdentity(HandleOf(a), ia) &&
         StoredIdentity(HandleOf(b), ib) && SameFile(ia, ib);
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

std::ptrdiff_t ReadAt(File file, std::int64_t offset, unsigned char* buffer, std::size_t capacity) {
  HANDLE handle = HandleOf(file);
  // Only a file on a disk reads from a place of its own choosing.
  if (::GetFileType(handle) != FILE_TYPE_DISK) return -1;
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFF);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  const DWORD want = capacity < 0x40000000 ? static_cast<DWORD>(capacity) : 0x40000000;
  // A read at a place moves a synchronous handle's position: it is put back.
  LARGE_INTEGER none = {}, position;
  if (!::SetFilePointerEx(handle, none, &position, FILE_CURRENT)) return -1;
  DWORD got = 0;
  const bool read = ::ReadFile(handle, buffer, want, &got, &at) != 0;
  const bool ended = !read && ::GetLastError() == ERROR_HANDLE_EOF;
  if (!::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN)) return -1;
  return read ? static_cast<std::ptrdiff_t>(got) : ended ? 0 : -1;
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
    // NO_COLOR set and not empty, by its common convention, asks for no colours.
    wchar_t noColor[2];
    console.colours = ::GetEnvironmentVariableW(L"NO_COLOR", noColor, 2) == 0;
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

bool WriteScreen(HANDLE screen, const wchar_t* text, std::size_t length) {
  while (length > 0) {
    DWORD wrote = 0;
    if (!::WriteConsoleW(screen, text, static_cast<DWORD>(length), &wrote, nullptr) || wrote == 0)
      return false;
    text += wrote;
    length -= wrote;
  }
  return true;
}

// A write to a pipe, a console or a device, which may wait for ever (a pipe
// whose server never reads, a console held by a selection): made by a thread
// of its own, given up on after kWaitSeconds, when its call is cancelled. The
// job stays behind with the thread, which the process's exit ends.
struct BoundedJob {
  HANDLE handle;
  bool screen;
  std::string bytes;
  std::wstring text;
  bool ok = false;
};

DWORD WINAPI RunBoundedJob(void* parameter) {
  auto* job = static_cast<BoundedJob*>(parameter);
  job->ok = job->screen ? WriteScreen(job->handle, job->text.data(), job->text.size())
                        : WriteAll(job->handle, job->bytes.data(), job->bytes.size());
  return 0;
}

// Handles whose write once outlived its bound: they take nothing more.
HANDLE stuck = nullptr;

bool WriteBounded(HANDLE handle, bool screen, std::string_view bytes, std::wstring_view text) {
  if (handle == stuck) return false;
  // A file on a disk takes its bytes without such a wait.
  if (!screen && ::GetFileType(handle) == FILE_TYPE_DISK)
    return WriteAll(handle, bytes.data(), bytes.size());
  auto* job = new BoundedJob{handle, screen, std::string(bytes), std::wstring(text)};
  HANDLE thread = ::CreateThread(nullptr, 0, RunBoundedJob, job, 0, nullptr);
  if (thread == nullptr) {
    delete job;
    return false;
  }
  if (::WaitForSingleObject(thread, 1000 * kWaitSeconds) != WAIT_OBJECT_0) {
    ::CancelSynchronousIo(thread);
    // Cancelled, it ends soon; where the system cannot cancel it, it is left.
    if (::WaitForSingleObject(thread, 100) != WAIT_OBJECT_0) {
      stuck = handle;
      ::CloseHandle(thread);
      return false;
    }
    ::CloseHandle(thread);
    delete job;
    stuck = handle;
    return false;
  }
  ::CloseHandle(thread);
  const bool ok = job->ok;
  delete job;
  return ok;
}

}  // namespace

namespace {

// The identity of the file `path` names, asking for no access at all, so that
// no share mode of another handle stands in the way.
bool IdentityOf(const char* path, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE handle =
      ::CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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

bool IsJudged(const BY_HANDLE_FILE_INFORMATION& file, std::span<const char* const> judged) {
  for (const char* name : judged) {
    BY_HANDLE_FILE_INFORMATION info;
    if (IdentityOf(name, info) && SameFile(info, file)) return true;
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
  const std::size_t cut = whole.find_last_of("\\/:");
  if (cut == std::string_view::npos) return {".", whole};
  std::string directory(whole.substr(0, cut + 1));
  // The directory keeps its separator, so that the root stays one; "C:" is the drive's current one.
  if (whole[cut] == ':') directory += '.';
  return {directory, whole.substr(cut + 1)};
}

// A name as Windows takes it: without trailing dots and spaces, in UTF-16.
std::wstring AsWindowsTakesIt(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return Wide(name);
}

// Whether two paths name one directory entry, whether or not it exists: names
// that the file system takes for one (trailing dots and spaces dropped, case
// folded), in the same directory.
bool SameEntry(const char* a, const char* b) {
  const Entry ea = EntryOf(a), eb = EntryOf(b);
  const std::wstring na = AsWindowsTakesIt(ea.name), nb = AsWindowsTakesIt(eb.name);
  if (::CompareStringOrdinal(na.data(), static_cast<int>(na.size()), nb.data(),
                             static_cast<int>(nb.size()), TRUE) != CSTR_EQUAL)
    return false;
  BY_HANDLE_FILE_INFORMATION da, db;
  return IdentityOf(ea.directory.c_str(), da) && IdentityOf(eb.directory.c_str(), db) &&
         SameFile(da, db);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Whether the name as given is itself a link (a reparse point), whose target
// a failure never removes.
bool IsLink(const char* path) {
  const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Waits, hearing every console event, until the lock is had or kWaitSeconds are over.
bool WaitForLock(HANDLE handle, OVERLAPPED& whole) {
  const ULONGLONG end = ::GetTickCount64() + 1000ULL * kWaitSeconds;
  do {
    ::Sleep(10);
    if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                     MAXDWORD, &whole))
      return true;
  } while (::GetLastError() == ERROR_LOCK_VIOLATION && ::GetTickCount64() < end);
  return false;
}

// In place, as on POSIX: the file keeps its attributes and links, and a device
// is written, never replaced. Shared with other writers, which the lock orders.
// Console events, held since the open, wait through the write of a disk file only.
WriteOutcome WriteInPlace(HANDLE handle, bool deletable, const char* path, std::string_view bytes,
                          std::string_view shown, std::span<const char* const> judged,
                          std::optional<EventsHeld>& held) {
  // A console, NUL or a pipe stores nothing that a write could destroy.
  const bool disk = ::GetFileType(handle) == FILE_TYPE_DISK;
  BY_HANDLE_FILE_INFORMATION made = {};
  // A file that cannot be told apart from the judged ones is left alone.
  if (disk && (!::GetFileInformationByHandle(handle, &made) || IsJudged(made, judged))) {
    ::CloseHandle(handle);
    return WriteOutcome::Failed;
  }
  if (!disk) {
    held.reset();
    DWORD mode;
    // A console is shown the bytes that the console line would be.
    bool ok;
    if (::GetConsoleMode(handle, &mode)) {
      std::wstring text(shown.size(), L'\0');
      text.resize(ToUtf16(shown, text.data()));
      ok = WriteBounded(handle, true, {}, text);
    } else {
      ok = WriteBounded(handle, false, bytes, {});
    }
    return ::CloseHandle(handle) && ok ? WriteOutcome::Written : WriteOutcome::Failed;
  }
  OVERLAPPED whole = {};
  bool locked = ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                             MAXDWORD, MAXDWORD, &whole) != 0;
  if (!locked && ::GetLastError() == ERROR_LOCK_VIOLATION) {
    held.reset();
    locked = WaitForLock(handle, whole);
    if (!locked) {
      ::CloseHandle(handle);
      return WriteOutcome::Locked;
    }
    held.emplace();
  }
  bool ok = locked && Empty(handle) && WriteAll(handle, bytes.data(), bytes.size());
  // The name as given is removed, never a file a link of that name leads to.
  deletable = deletable && !IsLink(path);
  bool deleted = false;
  if (!ok) {
    Empty(handle);
    FILE_DISPOSITION_INFO disposition = {TRUE};
    deleted = deletable && ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                                        sizeof disposition);
  }
  if (locked) ::UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &whole);
  // The close may be the first to report a failure of a network drive.
  if (!::CloseHandle(handle)) ok = false;
  BY_HANDLE_FILE_INFORMATION left;
  if (!ok && deletable && !deleted && IdentityOf(path, left) && SameFile(left, made))
    ::DeleteFileW(Wide(path).c_str());
  return ok ? WriteOutcome::Written : WriteOutcome::Failed;
}

// A new file is made whole under a hidden name beside it, then moved onto
// its path, so that the path never holds a part of it.
WriteOutcome WriteByRename(const char* path, std::string_view bytes, std::string_view shown,
                           std::span<const char* const> judged, std::optional<EventsHeld>& held) {
  for (const char* name : judged)
    if (SameEntry(path, name)) return WriteOutcome::Failed;
  const Entry entry = EntryOf(path);
  std::string stem = entry.directory;
  if (stem.back() != '\\' && stem.back() != '/') stem += '\\';
  // At most 200 bytes of the name, cut before a whole character.
  std::size_t kept = entry.name.size() < 200 ? entry.name.size() : 200;
  while (kept < entry.name.size() && kept > 0 &&
         (static_cast<unsigned char>(entry.name[kept]) & 0xC0) == 0x80)
    --kept;
  stem += "." + std::string(entry.name.substr(0, kept)) + ".";
  unsigned long long seed =
      ::GetTickCount64() ^ (static_cast<unsigned long long>(::GetCurrentProcessId()) << 32);
  std::string temporary;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; handle == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
    temporary = stem;
    for (int i = 0; i < 8; ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      temporary += "abcdefghijklmnopqrstuvwxyz0123456789"[(seed >> 33) % 36];
    }
    handle = ::CreateFileW(Wide(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
      return WriteOutcome::Failed;
  }
  if (handle == INVALID_HANDLE_VALUE) return WriteOutcome::Failed;
  bool ok = WriteAll(handle, bytes.data(), bytes.size());
  ok = ::CloseHandle(handle) && ok;
  // Shown as a plain file once it is in place.
  if (ok && ::SetFileAttributesW(Wide(temporary).c_str(), FILE_ATTRIBUTE_NORMAL) &&
      ::MoveFileExW(Wide(temporary).c_str(), Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING))
    return WriteOutcome::Written;
  ::DeleteFileW(Wide(temporary).c_str());
  if (!ok) return WriteOutcome::Failed;
  // Another checker's file, made meanwhile and still open, may refuse to be
  // replaced: it is written in place instead, in its turn.
  handle = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return WriteOutcome::Failed;
  return WriteInPlace(handle, false, path, bytes, shown, judged, held);
}

}  // namespace

WriteOutcome CreateOrRewriteFile(const char* path, std::string_view bytes, std::string_view shown,
                                 std::span<const char* const> judged) {
  if (*path == '\0') return WriteOutcome::Failed;
  std::optional<EventsHeld> held(std::in_place);
  // OPEN_EXISTING: nothing is made at the path here, and the file is emptied
  // only once it is known to be none of the judged ones. The right to delete
  // lets a failed write remove the very file it opened; without that right
  // the name is used instead.
  bool deletable = true;
  HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE | DELETE, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED) {
    deletable = false;
    handle = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (handle != INVALID_HANDLE_VALUE)
    return WriteInPlace(handle, deletable, path, bytes, shown, judged, held);
  if (::GetLastError() != ERROR_FILE_NOT_FOUND) return WriteOutcome::Failed;
  return WriteByRename(path, bytes, shown, judged, held);
}

void RemoveStaleFile(const char* path, std::span<const char* const> judged,
                     bool (*holdsAVerdict)(std::string_view start)) {
  EventsHeld held;
  const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
    return;
  HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION info;
  const bool stored = StoredIdentity(handle, info);
  // Only a file that begins as a verdict does is one of an earlier run.
  char start[32];
  DWORD got = 0;
  const bool verdict = stored && ::ReadFile(handle, start, sizeof start, &got, nullptr) &&
                       got > 0 && holdsAVerdict(std::string_view(start, got));
  // A file whose lock another process holds is in its hands, a verdict or not.
  OVERLAPPED whole = {};
  const bool free = ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                                 MAXDWORD, MAXDWORD, &whole) != 0;
  if (free) ::UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &whole);
  ::CloseHandle(handle);
  if (!free) return;
  if (!verdict || IsJudged(info, judged)) return;
  for (const char* name : judged)
    if (SameEntry(path, name)) return;
  if (::DeleteFileW(Wide(path).c_str())) return;
  // A file that may not be deleted (read-only directory, say) is emptied instead.
  handle = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION opened;
  if (StoredIdentity(handle, opened) && SameFile(opened, info)) Empty(handle);
  ::CloseHandle(handle);
}

bool NamesAFile(const char* path) {
  return ::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool StandardStreamWasClosed(int stream) {
  static const DWORD kHandles[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  if (stream < 0 || stream > 2) return false;
  const HANDLE handle = ::GetStdHandle(kHandles[stream]);
  return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

void ConsoleWrite(Colour colour, std::string_view bytes) {
  Console& c = OpenConsole();
  if (c.handle == INVALID_HANDLE_VALUE || c.handle == nullptr) return;
  if (!c.screen) {
    WriteBounded(c.handle, false, bytes, {});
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
    WriteBounded(c.handle, true, {}, std::wstring_view(text, ToUtf16(bytes.substr(0, take), text)));
    bytes.remove_prefix(take);
  }
}

void ConsoleTone(int hertz, int milliseconds) {
  EventsHeld held;
  // Beep waits for the tone on Windows, but not everywhere it runs: the wait is kept either way.
  const ULONGLONG start = ::GetTickCount64();
  ::Beep(static_cast<DWORD>(hertz), static_cast<DWORD>(milliseconds));
  const ULONGLONG spent = ::GetTickCount64() - start;
  if (spent < static_cast<ULONGLONG>(milliseconds))
    ::Sleep(static_cast<DWORD>(static_cast<ULONGLONG>(milliseconds) - spent));
}

bool WriteStandardOutput(std::string_view text) {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode;
  if (out == INVALID_HANDLE_VALUE || out == nullptr) return false;
  if (!::GetConsoleMode(out, &mode)) return WriteAll(out, text.data(), text.size());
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

void ExitProcess(int status) {
  // Leave the console in the colours it had.
  if (console.coloured) ::SetConsoleTextAttribute(console.handle, console.original);
  std::exit(status);
}

}  // namespace checker::platform
