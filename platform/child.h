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

/// How one run's process ended.
struct ChildEnd {
  int status = -1;     ///< its exit status, or -1 when it did not start or did not exit
  std::string reason;  ///< why not, in words, when status is -1
  bool wrote = true;   ///< false when it is known to have written nothing
};

/// Runs `entry(argc, argv)` on each of `runs` (argument 0 first) in a process
/// of its own that shares standard error: a fork on POSIX, several at once
/// on as many processors as the program may use, each one's standard output
/// gathered and written whole; this program started again, one at a time,
/// on Windows (whose `main` must then do what `entry` does). `ended(i, end)`
/// is called for each run in the order of `runs`, once the standard output
/// of that run and of every one before it is written. A process the system
/// refuses while others run is started again once one of them ends.
void RunChildren(int (*entry)(int argc, char** argv),
                 std::span<const std::vector<std::string>> runs,
                 const std::function<void(std::size_t run, const ChildEnd& end)>& ended);

}  // namespace checker::platform
