// A built program against the in-memory judge on the same files: what a judge
// sees of the program must be what the judge in memory gives.
#pragma once

#include <string>

#include "check/fast/implementation.h"
#include "fuzz/in_memory.h"

namespace harness {

/// A test's three files; a missing output is named but never written.
struct ThreeFiles {
  std::string input, output, answer;
  bool outputMissing = false;
};

/// Writes `files` to a fresh workspace, judges them in memory with
/// `implementation` and runs `program` on them without a terminal (its line
/// then goes to standard error), asking both for a result file when
/// `resultFile`: the exit status, the console's bytes and the result file
/// must be the same, and the program must print nothing else. Returns the
/// judgement in memory.
checker::in_memory::Judgement ExpectJudgedAlike(const std::string& program, const ThreeFiles& files,
                                                checker::Implementation implementation,
                                                bool resultFile);

}  // namespace harness
