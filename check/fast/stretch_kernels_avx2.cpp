// The kernels with AVX2: each block becomes bit masks of its blanks, spaces
// and runs in a few vector steps, its words are packed by shuffles, the cubes of
// its gaps and its lines come from the masks, all with no work per word.
// Compiled for AVX2 function by function, so that the program runs on any
// x86-64 and picks these only where the processor has them.
#include "check/fast/stretch_kernels.h"
#include "check/rule/layout_rule.h"
#include "text/end_mark.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <cpuid.h>
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#define AVX2_TARGET __attribute__((target("avx2,bmi,bmi2,lzcnt,popcnt")))

namespace checker::stretch {

namespace {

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

constexpr ShuffleRow kBlankRow = RowOf(IsBlank);
constexpr ShuffleRow kRunRow = RowOf(IsRunByte);
static_assert(RowHolds(kBlankRow, IsBlank),
              "one blank for each low four bits, none of them 0 or from 128 on");
static_assert(RowHolds(kRunRow, IsRunByte), "one run byte for each low four bits");
static_assert(IsGapSpace(' ') && !IsGapSpace('\t'), "the gap's spaces are the bytes 32");
static_assert(kPackedSeparator == ' ', "the packed separator is the byte the space vectors hold");

// Shuffle orders for packing eight bytes: entry m lists the places of m's set
// bits in order (plus `offset`), the rest 0x80, which gives a zero byte.
// Both halves' orders in one table, so that one base register serves both.
struct PackOrders {
  unsigned char at[2][256][8];
};

constexpr PackOrders MakePackOrders() {
  PackOrders orders{};
  for (unsigned half = 0; half < 2; ++half)
    for (unsigned m = 0; m < 256; ++m) {
      unsigned n = 0;
      for (unsigned i = 0; i < 8; ++i)
        if (m >> i & 1) orders.at[half][m][n++] = static_cast<unsigned char>(i + 8 * half);
      for (; n < 8; ++n) orders.at[half][m][n] = 0x80;
    }
  return orders;
}

alignas(64) constexpr PackOrders kPackOrders = MakePackOrders();

// Packing a block writes its 64 bytes' room from where its packed bytes start,
// and the comparison reads a block at a time.
static_assert(kPackSlack >= kBlock, "a packed buffer keeps a block's room after its bytes");

AVX2_TARGET inline __m256i Row(const ShuffleRow& row) {
  const __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.at));
  return _mm256_broadcastsi128_si256(half);
}

AVX2_TARGET inline std::uint64_t Bits(__m256i low, __m256i high) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

AVX2_TARGET inline unsigned Count(std::uint64_t bits) {
  return static_cast<unsigned>(_mm_popcnt_u64(bits));
}

AVX2_TARGET inline __m256i Members(__m256i row, __m256i v) {
  return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(row, v), v);
}

// Whether the end mark is among the 64: the data end there.
AVX2_TARGET inline bool AnyEndMark(__m256i a, __m256i b) {
  const __m256i mark = _mm256_set1_epi8(static_cast<char>(EofMark));
  const __m256i found = _mm256_or_si256(_mm256_cmpeq_epi8(a, mark), _mm256_cmpeq_epi8(b, mark));
  return !_mm256_testz_si256(found, found);
}

// The bits of a block up to and including bit `at` (0 to 63).
inline std::uint64_t UpTo(unsigned at) { return (std::uint64_t{2} << at) - 1; }

// A separator is the first blank after a word: each one ends a word. `before`
// holds whether the byte before the block is a blank, and moves on to its last.
inline std::uint64_t Separators(std::uint64_t blanks, std::uint64_t& before) {
  const std::uint64_t separators = blanks & ~((blanks << 1) | before);
  before = blanks >> 63;
  return separators;
}

