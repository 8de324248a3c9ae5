// Stretches of the word loop: many words of both files checked at once from
// the facts of the kernels, kept only as far as every one of them passes.
// The fast path's words:
// - block: 64 bytes of one file, which the kernels see as bit masks, bit i for byte i;
// - pass: one kernel's run over the blocks of one window, which returns facts
//   (separators, word counts, the words packed, the output's measures), never a verdict;
// - stretch: a pass over each window, the two packed streams compared, and the
//   words counted up to the first that differs or breaks the rule;
// - take: to keep a stretch's words, both streams moving on past them and the
//   output's gaps and line measured as the byte-wise passes measure them.
#pragma once

#include <cstdint>

#include "check/fast/stretch_kernels.h"

namespace checker::stretch {

/// What a stretch took: where each side stops (at the separator after its
/// last word), the cubes of the output's gaps before its words and its line's
/// length at the stop.
struct Taken {
  const unsigned char* outStop;
  const unsigned char* inStop;
  std::uint64_t cubes;
  std::int64_t lineLength;
};

/// Checks as many whole words as both windows hold, from the output in the gap
/// before a word (with its line `lineLength` long) and the input at a word:
/// the words the same, and no line of the output past the width. Takes the
/// words before the first that would not pass, and false where that is the
/// first. Reads whole blocks within the windows only.
[[nodiscard]] bool Take(const Kernels& kernels, const unsigned char* out,
                        const unsigned char* outEnd, const unsigned char* in,
                        const unsigned char* inEnd, std::int64_t lineLength, std::int16_t width,
                        Taken& taken);

}  // namespace checker::stretch
