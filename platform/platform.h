// The operating system as the checker sees it: files read as raw bytes, the
// result file, the console with its colours and tone, and the process exit.
// One source file per platform implements this header; nothing else in the
// program calls the operating system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace checker::platform {

/// An open file; `handle` is the platform's descriptor, -1 when closed.
struct File {
  std::intptr_t handle = -1;
};

/// How an open for reading ended: whether a file that will not open is simply
/// not there, which is the contestant's missing output, or is there and fails.
enum class OpenOutcome : std::uint8_t {
  Opened,
  Absent,  ///< no such name, a path through a file, or a directory in its place
  Failed,  ///< anything else: no permission, no descriptor left, an I/O error
};

/// Opens `path`, the whole name as given, for reading raw bytes. Never waits
/// for a writer of a named pipe.
OpenOutcome OpenForReading(const char* path, File& file);

/// Learns the size in bytes of an open file without asking for any access
/// beyond what the open already has.
bool SizeOf(File file, std::int64_t& size);

/// Reads up to `capacity` bytes, retrying interrupted reads. Returns the number
/// of bytes read, 0 at the physical end, or -1 on a read error.
std::ptrdiff_t Read(File file, unsigned char* buffer, std::size_t capacity);

/// Closes the file if it is open; errors are not reported.
void Close(File& file);

/// Creates or overwrites `path` with exactly `bytes`, unless it is the same
/// stored file as one named in `judged` (the files the run reads), which then
/// stays untouched. False when it is one of them, or when the create, a write
/// or the close fails; a regular file is then emptied and removed, so that no
/// part of a verdict is left. A device or a pipe is written as it is and
/// never removed; a named pipe without a reader fails at once, and no write
/// waits for a pipe's reader or ends the process by a signal.
bool WriteNewFile(const char* path, std::string_view bytes, std::span<const char* const> judged);

/// PC text attribute colours (foreground), by number.
enum class Colour : std::uint8_t { LightGrey = 7, LightGreen = 10, LightCyan = 11, LightRed = 12, Yellow = 14 };

/// Writes `bytes` to the console in the foreground colour `colour`, leaving the
/// background alone. The console is standard error: a terminal (or a Windows
/// console) shows the text in colour and in its own character set, anything
/// else gets the bytes as they are. A write that fails never ends the process.
void ConsoleWrite(Colour colour, std::string_view bytes);

/// Sounds a tone of `hertz` for `milliseconds`, then silences it.
void ConsoleTone(int hertz, int milliseconds);

/// Ends the process with `status`, first restoring the console's own colours.
[[noreturn]] void ExitProcess(int status);

}  // namespace checker::platform
