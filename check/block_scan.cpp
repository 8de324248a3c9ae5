// The block forms, and the rounds of the word loop built on them. A round takes
// the same number of whole words from both windows, packs each side without its
// blanks and compares the two, and measures the output's gaps and lines on the
// way. It commits only what it has checked to the end; anything unusual (odd
// bytes, very long words or runs, a window's end) it leaves to the passes, and
// where it finds a fault it takes fewer words until the fault lies beyond them,
// so that the passes meet every fault in the order the rules give.
#include "check/block_scan.h"

#include <algorithm>
#include <cstring>

#include "check/gap_scan.h"
#include "check/implementation.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CHECKER_BLOCK_FORMS 1
#include <cpuid.h>
#include <immintrin.h>
#define BLOCK_TARGET __attribute__((target("avx2,bmi,bmi2,lzcnt,popcnt")))
#else
#define CHECKER_BLOCK_FORMS 0
#define BLOCK_TARGET
#endif

namespace checker {

BlockMasks ClassifyBlockPlain(const unsigned char* p) {
  BlockMasks m;
  for (unsigned i = 0; i < 64; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    const bool lineBreak = p[i] == '\n' || p[i] == '\r';
    const bool blank = lineBreak || p[i] == ' ' || p[i] == '\t';
    if (blank) m.blanks |= bit;
    if (p[i] == ' ') m.spaces |= bit;
    if (lineBreak) m.breaks |= bit;
    if (p[i] < 32 && !blank) m.odd |= bit;
  }
  return m;
}

std::uint64_t CubesInBlockPlain(std::uint64_t runs, std::uint64_t spaces) {
  std::uint64_t sum = 0, gap = 0;
  for (unsigned i = 0; i <= 64; ++i) {
    if (i < 64 && (runs >> i & 1)) {
      gap += spaces >> i & 1;
      continue;
    }
    sum += gap * gap * gap;
    gap = 0;
  }
  return sum;
}

unsigned PackBlockPlain(const unsigned char* p, std::uint64_t keep, unsigned char* to) {
  unsigned n = 0;
  for (unsigned i = 0; i < 64; ++i)
    if (keep >> i & 1) to[n++] = p[i] <= ' ' ? ' ' : p[i];
  return n;
}

#if CHECKER_BLOCK_FORMS

namespace {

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

constexpr unsigned kRoundBlocks = 64;

BLOCK_TARGET inline std::uint64_t Bits(__m256i low, __m256i high) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

BLOCK_TARGET inline unsigned Count(std::uint64_t bits) {
  return static_cast<unsigned>(_mm_popcnt_u64(bits));
}

// A line break is the byte its low four bits pick from this row, as blanks are below.
BLOCK_TARGET inline __m256i LineBreaks(__m256i v) {
  const __m256i row = _mm256_setr_epi8(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, '\n', 0, 0, '\r', 0, 0,
                                       -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, '\n', 0, 0, '\r', 0, 0);
  return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(row, v), v);
}

// Bytes below 32 that are not blanks: unsigned v < 32 exactly when max(v, 31) is 31.
BLOCK_TARGET inline __m256i OddBytes(__m256i v, __m256i blank) {
  const __m256i below = _mm256_set1_epi8(31);
  return _mm256_andnot_si256(blank, _mm256_cmpeq_epi8(_mm256_max_epu8(v, below), below));
}

// How much of the odd bytes to find: nothing, whether there is one, or where.
enum class Odd { kIgnored, kAny, kMask };

template <Odd kOdd>
BLOCK_TARGET inline BlockMasks Classify(const unsigned char* p) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  // A blank is the byte its low four bits pick from this row (bytes of 128 and
  // above pick 0, which they never equal); 32, 9, 10 and 13 differ there.
  const __m256i row = _mm256_setr_epi8(' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', 0, 0, '\r', 0, 0,
                                       ' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', 0, 0, '\r', 0, 0);
  const __m256i blankA = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(row, a), a);
  const __m256i blankB = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(row, b), b);
  const __m256i space = _mm256_set1_epi8(' ');
  BlockMasks m;
  m.blanks = Bits(blankA, blankB);
  m.spaces = Bits(_mm256_cmpeq_epi8(a, space), _mm256_cmpeq_epi8(b, space));
  m.breaks = Bits(LineBreaks(a), LineBreaks(b));
  if (kOdd == Odd::kMask) {
    m.odd = Bits(OddBytes(a, blankA), OddBytes(b, blankB));
  } else if (kOdd == Odd::kAny) {
    const __m256i odd = _mm256_or_si256(OddBytes(a, blankA), OddBytes(b, blankB));
    m.odd = !_mm256_testz_si256(odd, odd);
  }
  return m;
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

