// The few operations on the result file that each system provides, below
// the one policy of result_file.cpp, which decides what is written, locked,
// waited for, taken back or removed (docs/files.md states its promises).
// platform/posix/result_file.cpp and platform/windows/result_file.cpp
// implement it; nothing but result_file.cpp calls it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/platform.h"

namespace checker::platform::system {

/// Holds catchable signals (console events on Windows) until ReleaseSignals,
/// so that a judge's time-out never leaves a file half written; one that came
/// meanwhile acts then. Holding twice is holding once.
void HoldSignals();
void ReleaseSignals();

/// The monotonic clock, in milliseconds, which no caller's setting moves.
[[nodiscard]] std::int64_t Now();

/// Sleeps `milliseconds`, holding no signal: a wait of the run.
void Nap(int milliseconds);

/// What is left of the run's bound for its waits, which the first wait
/// starts (kWaitSeconds before it), so that waits in a row never add up past it.
[[nodiscard]] int WaitLeft();

/// An open result file, and whether the open may delete it (Windows).
struct Opened {
  File file;
  bool deletable = false;
  bool own = false;  ///< one of the process's own descriptors, never closed here
};

/// How the result path was found.
enum class Found : std::uint8_t {
  Existing,  ///< opened to be rewritten in place, neither created nor truncated
  Own,       ///< the open file behind one of the process's own descriptors
  Missing,   ///< nothing there: a new file is made
  Failed,    ///< refused (a link of another user on the way) or not to be opened
};

/// Opens the file at `path` for writing without creating or truncating it,
/// without blocking on a pipe or a terminal, by trusted links only (every
/// link on the way the user's or root's); a name of one of the process's own
/// descriptors, or any path to the open file behind a standard one, is Own.
[[nodiscard]] Found OpenResult(const char* path, Opened& opened);

/// Opens the entry `path` names as given (never through a link in its place
/// or /proc) when it is a regular file, none of `judged` nor the entry of one,
/// nor the file behind one of the process's standard descriptors:
/// for reading and writing where it may, else for reading (`writable` false).
[[nodiscard]] bool OpenStale(const char* path, std::span<const char* const> judged, Opened& opened,
                             bool& writable);

/// True when `file` is the same stored file as one that `judged` names.
[[nodiscard]] bool IsJudged(File file, std::span<const char* const> judged);

/// What a file is, for how it is written.
enum class Kind : std::uint8_t {
  Stream,   ///< a pipe, a socket, a terminal or another device that stores nothing
  Stored,   ///< a stored file that is not a regular one (a block device)
  Regular,  ///< a regular file, locked and emptied before its write
};
[[nodiscard]] Kind KindOf(File file);

/// Writes to a stream, the bytes `shown` where it is a terminal or a console,
/// giving up after `milliseconds`; a `shared` descriptor keeps its blocking
/// mode, which the caller shares.
[[nodiscard]] bool WriteStream(File file, std::string_view bytes, std::string_view shown,
                               bool shared, int milliseconds);

/// Writes all of `bytes` to a stored file at its position.
[[nodiscard]] bool WriteAll(File file, std::string_view bytes);

/// One try for the file's lock, without waiting: a lock that the process
/// holds through another descriptor of its own is its own.
enum class LockTry : std::uint8_t { Had, Busy, Failed };
[[nodiscard]] LockTry TryLock(File file);
void Unlock(File file);

/// Empties a regular file; false when it cannot.
bool Empty(File file);

/// Where a write through a regular file's `file` begins: its end when it
/// appends, else its position; -1 for any other file.
[[nodiscard]] std::int64_t WriteStart(File file);

/// True when writes through `file` append.
[[nodiscard]] bool Appends(File file);

/// Cuts a regular file at `size`, and puts a descriptor that does not append there.
void CutAt(File file, std::int64_t size);

/// Removes the entry `path` names as given, while it is still `opened`'s
/// regular file, never through a link in its place or /proc. False when it
/// stays.
bool RemoveOpened(const char* path, const Opened& opened);

/// The identity of an open stored file, to know it again by name.
struct Identity {
  std::uint64_t device = 0, high = 0, low = 0;
  bool operator==(const Identity&) const = default;
};
[[nodiscard]] Identity IdentityOf(File file);

/// After a close that failed: empties and removes the file `made` at `path`,
/// by the name as given, while it is still that file.
void TakeBackByName(const char* path, const Identity& made);

/// Closes an opened file; false when the close reports a failure.
bool CloseOpened(Opened& opened);

/// Reads up to `capacity` of a file's first bytes, as many as there are; the count, or -1.
[[nodiscard]] std::ptrdiff_t ReadStart(File file, char* start, std::size_t capacity);

/// How the making of a new file ended.
enum class Made : std::uint8_t {
  Written,
  Failed,  ///< nothing of it is left
  Taken,   ///< another writer's file now stands at the path: write it in place
};

/// Makes a new file at `path` (where a trusted dangling link leads) whole
/// under a hidden name beside it and renames it onto the path, unless the
/// entry is one that `judged` names or leads to.
[[nodiscard]] Made WriteNew(const char* path, std::string_view bytes,
                            std::span<const char* const> judged);

}  // namespace checker::platform::system
