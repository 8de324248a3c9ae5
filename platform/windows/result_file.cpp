// The result file's operations on Windows, below the one policy of
// platform/result_file.cpp: opens that make nothing, LockFileEx, deletion by
// the handle that was opened, and new files moved into place.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/result_system.h"
#include "platform/windows/handles.h"
#include "platform/windows/names.h"
#include "platform/windows/wide.h"

namespace checker::platform::system {

namespace {

using windows::HandleOf;
using windows::kShareAll;

File FileOf(HANDLE handle) { return File{reinterpret_cast<std::intptr_t>(handle)}; }

// Whether two handles are of one file, by the identity that a handle with
// no right to read its attributes still gives (a standard handle that the
// judge opened only to append).
bool SameOpenFile(HANDLE a, HANDLE b) {
  FILE_ID_INFO ia, ib;
  return ::GetFileType(a) == FILE_TYPE_DISK && ::GetFileType(b) == FILE_TYPE_DISK &&
         ::GetFileInformationByHandleEx(a, FileIdInfo, &ia, sizeof ia) &&
         ::GetFileInformationByHandleEx(b, FileIdInfo, &ib, sizeof ib) &&
         // Wine gives an inherited Unix descriptor no volume: one missing is no other.
         (ia.VolumeSerialNumber == ib.VolumeSerialNumber || ia.VolumeSerialNumber == 0 ||
          ib.VolumeSerialNumber == 0) &&
         std::memcmp(&ia.FileId, &ib.FileId, sizeof ia.FileId) == 0;
}

// Every byte of a file, from its first to the last there can be.
constexpr DWORD kWhole = MAXDWORD;

}  // namespace

void HoldSignals() { windows::HoldEvents(); }
void ReleaseSignals() { windows::ReleaseEvents(); }

std::int64_t Now() { return static_cast<std::int64_t>(::GetTickCount64()); }

void Nap(int milliseconds) { ::Sleep(static_cast<DWORD>(milliseconds)); }

// Each wait keeps its own bound on Windows.
int WaitLeft() { return 1000 * kWaitSeconds; }

Found OpenResult(const char* path, Opened& opened) {
  // OPEN_EXISTING: nothing is made at the path here, and the file is emptied
  // only once it is known to be none of the judged ones. The right to delete
  // lets a failed write remove the very file it opened; without that right
  // the name is used instead. Links: making one needs a privilege that a
  // contestant's program lacks.
  bool deletable = true;
  HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE | DELETE, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED) {
    deletable = false;
    handle = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (handle == INVALID_HANDLE_VALUE)
    return ::GetLastError() == ERROR_FILE_NOT_FOUND ? Found::Missing : Found::Failed;
  // The file behind standard output or error, by whatever name, is written
  // through that handle, where it stands (a log appended to keeps its lines).
  for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE own = ::GetStdHandle(which);
    if (own != nullptr && own != INVALID_HANDLE_VALUE && SameOpenFile(handle, own)) {
      ::CloseHandle(handle);
      opened = {FileOf(own), false, true};
      return Found::Own;
    }
  }
  opened = {FileOf(handle), deletable, false};
  return Found::Existing;
}