BLOCK_TARGET inline std::uint64_t RunCubes(std::uint64_t runs, std::uint64_t spaces) {
  const std::uint64_t tabs = runs & ~spaces;
  // Levels 2 and 3 without a branch: gaps of up to three spaces are the common case.
  const std::uint64_t second = LevelUp(spaces, spaces, tabs), third = LevelUp(second, spaces, tabs);
  std::uint64_t sum = Count(spaces) + 6 * Count(second) + 12 * Count(third);
  std::uint64_t level = third;
  for (std::uint64_t weight = 18; (level = LevelUp(level, spaces, tabs)) != 0; weight += 6)
    sum += weight * Count(level);
  return sum;
}

BLOCK_TARGET inline unsigned Pack(const unsigned char* p, std::uint64_t keep, unsigned char* to) {
  unsigned char groups[8];  // keep, eight bits for each eight bytes
  std::memcpy(groups, &keep, sizeof groups);
  const __m128i space = _mm_set1_epi8(' ');
  unsigned n = 0;
  for (unsigned i = 0; i < 64; i += 16) {
    const unsigned low = groups[i / 8], high = groups[i / 8 + 1];
    const __m128i orders = _mm_castps_si128(_mm_loadh_pi(
        _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPackOrders.at[0][low]))),
        reinterpret_cast<const __m64*>(kPackOrders.at[1][high])));
    const __m128i bytes = _mm_max_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), space);
    const __m128i packed = _mm_shuffle_epi8(bytes, orders);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + n), packed);
    n += Count(low);
    _mm_storeh_pi(reinterpret_cast<__m64*>(to + n), _mm_castsi128_ps(packed));  // unaligned, as movhps allows
    n += Count(high);
  }
  return n;
}

// 64 bytes, each of 32 or below as a space.
BLOCK_TARGET inline void CopyBlock(const unsigned char* from, unsigned char* to) {
  const __m256i space = _mm256_set1_epi8(' ');
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_max_epu8(low, space));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), _mm256_max_epu8(high, space));
}

// Pack for a block that drops at most two bytes, as the input's blocks mostly
// do (its words are mostly one blank apart): the block is copied whole, then
// its tail again over each dropped byte. A missing drop copies bytes from 65
// on to 64 and beyond, past the packed ones; so this reads up to 129 bytes
// from p and writes up to 128 to `to`.
BLOCK_TARGET inline unsigned PackFew(const unsigned char* p, std::uint64_t dropped, unsigned char* to) {
  const unsigned first = static_cast<unsigned>(_tzcnt_u64(dropped));
  const unsigned second = static_cast<unsigned>(_tzcnt_u64(_blsr_u64(dropped)));
  CopyBlock(p, to);
  CopyBlock(p + first + 1, to + first);
  CopyBlock(p + second + 1, to + second - (dropped != 0));
  return 64 - Count(dropped);
}

// The input's packing: PackFew where it can, else Pack.
BLOCK_TARGET inline unsigned PackMostlyKept(const unsigned char* p, std::uint64_t keep, unsigned char* to) {
  return Count(~keep) <= 2 ? PackFew(p, ~keep, to) : Pack(p, keep, to);
}

// The place of the n-th set bit (n from 1) in `blocks` masks that hold at least
// n bits, where before[b] counts the bits of the masks ahead of block b.
BLOCK_TARGET inline unsigned PlaceOf(const std::uint64_t* masks, const std::uint32_t* before,
                                     unsigned blocks, std::uint64_t n) {
  const unsigned b = static_cast<unsigned>(std::upper_bound(before, before + blocks, n - 1) - before) - 1;
  const std::uint64_t bit = _pdep_u64(std::uint64_t{1} << (n - 1 - before[b]), masks[b]);
  return 64 * b + static_cast<unsigned>(_tzcnt_u64(bit));
}

