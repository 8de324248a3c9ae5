// Files on Windows: raw ReadFile on handles, opened so that the judge may
// still hold them open, and the standard handles as the process found them.
#include <cstdint>

#include "platform/platform.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace checker::platform {

using windows::HandleOf;
using windows::SameFile;
using windows::StoredIdentity;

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
  // A pipe whose writer stays silent gives nothing: after kWaitSeconds
  // without a byte, its read fails. Its end, or an error, the read itself reports.
  if (::GetFileType(HandleOf(file)) == FILE_TYPE_PIPE) {
    const ULONGLONG end = ::GetTickCount64() + 1000ULL * kWaitSeconds;
    DWORD waiting = 0;
    while (::PeekNamedPipe(HandleOf(file), nullptr, 0, nullptr, &waiting, nullptr) &&
           waiting == 0) {
      if (::GetTickCount64() >= end) return -1;
      ::Sleep(10);
    }
  }
  // A device (a serial port, AUX) may never answer: its read is bounded too.
  if (::GetFileType(HandleOf(file)) == FILE_TYPE_CHAR)
    return windows::ReadBounded(HandleOf(file), buffer, want, 1000 * kWaitSeconds);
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

bool NamesAFile(const char* path) {
  return ::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool StandardStreamWasClosed(int stream) {
  static const DWORD kHandles[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  if (stream < 0 || stream > 2) return false;
  const HANDLE handle = ::GetStdHandle(kHandles[stream]);
  return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

}  // namespace checker::platform
