// Handles on Windows as the checker's files see them: their identity, the
// writes that end in time, and the span in which console events wait.
#pragma once

#if !defined(WIN32_LEAN_AND_MEAN)
#define WIN32_LEAN_AND_MEAN
#endif
#if !defined(NOMINMAX)
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/platform.h"

namespace checker::platform::windows {

/// The handle of an open file.
[[nodiscard]] HANDLE HandleOf(File file);

/// Every share mode, so that no other handle stands in the way.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

/// True when two files' information is of one file (volume and index).
[[nodiscard]] bool SameFile(const BY_HANDLE_FILE_INFORMATION& a,
                            const BY_HANDLE_FILE_INFORMATION& b);

/// The identity of a disk file; false for a pipe, a console or NUL.
[[nodiscard]] bool StoredIdentity(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info);

/// The identity of the file `path` names, asking for no access at all, so
/// that no share mode of another handle stands in the way.
[[nodiscard]] bool IdentityOf(const char* path, BY_HANDLE_FILE_INFORMATION& info);

/// True when `file` is one that a name in `judged` names.
[[nodiscard]] bool IsJudged(const BY_HANDLE_FILE_INFORMATION& file,
                            std::span<const char* const> judged);

/// Console control events (Ctrl+C, Ctrl+Break, a console closed) wait while
/// one is held, then act as they would have. Holding twice is holding once.
void HoldEvents();
void ReleaseEvents();

/// Writes all of `bytes`, in pieces the system takes.
bool WriteAll(HANDLE handle, const char* bytes, std::size_t length);

/// Writes UTF-16 text to a console screen.
bool WriteScreen(HANDLE screen, const wchar_t* text, std::size_t length);

/// Code page 866 bytes as UTF-16, so that they show the same whatever the
/// console's code page; `out` has room for one character a byte.
std::size_t ToUtf16(std::string_view bytes, wchar_t* out);

/// A write to a pipe, a console or a device, which may wait for ever (a
/// pipe whose server never reads, a console held by a selection), given up
/// on after `milliseconds`: the console's UTF-16 `text` where `screen`, else
/// `bytes`. A file on a disk is written directly. A handle that once
/// outlived its bound takes nothing more.
bool WriteBounded(HANDLE handle, bool screen, std::string_view bytes, std::wstring_view text,
                  int milliseconds);

/// Reads up to `length` bytes of a device that may never answer (a serial
/// port, AUX), giving up after `milliseconds`: the bytes read, 0 at the end,
/// or -1 on an error or when the bound has passed.
std::ptrdiff_t ReadBounded(HANDLE handle, unsigned char* buffer, std::size_t length,
                           int milliseconds);

}  // namespace checker::platform::windows
