// What the fast kernels make of a block once it is bit masks (bit i for byte
// i): its separators, the cubes of its gaps, its tally and the lines that pass
// the width, the same for every vector width. Plain integer steps, inlined
// into each kernel and compiled there for its processor; the byte tables the
// vector steps classify with, generated from the rule.
#pragma once

#include <bit>
#include <cstdint>

#include "check/fast/stretch_kernels.h"
#include "check/rule/layout_rule.h"
#include "text/contract.h"

#define STRETCH_INLINE [[gnu::always_inline]] inline

namespace checker::stretch::masks {

// A set of bytes that a shuffle finds: a byte belongs exactly when the row's
// entry at its low four bits equals it. Bytes of 128 and above pick 0, which
// they never equal; an entry with no member holds 128, which no byte below 128 equals.
struct ShuffleRow {
  unsigned char at[16];
};

constexpr ShuffleRow RowOf(bool (*member)(unsigned char)) {
  ShuffleRow row{};
  for (auto& entry : row.at) entry = 128;
  for (unsigned c = 1; c < 128; ++c)
    if (member(static_cast<unsigned char>(c))) row.at[c & 15] = static_cast<unsigned char>(c);
  return row;
}

// What the shuffle and the comparison make of byte c.
constexpr bool Picks(const ShuffleRow& row, unsigned c) { return c < 128 && row.at[c & 15] == c; }

constexpr bool RowHolds(const ShuffleRow& row, bool (*member)(unsigned char)) {
  for (unsigned c = 0; c < 256; ++c)
    if (Picks(row, c) != member(static_cast<unsigned char>(c))) return false;
  return true;
}

inline constexpr ShuffleRow kBlankRow = RowOf(IsBlank);
inline constexpr ShuffleRow kRunRow = RowOf(IsRunByte);
static_assert(RowHolds(kBlankRow, IsBlank),
              "one blank for each low four bits, none of them 0 or from 128 on");
static_assert(RowHolds(kRunRow, IsRunByte), "one run byte for each low four bits");
static_assert(IsGapSpace(' ') && !IsGapSpace('\t'), "the gap's spaces are the bytes 32");
static_assert(kPackedSeparator == ' ', "the packed separator is the byte the space vectors hold");

STRETCH_INLINE unsigned Count(std::uint64_t bits) {
  return static_cast<unsigned>(std::popcount(bits));
}

// The bits of a block up to and including bit `at` (0 to 63).
STRETCH_INLINE std::uint64_t UpTo(unsigned at) { return (std::uint64_t{2} << at) - 1; }

// The bits of `bits` below bit `n` (0 to 63: a block that is all spaces and
// tabs never reaches a step, and a tally ends within its block).
STRETCH_INLINE std::uint64_t Below(std::uint64_t bits, unsigned n) {
  CHECKER_EXPECTS(n < 64);
  return bits & ((std::uint64_t{1} << n) - 1);
}

// A separator is the first blank after a word: each one ends a word. `before`
// holds whether the byte before the block is a blank, and moves on to its last.
STRETCH_INLINE std::uint64_t Separators(std::uint64_t blanks, std::uint64_t& before) {
  const std::uint64_t separators = blanks & ~((blanks << 1) | before);
  before = blanks >> 63;
  return separators;
}

// Level j of a run is its j-th space: a run of g spaces has spaces at levels 1
// to g, and g³ is the sum over its levels of j³ - (j-1)³, which is 1 at level 1
// and 6(j-1) above it. So the cubes are the count of level 1 plus 6(j-1) times
// the count of each level j; a level follows from the one below it by one step
// on and then across any tabs, which continue a run but are not spaces.
STRETCH_INLINE std::uint64_t LevelUp(std::uint64_t level, std::uint64_t spaces,
                                     std::uint64_t tabs) {
  // Adding the tabs carries a step that lands on a tab on to the first byte
  // after its tabs. No step lands where such a carry does (that byte follows a
  // tab, not a space), so no two carries meet.
  return spaces & ((level << 1) + tabs);
}

// The weights as RunCubes sums them for gaps of up to three: every space 1,
// each at level 2 or above 6 more and each at level 3 12 more, make the rule's cube.
constexpr bool LevelsMakeCubes() {
  for (std::int64_t gap = 0; gap <= 3; ++gap) {
    const std::int64_t second = gap >= 2 ? gap - 1 : 0, third = gap >= 3 ? gap - 2 : 0;
    if (gap + 6 * second + 12 * third != SaturatingCube(gap)) return false;
  }
  return true;
}
static_assert(LevelsMakeCubes(), "the levels' weights sum to each gap's cube");

// A run that crosses a block's start, x spaces before it and y after: the
// blocks' cubes count x³ and y³, and its cube (x + y)³ needs this more.
constexpr std::uint64_t CrossingExtra(std::uint64_t x, std::uint64_t y) {
  return 3 * x * y * (x + y);
}
static_assert(
    [] {
      for (std::int64_t x = 0; x < 64; ++x)
        for (std::int64_t y = 0; y < 64; ++y)
          if (SaturatingCube(x + y) != SaturatingCube(x) + SaturatingCube(y) +
                                           static_cast<std::int64_t>(CrossingExtra(x, y)))
            return false;
      return true;
    }(),
    "a crossing run's cube from its two parts");

// The cube of each run of the block in turn: for gaps of four spaces and more.
STRETCH_INLINE std::uint64_t CubesRunByRun(std::uint64_t runs, std::uint64_t spaces) {
  std::uint64_t sum = 0;
  auto next = [&] {
    // Adding the lowest bit carries through the lowest run and clears it.
    const std::uint64_t rest = runs + (runs & (~runs + 1));
    sum += static_cast<std::uint64_t>(SaturatingCube(Count(runs & ~rest & spaces)));
    runs &= rest;
  };
  // Four runs with no branch, which a step past the last leaves as they are;
  // blocks of wide gaps hold about that many. Then the rest, if any.
  next();
  next();
  next();
  next();
  while (runs) next();
  return sum;
}

// How a kernel cubes the runs of a block with a gap of four spaces or more.
using WideCubes = std::uint64_t (*)(std::uint64_t runs, std::uint64_t spaces);

// The cubes of one block's runs, each cut at its edges; a block with a gap
// of four spaces or more goes to `kWide`, which a kernel may keep out of its
// block loop, so that the rare case takes none of the loop's registers.
template <WideCubes kWide = CubesRunByRun>
STRETCH_INLINE std::uint64_t RunCubes(std::uint64_t runs, std::uint64_t spaces) {
  const std::uint64_t tabs = runs & ~spaces;
  // Gaps of up to three spaces, the common case, by their levels with no branch per run.
  const std::uint64_t second = LevelUp(spaces, spaces, tabs);
  const std::uint64_t sum = Count(spaces);
  if (!second) return sum;
  const std::uint64_t third = LevelUp(second, spaces, tabs);
  if (!LevelUp(third, spaces, tabs)) return sum + 6 * Count(second) + 12 * Count(third);
  return kWide(runs, spaces);
}

// The tally on over a block's masks, up to bit `end`. The block's cubes cut a
// run that crosses its start in two; the open run goes on where the block ends in one.
STRETCH_INLINE OutputTally Tallied(OutputTally m, std::uint64_t runs, std::uint64_t spaces,
                                   std::uint64_t breaks, unsigned end) {
  runs = Below(runs, end);
  spaces = Below(spaces, end);
  breaks = Below(breaks, end);
  const std::uint64_t first = Count(Below(spaces, static_cast<unsigned>(std::countr_zero(~runs))));
  OutputTally after;
  after.cubes = m.cubes + RunCubes(runs, spaces) + CrossingExtra(m.open, first);
  const std::uint64_t others = Below(~runs, end);  // the bytes no run holds
  if (others == 0) {
    after.open = m.open + first;
  } else {
    const unsigned last = 63 - static_cast<unsigned>(std::countl_zero(others));
    after.open = Count(spaces & ~UpTo(last));
  }
  after.length =
      breaks ? static_cast<std::int64_t>(end) - 64 + std::countl_zero(breaks) : m.length + end;
  return after;
}

// The bytes of a block that no line break reaches within `longest` bytes
// before them or at them, where longest is below 63: the breaks smeared on by
// that many places, in doubling steps fixed by the width. A break just after
// such a byte ends a line longer than the longest.
class Smear {
 public:
  explicit Smear(std::int64_t longest) {
    unsigned covered = 0, i = 0;
    const unsigned wanted = static_cast<unsigned>(longest);
    for (; 2 * covered + 1 <= wanted; covered = 2 * covered + 1) shifts_[i++] = covered + 1;
    if (covered < wanted) shifts_[i++] = wanted - covered;
  }
  STRETCH_INLINE std::uint64_t Unreached(std::uint64_t breaks) const {
    for (unsigned shift : shifts_) breaks |= breaks << shift;
    return ~breaks;
  }

