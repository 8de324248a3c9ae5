// Processes of the program's own, one for each of many runs of its entry
// point, since every run ends its process: each one's standard output reaches
// the program's whole and in order, and how each ended is told in order too.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace checker::platform {

/// How long one run's process may take: proving a test reads its two files
/// once, and one that takes longer waits on something that may never come
/// (a file system that no longer answers); it is then stopped.
inline constexpr int kRunSeconds = 600;

/// How one run's process ended.
struct ChildEnd {
  int status = -1;     ///< its exit status, or -1 when it did not start or did not exit
  std::string reason;  ///< why not, in words, when status is -1
  bool wrote = true;   ///< false when it is known to have written nothing
};

/// Readies the processes of later runs while the program is still small: on
/// POSIX a starter of its own is forked now, which forks each run, so that
/// no fork copies what the program has gathered since. Nothing on Windows.
/// Without it, or where the starter cannot be made, RunChildren forks itself.
void PrepareChildren(int (*entry)(int argc, char** argv));

/// Runs `entry(argc, argv)` on each of `runs` (argument 0 first) in a process
/// of its own that shares standard error: a fork on POSIX, several at once
/// on as many processors as the program may use, each one's standard output
/// gathered and written whole; this program started again, one at a time,
/// on Windows (whose `main` must then do what `entry` does). `ended(i, end)`
/// is called for each run in the order of `runs`, once the standard output
/// of that run and of every one before it is written. A process the system
/// refuses while others run is started again once one of them ends, and
/// one still running after kRunSeconds is stopped.
void RunChildren(int (*entry)(int argc, char** argv),
                 std::span<const std::vector<std::string>> runs,
                 const std::function<void(std::size_t run, const ChildEnd& end)>& ended);

}  // namespace checker::platform