// Level j of a run is its j-th space: a run of g spaces has spaces at levels 1
// to g, and g³ is the sum over its levels of j³ - (j-1)³, which is 1 at level 1
// and 6(j-1) above it. So the cubes are the count of level 1 plus 6(j-1) times
// the count of each level j; a level follows from the one below it by one step
// on and then across any tabs, which continue a run but are not spaces.
inline std::uint64_t LevelUp(std::uint64_t level, std::uint64_t spaces, std::uint64_t tabs) {
  // Adding the tabs carries a step that lands on a tab on to the first byte
  // after its tabs. No step lands where such a carry does (that byte follows a
  // tab, not a space), so no two carries meet.
  return spaces & ((level << 1) + tabs);
}

// The weights as RunCubes sums them: every space 1, and each at level 2 or above
// 6(j - 1) more for every level j from 2 up to its own, make the rule's cube.
constexpr bool LevelsMakeCubes() {
  for (std::int64_t gap = 0; gap < 128; ++gap) {
    std::int64_t sum = gap;
    for (std::int64_t j = 2; j <= gap; ++j)
      sum += 6 * (j - 1) * (gap - j + 1);  // gap - j + 1 spaces reach level j
    if (sum != SaturatingCube(gap)) return false;
  }
  return true;
}
static_assert(LevelsMakeCubes(), "the levels' weights sum to each gap's cube");

// A run that crosses a block's start, x spaces before it and y after: the
// blocks' levels count x³ and y³, and its cube (x + y)³ needs this more.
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

// The sum of the levels' weights over one block's runs, each cut at its edges.
AVX2_TARGET inline std::uint64_t RunCubes(std::uint64_t runs, std::uint64_t spaces) {
  const std::uint64_t tabs = runs & ~spaces;
  // Levels 2 and 3 without a branch: gaps of up to three spaces are the common case.
  const std::uint64_t second = LevelUp(spaces, spaces, tabs);
  std::uint64_t sum = Count(spaces);
  if (!second) return sum;
  const std::uint64_t third = LevelUp(second, spaces, tabs);
  sum += 6 * Count(second) + 12 * Count(third);
  std::uint64_t level = third;
  for (std::uint64_t weight = 18; (level = LevelUp(level, spaces, tabs)) != 0; weight += 6)
    sum += weight * Count(level);
  return sum;
}

// The measure on over a block's masks, up to bit `end`. The block's cubes cut a
// run that crosses its start in two; the open run goes on where the block ends in one.
AVX2_TARGET inline OutputTally Measured(OutputTally m, std::uint64_t runs, std::uint64_t spaces,
                                        std::uint64_t breaks, unsigned end) {
  const std::uint64_t within = end == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << end) - 1;
  runs &= within;
  spaces &= within;
  breaks &= within;
  const unsigned lead = static_cast<unsigned>(_tzcnt_u64(~runs));
  const std::uint64_t first = Count(_bzhi_u64(spaces, lead));
  OutputTally after;
  after.cubes = m.cubes + RunCubes(runs, spaces) + CrossingExtra(m.open, first);
  const std::uint64_t others = ~runs & within;  // the bytes no run holds
  if (others == 0) {
    after.open = m.open + first;
  } else {
    const unsigned last = 63 - static_cast<unsigned>(_lzcnt_u64(others));
    after.open = Count(spaces & ~UpTo(last));
  }
  after.length =
      breaks ? static_cast<std::int64_t>(end) - 64 + static_cast<std::int64_t>(_lzcnt_u64(breaks))
             : m.length + end;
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
  std::uint64_t Unreached(std::uint64_t breaks) const {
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
AVX2_TARGET inline std::uint64_t LongLineEnds(std::int64_t length, std::int64_t longest,
                                              std::uint64_t breaks, const Smear& smear) {
  const std::uint64_t first = _blsi_u64(breaks);
  std::uint64_t ends = length + static_cast<std::int64_t>(_tzcnt_u64(breaks)) > longest ? first : 0;
  if (kNarrow) ends |= breaks & ~first & (smear.Unreached(breaks) << 1);
  return ends;
}

// Packs the bytes of two normalised halves of a block whose bit is set in
// `keep` to `to`; writes up to 64 bytes from `to`.
AVX2_TARGET inline unsigned Pack(__m256i a, __m256i b, std::uint64_t keep, unsigned char* to) {
  unsigned char groups[8];  // keep, eight bits for each eight bytes
  std::memcpy(groups, &keep, sizeof groups);
  const __m128i lanes[4] = {_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1),
                            _mm256_castsi256_si128(b), _mm256_extracti128_si256(b, 1)};
  unsigned n = 0;
  for (unsigned lane = 0; lane < 4; ++lane) {
    const unsigned low = groups[2 * lane], high = groups[2 * lane + 1];
    const __m128i orders = _mm_castps_si128(_mm_loadh_pi(
        _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPackOrders.at[0][low]))),
        reinterpret_cast<const __m64*>(kPackOrders.at[1][high])));
    const __m128i packed = _mm_shuffle_epi8(lanes[lane], orders);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + n), packed);
    n += Count(low);
    _mm_storeh_pi(reinterpret_cast<__m64*>(to + n),
                  _mm_castsi128_ps(packed));  // unaligned, as movhps allows
    n += Count(high);
  }
  return n;
}