bool OpenStale(const char* path, std::span<const char* const> judged, Opened& opened,
               bool& writable) {
  const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
    return false;
  // Written where it cannot be removed, removed by this handle where it may.
  const DWORD tries[] = {GENERIC_READ | GENERIC_WRITE | DELETE, GENERIC_READ | DELETE,
                         GENERIC_READ | GENERIC_WRITE, GENERIC_READ};
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD access = 0;
  for (DWORD want : tries) {
    handle = ::CreateFileW(Wide(path).c_str(), want, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    access = want;
    if (handle != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_ACCESS_DENIED) break;
  }
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool stale = windows::StoredIdentity(handle, info) && !windows::IsJudged(info, judged);
  for (const char* name : judged) stale = stale && !windows::SameEntry(path, name);
  if (!stale) {
    ::CloseHandle(handle);
    return false;
  }
  writable = (access & GENERIC_WRITE) != 0;
  opened = {FileOf(handle), (access & DELETE) != 0, false};
  return true;
}

bool IsJudged(File file, std::span<const char* const> judged) {
  BY_HANDLE_FILE_INFORMATION info;
  return windows::StoredIdentity(HandleOf(file), info) && windows::IsJudged(info, judged);
}

Kind KindOf(File file) {
  // A console, NUL or a pipe stores nothing that a write could destroy.
  return ::GetFileType(HandleOf(file)) == FILE_TYPE_DISK ? Kind::Regular : Kind::Stream;
}

bool WriteStream(File file, std::string_view bytes, std::string_view shown, bool,
                 int milliseconds) {
  HANDLE handle = HandleOf(file);
  DWORD mode;
  // A console is shown the bytes that the console line would be.
  if (!::GetConsoleMode(handle, &mode))
    return windows::WriteBounded(handle, false, bytes, {}, milliseconds);
  std::wstring text(shown.size(), L'\0');
  text.resize(windows::ToUtf16(shown, text.data()));
  return windows::WriteBounded(handle, true, {}, text, milliseconds);
}

bool WriteAll(File file, std::string_view bytes) {
  return windows::WriteAll(HandleOf(file), bytes.data(), bytes.size());
}

LockTry TryLock(File file) {
  OVERLAPPED whole = {};
  if (::LockFileEx(HandleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, kWhole,
                   kWhole, &whole))
    return LockTry::Had;
  return ::GetLastError() == ERROR_LOCK_VIOLATION ? LockTry::Busy : LockTry::Failed;
}

void Unlock(File file) {
  OVERLAPPED whole = {};
  ::UnlockFileEx(HandleOf(file), 0, kWhole, kWhole, &whole);
}

bool Empty(File file) {
  LARGE_INTEGER start = {};
  return ::SetFilePointerEx(HandleOf(file), start, nullptr, FILE_BEGIN) &&
         ::SetEndOfFile(HandleOf(file));
}

// No name on Windows is one of the process's own handles: nothing is written through one.
std::int64_t WriteStart(File) { return -1; }
bool Appends(File) { return false; }
void CutAt(File, std::int64_t) {}

bool RemoveOpened(const char* path, const Opened& opened) {
  // The name as given is removed, never a file a link of that name leads to.
  if (windows::IsLink(path)) return false;
  HANDLE handle = HandleOf(opened.file);
  FILE_DISPOSITION_INFO disposition = {TRUE};
  if (opened.deletable &&
      ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition))
    return true;
  BY_HANDLE_FILE_INFORMATION made, left;
  return ::GetFileInformationByHandle(handle, &made) && windows::IdentityOf(path, left) &&
         windows::SameFile(made, left) && ::DeleteFileW(Wide(path).c_str());
}

Identity IdentityOf(File file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(HandleOf(file), &info)) return {};
  return {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

void TakeBackByName(const char* path, const Identity& made) {
  BY_HANDLE_FILE_INFORMATION left;
  if (!windows::IsLink(path) && windows::IdentityOf(path, left) &&
      Identity{left.dwVolumeSerialNumber, left.nFileIndexHigh, left.nFileIndexLow} == made)
    ::DeleteFileW(Wide(path).c_str());
}

bool CloseOpened(Opened& opened) {
  if (opened.own || opened.file.handle == -1) return true;
  const bool closed = ::CloseHandle(HandleOf(opened.file)) != 0;
  opened.file.handle = -1;
  return closed;
}

std::ptrdiff_t ReadStart(File file, char* start, std::size_t capacity) {
  HANDLE handle = HandleOf(file);
  LARGE_INTEGER first = {};
  if (!::SetFilePointerEx(handle, first, nullptr, FILE_BEGIN)) return -1;
  std::size_t done = 0;
  while (done < capacity) {
    DWORD got = 0;
    if (!::ReadFile(handle, start + done, static_cast<DWORD>(capacity - done), &got, nullptr))
      return -1;
    if (got == 0) break;
    done += got;
  }
  return static_cast<std::ptrdiff_t>(done);
}

Made WriteNew(const char* path, std::string_view bytes, std::span<const char* const> judged) {
  for (const char* name : judged)
    if (windows::SameEntry(path, name)) return Made::Failed;
  const windows::Entry entry = windows::EntryOf(path);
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
      return Made::Failed;
  }
  if (handle == INVALID_HANDLE_VALUE) return Made::Failed;
  bool ok = windows::WriteAll(handle, bytes.data(), bytes.size());
  ok = ::CloseHandle(handle) && ok;
  // Shown as a plain file once it is in place.
  if (ok && ::SetFileAttributesW(Wide(temporary).c_str(), FILE_ATTRIBUTE_NORMAL) &&
      ::MoveFileExW(Wide(temporary).c_str(), Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING))
    return Made::Written;
  ::DeleteFileW(Wide(temporary).c_str());
  // Another checker's file, made meanwhile and still open, may refuse to be
  // replaced: it is written in place instead, in its turn.
  return ok ? Made::Taken : Made::Failed;
}

}  // namespace checker::platform::system
