// A stretch runs one pass over the input's window and one over the output's,
// which pack both sides' words without their blanks, then compares the two
// packed streams. It keeps the words up to the first that differs, that takes
// a line past the width, or that either pass did not reach; the plain passes
// then meet whatever stopped it, and judge it in the order the rules give.
#include "check/fast/stretch.h"

#include <algorithm>
#include <cstddef>

#include "check/rule/layout_rule.h"
#include "framework/in_stream.h"
#include "text/contract.h"

namespace checker::stretch {

namespace {

// A pass over the input takes up to this many blocks, and one over the output
// up to twice as many, as its gaps may be wider.
constexpr std::size_t kInputBlocks = 256;
constexpr std::size_t kOutputBlocks = 2 * kInputBlocks;
// A stretch never holds more than a window: its scratch needs no more room.
static_assert(kOutputBlocks * kBlock <= InStream::kBufferSize, "a stretch fits in one buffer");

struct Scratch {
  InputBlock inFacts[kInputBlocks];
  OutputBlock outFacts[kOutputBlocks];
  unsigned char packedIn[kInputBlocks * kBlock + kPackSlack];
  unsigned char packedOut[kOutputBlocks * kBlock + kPackSlack];
};

Scratch scratch;

// The place of the separator after word n (from 1) in a pass's blocks, which hold at least n words.
template <class Fact>
std::size_t PlaceOf(const Fact* facts, std::size_t blocks, std::uint32_t n) {
  CHECKER_EXPECTS(n >= 1 && blocks >= 1 && facts[0].wordsBefore == 0);
  const Fact* block =
      std::upper_bound(facts, facts + blocks, n - 1,
                       [](std::uint32_t words, const Fact& f) { return words < f.wordsBefore; }) -
      1;
  std::uint64_t separators = block->separators;
  for (std::uint32_t i = n - 1 - block->wordsBefore; i > 0; --i) separators &= separators - 1;
  return static_cast<std::size_t>(block - facts) * kBlock +
         static_cast<std::size_t>(__builtin_ctzll(separators));
}

}  // namespace

bool Take(const Kernels& kernels, const unsigned char* out, const unsigned char* outEnd,
          const unsigned char* in, const unsigned char* inEnd, std::int64_t lineLength,
          std::int16_t width, Taken& taken) {
  const std::size_t outBlocks =
      std::min(static_cast<std::size_t>(outEnd - out) / kBlock, kOutputBlocks);
  // The input mostly needs no more blocks than the output for the same words.
  const std::size_t inBlocks =
      std::min({static_cast<std::size_t>(inEnd - in) / kBlock, kInputBlocks, outBlocks + 1});
  if (outBlocks == 0 || inBlocks == 0) return false;
  // The kernels read whole blocks, all within the windows.
  CHECKER_EXPECTS(out + outBlocks * kBlock <= outEnd && in + inBlocks * kBlock <= inEnd);

  const Pass input = kernels.scanInput(in, inBlocks, UINT32_MAX, scratch.inFacts, scratch.packedIn);
  if (input.words == 0) return false;
  const Pass output =
      kernels.scanOutput(out, outBlocks, OutputTally{lineLength, 0, 0}, LongestLine(width),
                         input.words, scratch.outFacts, scratch.packedOut);
  // Each pass took blocks it was given and packed at most their bytes, so
  // that its stores and the comparison's reads past them stay in the slack.
  CHECKER_EXPECTS(input.blocks <= inBlocks && input.packed <= kBlock * input.blocks);
  CHECKER_EXPECTS(output.blocks <= outBlocks && output.packed <= kBlock * output.blocks);
  std::uint32_t words = std::min({input.words, output.words, output.wordsBeforeLongLine});
  // Words packed alike on both sides up to their separators are the same words.
  const std::size_t both = std::min(input.packed, output.packed);
  const std::size_t same = kernels.commonPrefix(scratch.packedIn, scratch.packedOut, both);
  if (same < both)
    words = std::min(words, static_cast<std::uint32_t>(std::count(
                                scratch.packedIn, scratch.packedIn + same, kPackedSeparator)));
  if (words == 0) return false;

  const std::size_t outStop = PlaceOf(scratch.outFacts, output.blocks, words);
  const std::size_t inStop = PlaceOf(scratch.inFacts, input.blocks, words);
  const std::size_t block = outStop / kBlock;
  const OutputTally at = kernels.tallyUpTo(out + block * kBlock, scratch.outFacts[block].before,
                                           static_cast<unsigned>(outStop % kBlock));
  taken = {out + outStop, in + inStop, at.cubes, at.length};
  return true;
}

}  // namespace checker::stretch