// Drops byte `at` of the 64 in a and b, 64 for none: the bytes after it move
// down by one, and a zero comes in at the end.
AVX2_TARGET inline void DropByte(__m256i& a, __m256i& b, unsigned at) {
  const __m256i iotaA =
      _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                       22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
  const __m256i iotaB = _mm256_add_epi8(iotaA, _mm256_set1_epi8(32));
  const __m256i nextA = _mm256_alignr_epi8(_mm256_permute2x128_si256(a, b, 0x21), a, 1);
  const __m256i nextB = _mm256_alignr_epi8(_mm256_permute2x128_si256(b, b, 0x81), b, 1);
  const __m256i before = _mm256_set1_epi8(static_cast<char>(static_cast<int>(at) - 1));
  a = _mm256_blendv_epi8(a, nextA, _mm256_cmpgt_epi8(iotaA, before));
  b = _mm256_blendv_epi8(b, nextB, _mm256_cmpgt_epi8(iotaB, before));
}

// Pack for a block that drops at most one byte, as most blocks do where gaps
// are single blanks: the drop is shifted out in the registers, and the 64
// bytes stored whole, of which 64 less the drops count.
AVX2_TARGET inline unsigned PackOne(__m256i a, __m256i b, std::uint64_t dropped,
                                    unsigned char* to) {
  DropByte(a, b, static_cast<unsigned>(_tzcnt_u64(dropped)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), a);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), b);
  return 64 - (dropped != 0);
}

// The same for two drops.
AVX2_TARGET inline unsigned PackTwo(__m256i a, __m256i b, std::uint64_t dropped,
                                    unsigned char* to) {
  const unsigned first = static_cast<unsigned>(_tzcnt_u64(dropped));
  const unsigned second = static_cast<unsigned>(_tzcnt_u64(_blsr_u64(dropped)));
  DropByte(a, b, first);
  DropByte(a, b, second - 1);  // its place once the first is gone
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), a);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), b);
  return 64 - Count(dropped);
}

struct Block {
  __m256i a, b, blankA, blankB;
  std::uint64_t blanks, spaces, runs;
};

AVX2_TARGET inline Block Classify(const unsigned char* p, __m256i blankRow, __m256i runRow) {
  Block k;
  k.a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  k.b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  k.blankA = Members(blankRow, k.a);
  k.blankB = Members(blankRow, k.b);
  k.blanks = Bits(k.blankA, k.blankB);
  k.runs = Bits(Members(runRow, k.a), Members(runRow, k.b));
  const __m256i space = _mm256_set1_epi8(' ');
  k.spaces = Bits(_mm256_cmpeq_epi8(k.a, space), _mm256_cmpeq_epi8(k.b, space));
  return k;
}