 private:
  unsigned shifts_[6] = {};  // 0 leaves the smear as it is
};

// The breaks of a block that end a line longer than `longest`: the first, where
// the line that runs on into the block (from `length`) is too long, and in a
// narrow layout those whose line began after an earlier break of the block.
template <bool kNarrow>
STRETCH_INLINE std::uint64_t LongLineEnds(std::int64_t length, std::int64_t longest,
                                          std::uint64_t breaks, const Smear& smear) {
  const std::uint64_t first = breaks & (~breaks + 1);
  std::uint64_t ends = length + std::countr_zero(breaks) > longest ? first : 0;
  if (kNarrow) ends |= breaks & ~first & (smear.Unreached(breaks) << 1);
  return ends;
}

// Widths below 63 are narrow: a block may hold a whole line past them.
inline bool Narrow(std::int64_t longest) { return longest >= 0 && longest < 63; }

// The output's pass from block to block, as every fast form takes it: the
// facts of each block, its words, its tally and the lines past the width;
// `kWide` cubes the blocks with a gap of four spaces or more.
template <bool kNarrow, WideCubes kWide>
class OutputSteps {
 public:
  OutputSteps(OutputTally start, std::int64_t longest)
      : length_(start.length),
        cubes_(start.cubes),
        open_(start.open),
        longest_(longest),
        smear_(kNarrow ? longest : 0) {}

