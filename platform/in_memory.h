// A platform of named buffers in place of the operating system, for judging a
// test inside another program (the fuzzer, the in-process tests): the files
// are buffers, the console and the result file are kept, and the end of the
// run comes back to the caller as an exception instead of ending the process.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace checker::platform::in_memory {

/// The files of one run. Here a name is a file, and no name is a link.
struct Files {
  /// The input, output and answer files by name and content, and which exist.
  std::string_view names[3], contents[3];
  bool exists[3] = {true, true, true};
  /// The one name a result file may be written under; empty for none.
  std::string_view resultName;
  /// Of each file, at most how many bytes its first read returns (0: as the
  /// later ones) and each later read (a pipe's reads are short).
  std::size_t firstRead[3] = {}, readSize[3] = {};
  /// Which files may be read again from a place; a pipe cannot.
  bool readAgain[3] = {true, true, true};
};

/// What the run showed: the console's bytes, as a console that is no terminal
/// shows them, whether a tone sounded, and the result file, when written.
struct Shown {
  std::string console;
  bool tone = false;
  bool resultWritten = false;
  std::string resultFile;
};

/// Thrown by ExitProcess: the end of the run, with its exit status.
struct ProcessExit {
  int status;
};

/// Starts a run on `files`, which must outlive it, with nothing shown yet.
void Load(const Files& files);

/// What the run has shown so far.
[[nodiscard]] const Shown& Captured();

}  // namespace checker::platform::in_memory