template <bool kNarrow>
AVX2_TARGET Pass ScanOutputOf(const unsigned char* p, std::size_t blocks, OutputTally start,
                              std::int64_t longest, std::uint32_t enough, OutputBlock* facts,
                              unsigned char* packed) {
  const __m256i blankRow = Row(kBlankRow), runRow = Row(kRunRow), space = _mm256_set1_epi8(' ');
  const Smear smear(kNarrow ? longest : 0);
  std::uint64_t before = 1;
  std::uint32_t words = 0, inWidth = UINT32_MAX;
  unsigned char* to = packed;
  std::int64_t length = start.length;
  std::uint64_t cubes = start.cubes, open = start.open;
  OutputBlock* fact = facts;
  // The next block is classified while this one is packed and measured, which
  // gives the processor work that does not wait on this block's steps.
  // (The last block is classified again rather than one past the blocks.)
  const unsigned char* const last = p + kBlock * (blocks - 1);
  Block next = Classify(p, blankRow, runRow);
  for (const unsigned char *q = p, *end = p + kBlock * blocks; q != end && words < enough;
       q += kBlock, ++fact) {
    const Block k = next;
    next = Classify(std::min(q + kBlock, last), blankRow, runRow);
    // A block with no blank (a word that may pass 255 bytes) and one of only
    // spaces and tabs (a run that may grow past any bound) are left to the passes.
    if (!k.blanks || k.runs == ~std::uint64_t{0}) break;
    const std::uint64_t breaks = k.blanks & ~k.runs;
    const std::uint64_t separators = Separators(k.blanks, before);
    *fact = {separators, {length, cubes, open}, words};

    // A line past the width ended: rare, and then the pass ends with this block.
    const std::uint64_t longEnds = LongLineEnds<kNarrow>(length, longest, breaks, smear);
    const bool past = longEnds != 0;
    if (past)
      inWidth = words + Count(separators & UpTo(static_cast<unsigned>(_tzcnt_u64(longEnds))));

    const std::uint64_t dropped = k.blanks & ~separators;
    const __m256i a = _mm256_blendv_epi8(k.a, space, k.blankA),
                  c = _mm256_blendv_epi8(k.b, space, k.blankB);
    // The output's blocks drop nothing where its gaps are single blanks and its
    // lines end in one byte; one or two each where they end in CR LF.
    if (!dropped) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), a);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), c);
      to += 64;
    } else if (_blsr_u64(dropped) == 0) {
      to += PackOne(a, c, dropped, to);
    } else if (Count(dropped) == 2) {
      to += PackTwo(a, c, dropped, to);
    } else {
      to += Pack(a, c, ~dropped, to);
    }

    // The cubes cut a run that crosses the block's start in two.
    const std::uint64_t first =
        Count(_bzhi_u64(k.spaces, static_cast<unsigned>(_tzcnt_u64(~k.runs))));
    cubes += RunCubes(k.runs, k.spaces) + CrossingExtra(open, first);
    open = Count(k.spaces & ~(~std::uint64_t{0} >> _lzcnt_u64(~k.runs)));
    length = breaks ? static_cast<std::int64_t>(_lzcnt_u64(breaks)) : length + 64;
    words += Count(separators);
    if (past) {
      ++fact;
      break;
    }
  }
  Pass pass;
  pass.blocks = static_cast<std::size_t>(fact - facts);
  pass.packed = static_cast<std::size_t>(to - packed);
  pass.words = words;
  pass.wordsBeforeLongLine = inWidth;
  pass.after = {length, cubes, open};
  return pass;
}

AVX2_TARGET Pass ScanOutput(const unsigned char* p, std::size_t blocks, OutputTally start,
                            std::int64_t longest, std::uint32_t enough, OutputBlock* facts,
                            unsigned char* packed) {
  if (blocks == 0) {  // nothing to read, not even ahead
    Pass none;
    none.after = start;
    return none;
  }
  return longest >= 0 && longest < 63
             ? ScanOutputOf<true>(p, blocks, start, longest, enough, facts, packed)
             : ScanOutputOf<false>(p, blocks, start, longest, enough, facts, packed);
}

// The input's pass so far.
struct InputPass {
  std::uint64_t before = 1;
  std::uint32_t words = 0;
  std::size_t packed = 0, blocks = 0;
};

