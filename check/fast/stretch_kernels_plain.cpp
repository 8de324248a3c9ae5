// The kernels byte by byte: the reference that the fast forms must match fact
// for fact. Only the tests run it; without a fast form the checker reads sixteen bytes at a time.
#include <algorithm>

#include "check/fast/stretch_kernels.h"
#include "check/rule/layout_rule.h"
#include "text/end_mark.h"

namespace checker::stretch {

namespace {

// The output's tally as the bytes go by: the cubes of the runs that ended,
// and the spaces of the run that is open.
struct Meter {
  std::int64_t length;
  std::uint64_t ended;
  std::uint64_t gap;

  static std::uint64_t Cube(std::uint64_t gap) {
    return static_cast<std::uint64_t>(SaturatingCube(static_cast<std::int64_t>(gap)));
  }
  explicit Meter(OutputTally m) : length(m.length), ended(m.cubes - Cube(m.open)), gap(m.open) {}
  OutputTally Now() const { return {length, ended + Cube(gap), gap}; }

  // A break ends the line, which adds nothing to it; any other byte adds one.
  void Step(unsigned char c) {
    length = IsLineBreak(c) ? 0 : length + 1;
    if (IsRunByte(c)) {
      gap += IsGapSpace(c);
    } else {
      ended += Cube(gap);
      gap = 0;
    }
  }
};

// Packs bytes as they go by: a word's bytes as they are, and its separator, the
// first blank after it, as one space, counted and marked in the block's mask.
struct Packer {
  bool blankBefore = true;

  void Step(unsigned char c, unsigned i, std::uint64_t& separators, Pass& pass,
            unsigned char* packed) {
    if (!IsBlank(c)) {
      packed[pass.packed++] = c;
    } else if (!blankBefore) {
      separators |= std::uint64_t{1} << i;
      packed[pass.packed++] = kPackedSeparator;
      ++pass.words;
    }
    blankBefore = IsBlank(c);
  }
};

bool AnyBlank(const unsigned char* p) { return std::any_of(p, p + kBlock, IsBlank); }

Pass ScanOutput(const unsigned char* p, std::size_t blocks, OutputTally start, std::int64_t longest,
                std::uint32_t enough, OutputBlock* facts, unsigned char* packed) {
  Pass pass;
  Meter meter(start);
  Packer packer;
  for (; pass.blocks < blocks && pass.words < enough && pass.wordsBeforeLongLine == UINT32_MAX;
       ++pass.blocks) {
    const unsigned char* block = p + kBlock * pass.blocks;
    if (!AnyBlank(block) || std::all_of(block, block + kBlock, IsRunByte)) break;
    OutputBlock& fact = facts[pass.blocks];
    fact = {0, meter.Now(), pass.words};
    for (unsigned i = 0; i < kBlock; ++i) {
      const unsigned char c = block[i];
      packer.Step(c, i, fact.separators, pass, packed);
      if (IsLineBreak(c) && meter.length > longest && pass.wordsBeforeLongLine == UINT32_MAX)
        pass.wordsBeforeLongLine = pass.words;
      meter.Step(c);
    }
  }
  pass.after = meter.Now();
  return pass;
}

Pass ScanInput(const unsigned char* p, std::size_t blocks, std::uint32_t enough, InputBlock* facts,
               unsigned char* packed) {
  Pass pass;
  Packer packer;
  for (; pass.blocks < blocks && pass.words < enough; ++pass.blocks) {
    const unsigned char* block = p + kBlock * pass.blocks;
    if (!AnyBlank(block) || std::find(block, block + kBlock, EofMark) != block + kBlock) break;
    InputBlock& fact = facts[pass.blocks];
    fact = {0, pass.words};
    for (unsigned i = 0; i < kBlock; ++i) packer.Step(block[i], i, fact.separators, pass, packed);
  }
  return pass;
}

OutputTally TallyUpTo(const unsigned char* p, OutputTally before, unsigned end) {
  Meter meter(before);
  for (unsigned i = 0; i < end; ++i) meter.Step(p[i]);
  return meter.Now();
}

std::size_t CommonPrefix(const unsigned char* a, const unsigned char* b, std::size_t n) {
  return static_cast<std::size_t>(std::mismatch(a, a + n, b).first - a);
}

}  // namespace

const Kernels kPlainKernels = {ScanOutput, ScanInput, TallyUpTo, CommonPrefix};

}  // namespace checker::stretch