// The gaps and lines of the output, a block at a time. A line only grows up to
// its break, so one that is already over the width where a block ends is a
// fault however it goes on: a block then says tooLong before its next break.
struct Measure {
  struct State {
    std::int64_t length;  // the line's length before the block
    std::uint64_t cubes;
    std::uint64_t open;   // the spaces of a run that goes on into the next block
  };
  std::int16_t width;
  State state;
  bool tooLong = false;

  /// A block's masks; `end`, where a block is measured only up to a place,
  /// holds that place's bit, and `length` then runs on to the block's end.
  BLOCK_TARGET void Block(std::uint64_t blanks, std::uint64_t spaces, std::uint64_t breaks,
                          std::uint64_t end = 0) {
    const std::uint64_t runs = blanks & ~breaks;  // spaces are among them
    // The block's cubes cut a run that crosses its edge in two, x and y spaces
    // (no run crosses two edges); (x + y)³ is x³ + y³ + 3xy(x + y). Some byte
    // of the block is no run's, so the leading and trailing runs are both short of 64.
    const std::uint64_t first = Count(_bzhi_u64(spaces, static_cast<unsigned>(_tzcnt_u64(~runs))));
    state.cubes += RunCubes(runs, spaces) + 3 * state.open * first * (state.open + first);
    state.open = Count(spaces & ~(~std::uint64_t{0} >> _lzcnt_u64(~runs)));

    // The first break (or the block's end) ends a line that began before the
    // block; later ones matter only where the width is under a block's length.
    std::int64_t at = static_cast<std::int64_t>(_tzcnt_u64(breaks | end));
    tooLong |= state.length + at > width;
    if (width < 64)
      for (std::uint64_t rest = breaks & (breaks - 1); rest; rest &= rest - 1) {
        const std::int64_t next = static_cast<std::int64_t>(_tzcnt_u64(rest));
        tooLong |= next - at - 1 > width;
        at = next;
      }
    // The bytes after the last break, or the whole block added on. Whether a
    // block holds a break is as likely as not: a mask, hidden from the
    // compiler, which would otherwise make it a branch again.
    std::int64_t noBreak = static_cast<std::int64_t>(breaks != 0) - 1;
    asm("" : "+r"(noBreak));
    state.length = static_cast<std::int64_t>(_lzcnt_u64(breaks)) + (state.length & noBreak);
  }
};

// A separator is the first blank after a word: each one ends a word. `before`
// holds whether the byte before the block is a blank, and moves on to its last.
inline std::uint64_t Separators(std::uint64_t blanks, std::uint64_t& before) {
  const std::uint64_t separators = blanks & ~((blanks << 1) | before);
  before = blanks >> 63;
  return separators;
}

// The bits of a block up to and including bit `at`.
inline std::uint64_t UpTo(unsigned at) { return (std::uint64_t{2} << at) - 1; }

// What a round took: where each side stops (at its separator), and what the output measured.
struct Taken {
  const unsigned char* outStop;
  const unsigned char* inStop;
  std::uint64_t cubes;
  std::int64_t lineLength;
};

// One round. A single pass over each window classifies its blocks, packs them
// and measures the output, noting where each block starts in all three; an
// attempt on the first n words then only redoes the block where they end.
class Round {
 public:
  BLOCK_TARGET Round(const LineMeter& line, const unsigned char* out, const unsigned char* outEnd,
                     const unsigned char* in, const unsigned char* inEnd)
      : out_(out), in_(in), width_(line.width) {
    // The side that goes second stops once it has as many words as the first.
    // The output mostly has fewer, and its pass costs more: it goes first,
    // unless the input's window is too short for a whole round.
    std::uint32_t outWords, inWords;
    if (inEnd - in >= static_cast<std::ptrdiff_t>(kRoundBlocks * 64)) {
      outWords = PassOutput<false>(line, outEnd, 0);
      inWords = PassInput(inEnd, outWords);
    } else {
      inWords = PassInput(inEnd, UINT32_MAX);
      outWords = PassOutput<true>(line, outEnd, inWords);
    }
    words_ = std::min(inWords, outWords);
  }

