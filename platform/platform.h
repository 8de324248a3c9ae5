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

/// Whose symbolic links, met anywhere on a path, are followed.
enum class LinkRule : std::uint8_t {
  Any,      ///< every link: the jury's files
  Trusted,  ///< only a link of the user the checker runs as, or of the system
            ///< (root); any other is no file at all: the contestant's output
};

/// Opens `path`, the whole name as given, for reading raw bytes. Never waits
/// for a writer of a named pipe. Under LinkRule::Trusted the rule holds for
/// every link met on the way, in any component.
OpenOutcome OpenForReading(const char* path, LinkRule links, File& file);

/// True when two open files are one stored file (a regular file or a block
/// device, not a pipe or a character device) under whatever names.
[[nodiscard]] bool SameStoredFile(File a, File b);

/// Learns the size in bytes of an open file without asking for any access
/// beyond what the open already has.
bool SizeOf(File file, std::int64_t& size);

/// Reads up to `capacity` bytes, retrying interrupted reads. Returns the number
/// of bytes read, 0 at the physical end, or -1 on a read error, which a file
/// that gives nothing for kWaitSeconds (a pipe whose writer stays silent) is.
std::ptrdiff_t Read(File file, unsigned char* buffer, std::size_t capacity);

/// Reads up to `capacity` bytes from byte `offset` of a file that can be read
/// again (a regular file or a device that seeks), without moving the file's
/// own position. Returns the number read, 0 past the end, or -1 where the
/// file cannot be read so (a pipe) or the read fails.
std::ptrdiff_t ReadAt(File file, std::int64_t offset, unsigned char* buffer, std::size_t capacity);

/// Closes the file if it is open; errors are not reported.
void Close(File& file);

/// How long the checker waits at most: for another process's lock on the
/// result file, for a pipe, a socket or a terminal to take the bytes (the
/// console line's too), and for a pipe to give the next ones.
inline constexpr int kWaitSeconds = 5;

/// How the result file's write ended.
enum class WriteOutcome : std::uint8_t {
  Written,
  Failed,  ///< not written whole; nothing of it is left at the path
  Locked,  ///< another process held the file's lock for kWaitSeconds
};

/// Creates `path`, or rewrites it in place, to hold `bytes` (or `shown`, the
/// bytes safe for a terminal, where it is one), unless it is the same stored
/// file as one named in `judged` (the files the run reads), which then stays
/// untouched. The path ends up holding all of them or, unless Written,
/// nothing of them:
/// - a name of one of the process's own descriptors, however it is spelled
///   (/dev/stdout, /proc/self/fd/N, a link to one, "." and ".." on the way),
///   is written through that descriptor where it stands, never reopened or
///   truncated, appending where it appends; one closed at the start fails;
/// - an existing file is rewritten in place under an advisory lock, so that
///   concurrent writers leave one whole content; a lock that the process
///   holds through an inherited descriptor is its own; a regular file that
///   fails is emptied, and removed unless its name is a link;
/// - a missing one is written whole to a hidden file beside it and renamed
///   onto it, so that nothing is made at the path until it is whole; a
///   dangling link of the user's or root's is followed to where it leads;
///   refused when it is the entry that one of `judged` names or leads to.
/// Catchable signals (console events on Windows) wait while a stored file is
/// written, and only then; every wait, for the lock or for a pipe, a socket
/// or a terminal, ends after kWaitSeconds, and a signal ends it at once. A
/// named pipe without a reader fails at once, and no write ends the process
/// by a signal.
WriteOutcome CreateOrRewriteFile(const char* path, std::string_view bytes, std::string_view shown,
                                 std::span<const char* const> judged);

/// Leaves no verdict of an earlier run at `path`: a regular file there of at
/// most kLongestVerdict bytes, all of which `isAVerdict` takes for one, by the
/// name as given (a link in its place or a name through /proc is left alone),
/// neither one of `judged` nor the entry of one, nor the file behind one of
/// the process's standard descriptors, nor one whose lock another process
/// holds, is removed, or emptied where it cannot be removed. Anything else
/// stays untouched.
void RemoveStaleFile(const char* path, std::span<const char* const> judged,
                     bool (*isAVerdict)(std::string_view bytes));

/// The longest file that RemoveStaleFile may take for an earlier verdict.
inline constexpr std::size_t kLongestVerdict = 1024;

/// True when `path` names something that exists, a dangling link included.
[[nodiscard]] bool NamesAFile(const char* path);

/// True when standard stream `stream` (0, 1 or 2) was closed as the process
/// started: what is written there reaches no one.
[[nodiscard]] bool StandardStreamWasClosed(int stream);

/// PC text attribute colours (foreground), by number.
enum class Colour : std::uint8_t {
  LightGrey = 7,
  LightGreen = 10,
  LightCyan = 11,
  LightRed = 12,
  Yellow = 14
};

/// Writes `bytes` to the console in the foreground colour `colour`, leaving the
/// background alone. The console is standard error: a terminal (or a Windows
/// console) shows the text in colour and in its own character set, anything
/// else gets the bytes as they are. A write that fails never ends the process.
void ConsoleWrite(Colour colour, std::string_view bytes);

/// Sounds a tone of `hertz` for `milliseconds`, then silences it; catchable
/// signals (console events on Windows) wait until it is silent.
void ConsoleTone(int hertz, int milliseconds);

/// Writes the UTF-8 `text` whole to standard output: a Windows console is
/// given the characters it stands for, anything else the bytes as they are.
/// False when it cannot be written, or a pipe or a terminal there takes
/// nothing for kWaitSeconds.
bool WriteStandardOutput(std::string_view text);

/// The same for standard error, for a program whose standard error is its
/// judge's channel rather than a console line (the CMS checker).
bool WriteStandardError(std::string_view text);

/// Ends the process with `status`, first restoring the console's own colours.
[[noreturn]] void ExitProcess(int status);

}  // namespace checker::platform