// Input blocks up to `last`, while they take words; false where one stops the
// pass. Blocks of the input mostly drop one byte or none. Where drops come and
// go, which of the two is hard to foresee: one form serves both with no branch
// between them. Where no block drops anything (kClean), blocks are stored as
// they are, and a branch on it is foreseen.
template <bool kClean>
AVX2_TARGET inline bool ScanInputBlocks(const unsigned char* p, std::size_t last,
                                        std::uint32_t enough, InputBlock* facts,
                                        unsigned char* packed, InputPass& pass) {
  const __m256i blankRow = Row(kBlankRow), space = _mm256_set1_epi8(' ');
  for (; pass.blocks < last && pass.words < enough; ++pass.blocks) {
    const unsigned char* q = p + kBlock * pass.blocks;
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32));
    const __m256i blankA = Members(blankRow, a), blankC = Members(blankRow, c);
    const std::uint64_t blanks = Bits(blankA, blankC);
    if (!blanks || AnyEndMark(a, c)) return false;
    const std::uint64_t separators = Separators(blanks, pass.before);
    facts[pass.blocks] = {separators, pass.words};
    pass.words += Count(separators);
    const std::uint64_t dropped = blanks & ~separators;
    const __m256i low = _mm256_blendv_epi8(a, space, blankA),
                  high = _mm256_blendv_epi8(c, space, blankC);
    unsigned char* to = packed + pass.packed;
    if (kClean && !dropped) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), low);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), high);
      pass.packed += 64;
    } else if (_blsr_u64(dropped) == 0) {
      pass.packed += PackOne(low, high, dropped, to);
    } else if (Count(dropped) == 2) {
      pass.packed += PackTwo(low, high, dropped, to);
    } else {
      pass.packed += Pack(low, high, ~dropped, to);
    }
  }
  return true;
}

AVX2_TARGET Pass ScanInput(const unsigned char* p, std::size_t blocks, std::uint32_t enough,
                           InputBlock* facts, unsigned char* packed) {
  // A few blocks tell which form suits the rest: clean ones pack to their own size.
  constexpr std::size_t kLook = 8;
  InputPass pass;
  if (ScanInputBlocks<false>(p, std::min(blocks, kLook), enough, facts, packed, pass)) {
    if (pass.packed == kBlock * pass.blocks) {
      ScanInputBlocks<true>(p, blocks, enough, facts, packed, pass);
    } else {
      ScanInputBlocks<false>(p, blocks, enough, facts, packed, pass);
    }
  }
  Pass result;
  result.blocks = pass.blocks;
  result.packed = pass.packed;
  result.words = pass.words;
  return result;
}

AVX2_TARGET OutputTally TallyUpTo(const unsigned char* p, OutputTally before, unsigned end) {
  const Block k = Classify(p, Row(kBlankRow), Row(kRunRow));
  return Measured(before, k.runs, k.spaces, k.blanks & ~k.runs, end);
}

AVX2_TARGET std::size_t CommonPrefix(const unsigned char* a, const unsigned char* b,
                                     std::size_t n) {
  // 64 bytes a step, as packed buffers have room for.
  for (std::size_t i = 0; i < n; i += 64) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    const __m256i z = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i + 32));
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i + 32));
    const std::uint64_t same = Bits(_mm256_cmpeq_epi8(x, y), _mm256_cmpeq_epi8(z, w));
    if (same != ~std::uint64_t{0})
      return std::min(n, i + static_cast<std::size_t>(_tzcnt_u64(~same)));
  }
  return n;
}

constexpr Kernels kKernels = {ScanOutput, ScanInput, TallyUpTo, CommonPrefix};

}  // namespace

const Kernels* const kAvx2Kernels = &kKernels;

bool Avx2KernelsRun() {
  __builtin_cpu_init();
  // Not every compiler's __builtin_cpu_supports knows LZCNT: it is asked of cpuid.
  unsigned eax, ebx, ecx, edx;
  const bool lzcnt = __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) && (ecx & bit_LZCNT);
  return lzcnt && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

}  // namespace checker::stretch

#else

namespace checker::stretch {
const Kernels* const kAvx2Kernels = nullptr;
bool Avx2KernelsRun() { return false; }
}  // namespace checker::stretch

#endif