  /// Whole words that both windows hold.
  std::uint64_t Words() const { return words_; }

  /// Checks the first n words; true, with what they take, when they pass.
  BLOCK_TARGET bool Try(std::uint64_t n, Taken& taken) {
    const unsigned outStop = PlaceOf(outSeparators_, outWordsBefore_, outBlocks_, n);
    const unsigned inStop = PlaceOf(inSeparators_, inWordsBefore_, inBlocks_, n);
    // The output's gaps and lines end before its separator, the packed words with it.
    const unsigned outBlock = outStop / 64, inBlock = inStop / 64;
    const BlockMasks o = Classify<Odd::kIgnored>(out_ + 64 * outBlock);
    const std::uint64_t before = UpTo(outStop % 64) >> 1;
    Measure last{width_, outMeasured_[outBlock]};
    last.Block(o.blanks & before, o.spaces & before, o.breaks & before, before + 1);
    if (last.tooLong) return false;
    const std::uint32_t packedOut =
        outPackedBefore_[outBlock] + Count((~o.blanks | outSeparators_[outBlock]) & UpTo(outStop % 64));
    const std::uint64_t inBlanks = Classify<Odd::kIgnored>(in_ + 64 * inBlock).blanks;
    const std::uint32_t packedIn =
        inPackedBefore_[inBlock] + Count((~inBlanks | inSeparators_[inBlock]) & UpTo(inStop % 64));
    if (packedIn != packedOut || std::memcmp(packedIn_, packedOut_, packedIn) != 0) return false;

    taken = {out_ + outStop, in_ + inStop, last.state.cubes, last.state.length - (64 - outStop % 64)};
    return true;
  }

 private:
  // The passes keep their counts in locals: the packed bytes they store could
  // otherwise be any member, which would then live in memory. The byte before
  // each start counts as a blank: the output starts in the gap after a word,
  // the input at a word. Each stops once it has `enough` words; the output's
  // only where kBounded says so, as a test less in its costlier loop.

  template <bool kBounded>
  BLOCK_TARGET std::uint32_t PassOutput(const LineMeter& line, const unsigned char* outEnd,
                                        std::uint32_t enough) {
    std::uint64_t before = 1;
    std::uint32_t words = 0, packed = 0;
    Measure measure{line.width, {line.lineLength, 0, 0}};
    const unsigned limit = static_cast<unsigned>(std::min<std::ptrdiff_t>(kRoundBlocks, (outEnd - out_) / 64));
    unsigned b = 0;
    for (; b < limit && (!kBounded || words < enough); ++b) {
      // Odd bytes need no look here: the input's pass stops at them, and packing
      // makes each one a space, so a round's packed output that holds one has
      // more spaces than the input's for the same words, and cannot match it.
      const BlockMasks m = Classify<Odd::kIgnored>(out_ + 64 * b);
      // A block with no blank (a word that may pass 255 bytes) and one of only
      // spaces and tabs (a run that may grow past any bound) are the passes' work.
      if (!m.blanks || (m.blanks & ~m.breaks) == ~std::uint64_t{0}) break;
      const std::uint64_t separators = Separators(m.blanks, before);
      outSeparators_[b] = separators;
      outWordsBefore_[b] = words;
      outPackedBefore_[b] = packed;
      outMeasured_[b] = measure.state;
      words += Count(separators);
      packed += Pack(out_ + 64 * b, ~m.blanks | separators, packedOut_ + packed);
      measure.Block(m.blanks, m.spaces, m.breaks);
      // No round goes on past a line that is too long.
      if (measure.tooLong) {
        ++b;
        break;
      }
    }
    outBlocks_ = b;
    return words;
  }

