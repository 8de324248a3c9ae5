// A test proven before anyone submits: the minimum is known from the input
// alone (check/rule/layout_rule.h), so the jury's answer can be held to it.
#pragma once

namespace checker::prove {

/// What a test is found to be, as explain's exit status; the worse of two is
/// the one with the higher Rank.
enum Finding : int {
  Sound = 0,       ///< the answer is the minimum, 0, and every word fits
  NoOutput = 1,    ///< no output can be accepted: no valid layout, or an answer below 0
  AboveLeast = 4,  ///< the answer is above the minimum 0, which one word a line beats
  Broken = 5,      ///< a file of the test is missing, unreadable or malformed
};

/// Proves the test of `input` and `answer`, reading them as the checker does
/// (a broken file gets the checker's own failure), writes the finding on
/// standard output, and ends the process with it as the exit status: in
/// Russian and English with the details in English, or, `asOneLine`, as the
/// one line of a folder's listing.
[[noreturn]] void ProveTest(const char* input, const char* answer, bool asOneLine);

/// The option that proves one test as the line of a folder's listing, for
/// the process that ProveFolder starts: `entry OPTION <input> <answer>`.
inline constexpr const char* kOneTest = "--test-line";

/// Proves each test under `folder`, found by the judges' namings, one line
/// each, then the total; names an input with no answer and an answer with no
/// input. Each test is proven by `entry` (the program's main, which must
/// take kOneTest) in a process of its own. Returns the worst finding (a
/// missing file is Broken).
int ProveFolder(const char* folder, int (*entry)(int, char**));

}  // namespace checker::prove
