// Handles on Windows: identities, the held span of console events, and
// writes bounded by a thread whose call is cancelled at the end.
#include "platform/windows/handles.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/windows/wide.h"
#include "text/cp866.h"

namespace checker::platform::windows {

namespace {

// Events wait on this lock while a span holds it: the handler stays
// installed and waits for the span's end, then passes the event on.
SRWLOCK spans = SRWLOCK_INIT;
bool holding = false;

BOOL WINAPI WaitForTheSpan(DWORD) {
  ::AcquireSRWLockShared(&spans);
  ::ReleaseSRWLockShared(&spans);
  return FALSE;
}

// A bounded write's own copy of what it writes, which stays behind with its
// thread where the write is given up.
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

HANDLE stuck = nullptr;

// A bounded read's own buffer, which stays behind with its thread where the
// read is given up.
struct ReadJob {
  HANDLE handle;
  std::string bytes;
  DWORD got = 0;
  bool ok = false;
  bool ended = false;  // the writer's end of a pipe closed
};

DWORD WINAPI RunReadJob(void* parameter) {
  auto* job = static_cast<ReadJob*>(parameter);
  job->ok = ::ReadFile(job->handle, job->bytes.data(), static_cast<DWORD>(job->bytes.size()),
                       &job->got, nullptr) != 0;
  job->ended = !job->ok && ::GetLastError() == ERROR_BROKEN_PIPE;
  return 0;
}

}  // namespace

HANDLE HandleOf(File file) { return reinterpret_cast<HANDLE>(file.handle); }

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// The identity of a disk file; false for a pipe, a console or NUL.
bool StoredIdentity(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
  return ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info);
}

bool IdentityOf(const char* path, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE handle = ::CreateFileW(Wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
  ::CloseHandle(handle);
  return known;
}

bool IsJudged(const BY_HANDLE_FILE_INFORMATION& file, std::span<const char* const> judged) {
  for (const char* name : judged) {
    BY_HANDLE_FILE_INFORMATION info;
    if (IdentityOf(name, info) && SameFile(info, file)) return true;
  }
  return false;
}

void HoldEvents() {
  if (holding) return;
  static const bool installed = ::SetConsoleCtrlHandler(WaitForTheSpan, TRUE) != 0;
  (void)installed;
  ::AcquireSRWLockExclusive(&spans);
  holding = true;
}

void ReleaseEvents() {
  if (!holding) return;
  holding = false;
  ::ReleaseSRWLockExclusive(&spans);
}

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

bool WriteBounded(HANDLE handle, bool screen, std::string_view bytes, std::wstring_view text,
                  int milliseconds) {
  if (handle == stuck) return false;
  if (!screen && ::GetFileType(handle) == FILE_TYPE_DISK)
    return WriteAll(handle, bytes.data(), bytes.size());
  auto* job = new BoundedJob{handle, screen, std::string(bytes), std::wstring(text)};
  HANDLE thread = ::CreateThread(nullptr, 0, RunBoundedJob, job, 0, nullptr);
  if (thread == nullptr) {
    delete job;
    return false;
  }
  if (::WaitForSingleObject(thread, static_cast<DWORD>(milliseconds)) == WAIT_OBJECT_0) {
    ::CloseHandle(thread);
    const bool ok = job->ok;
    delete job;
    return ok;
  }
  stuck = handle;
  ::CancelSynchronousIo(thread);
  // Cancelled, the thread ends at once; where the system cannot cancel its
  // call, it is left with its job.
  if (::WaitForSingleObject(thread, 100) == WAIT_OBJECT_0) delete job;
  ::CloseHandle(thread);
  return false;
}

std::ptrdiff_t ReadBounded(HANDLE handle, unsigned char* buffer, std::size_t length,
                           int milliseconds) {
  auto* job = new ReadJob{handle, std::string(length, '\0')};
  HANDLE thread = ::CreateThread(nullptr, 0, RunReadJob, job, 0, nullptr);
  if (thread == nullptr) {
    delete job;
    return -1;
  }
  if (::WaitForSingleObject(thread, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0) {
    ::CancelSynchronousIo(thread);
    if (::WaitForSingleObject(thread, 100) == WAIT_OBJECT_0) delete job;
    ::CloseHandle(thread);
    return -1;
  }
  ::CloseHandle(thread);
  std::ptrdiff_t n = job->ended ? 0 : -1;
  if (job->ok) {
    std::memcpy(buffer, job->bytes.data(), job->got);
    n = static_cast<std::ptrdiff_t>(job->got);
  }
  delete job;
  return n;
}

}  // namespace checker::platform::windows