  BLOCK_TARGET std::uint32_t PassInput(const unsigned char* inEnd, std::uint32_t enough) {
    std::uint64_t before = 1;
    std::uint32_t words = 0, packed = 0;
    const unsigned limit = static_cast<unsigned>(std::min<std::ptrdiff_t>(kRoundBlocks, (inEnd - in_) / 64));
    unsigned b = 0;
    for (; b < limit && words < enough; ++b) {
      const BlockMasks m = Classify<Odd::kAny>(in_ + 64 * b);
      if (m.odd || !m.blanks) break;
      const std::uint64_t separators = Separators(m.blanks, before);
      inSeparators_[b] = separators;
      inWordsBefore_[b] = words;
      inPackedBefore_[b] = packed;
      words += Count(separators);
      packed += PackMostlyKept(in_ + 64 * b, ~m.blanks | separators, packedIn_ + packed);
    }
    inBlocks_ = b;
    return words;
  }

  const unsigned char* out_;
  const unsigned char* in_;
  std::int16_t width_;
  unsigned outBlocks_ = 0, inBlocks_ = 0;
  std::uint64_t words_ = 0;
  // For each classified block, left uninitialised beyond them: its separators
  // and the words, packed bytes and measures before it.
  std::uint64_t outSeparators_[kRoundBlocks], inSeparators_[kRoundBlocks];
  std::uint32_t outWordsBefore_[kRoundBlocks], inWordsBefore_[kRoundBlocks];
  std::uint32_t outPackedBefore_[kRoundBlocks], inPackedBefore_[kRoundBlocks];
  Measure::State outMeasured_[kRoundBlocks];
  // A block's packing writes up to 128 bytes from where its own start, which
  // is at most 64 bytes a block on: up to 64 past the last block.
  unsigned char packedOut_[kRoundBlocks * 64 + 64];
  unsigned char packedIn_[kRoundBlocks * 64 + 64];
};

}  // namespace

bool BlockFormsRun() {
  __builtin_cpu_init();
  // Not every compiler's __builtin_cpu_supports knows LZCNT: it is asked of cpuid.
  unsigned eax, ebx, ecx, edx;
  const bool lzcnt = __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) && (ecx & bit_LZCNT);
  return lzcnt && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

BLOCK_TARGET BlockMasks ClassifyBlock(const unsigned char* p) { return Classify<Odd::kMask>(p); }
BLOCK_TARGET std::uint64_t CubesInBlock(std::uint64_t runs, std::uint64_t spaces) {
  return RunCubes(runs, spaces);
}
BLOCK_TARGET unsigned PackBlock(const unsigned char* p, std::uint64_t keep, unsigned char* to) {
  return PackMostlyKept(p, keep, to);
}

namespace {

BLOCK_TARGET bool TakeRound(const LineMeter& line, Taken& taken) {
  Round round(line, outputFile.Window(), outputFile.WindowEnd(), inputFile.Window(), inputFile.WindowEnd());
  for (std::uint64_t n = round.Words(); n > 0; n /= 2)
    if (round.Try(n, taken)) return true;
  return false;
}

}  // namespace

// Compiled for every processor: nothing of the block forms may run before the
// check that the chosen implementation is theirs, which the processor runs.
bool Buffered::BlockRound(LineMeter& line, std::int64_t& gapSum) {
  Taken taken;
  if (ChosenImplementation() != Implementation::Avx2 || !TakeRound(line, taken)) return false;
  gapSum = SaturatingAdd(gapSum, static_cast<std::int64_t>(taken.cubes));
  line.lineLength = taken.lineLength;
  outputFile.SkipTo(taken.outStop);
  inputFile.SkipTo(taken.inStop);
  Scan<false>(line, inputFile);
  return true;
}

#else

bool BlockFormsRun() { return false; }
BlockMasks ClassifyBlock(const unsigned char* p) { return ClassifyBlockPlain(p); }
std::uint64_t CubesInBlock(std::uint64_t runs, std::uint64_t spaces) {
  return CubesInBlockPlain(runs, spaces);
}
unsigned PackBlock(const unsigned char* p, std::uint64_t keep, unsigned char* to) {
  return PackBlockPlain(p, keep, to);
}
bool Buffered::BlockRound(LineMeter&, std::int64_t&) { return false; }

#endif

}  // namespace checker