  // Takes a block that holds a blank and a byte that is no space or tab, and
  // writes its facts; returns the blanks its packing drops (all but the
  // separators). True in `past` where a line past the width ends in it.
  STRETCH_INLINE std::uint64_t Take(std::uint64_t blanks, std::uint64_t runs, std::uint64_t spaces,
                                    OutputBlock& fact, bool& past) {
    const std::uint64_t breaks = blanks & ~runs;
    const std::uint64_t separators = Separators(blanks, before_);
    fact = {separators, {length_, cubes_, open_}, words_};
    // A line past the width ended: rare, and then the pass ends with this block.
    const std::uint64_t longEnds = LongLineEnds<kNarrow>(length_, longest_, breaks, smear_);
    past = longEnds != 0;
    if (past)
      inWidth_ =
          words_ + Count(separators & UpTo(static_cast<unsigned>(std::countr_zero(longEnds))));
    // The cubes cut a run that crosses the block's start in two.
    const std::uint64_t first =
        Count(Below(spaces, static_cast<unsigned>(std::countr_zero(~runs))));
    cubes_ += RunCubes<kWide>(runs, spaces) + CrossingExtra(open_, first);
    open_ = Count(spaces & ~(~std::uint64_t{0} >> std::countl_zero(~runs)));
    length_ = breaks ? std::countl_zero(breaks) : length_ + 64;
    words_ += Count(separators);
    return blanks & ~separators;
  }

  [[nodiscard]] std::uint32_t Words() const { return words_; }

  // The pass's result, its blocks and packed bytes counted by the kernel.
  [[nodiscard]] Pass Result(std::size_t blocks, std::size_t packed) const {
    Pass pass;
    pass.blocks = blocks;
    pass.packed = packed;
    pass.words = words_;
    pass.wordsBeforeLongLine = inWidth_;
    pass.after = {length_, cubes_, open_};
    return pass;
  }

 private:
  std::uint64_t before_ = 1;
  std::uint32_t words_ = 0, inWidth_ = UINT32_MAX;
  std::int64_t length_;
  std::uint64_t cubes_, open_;
  std::int64_t longest_;
  Smear smear_;
};

}  // namespace checker::stretch::masks
