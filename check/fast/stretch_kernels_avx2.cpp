// The kernels with AVX2: each block becomes bit masks of its blanks, spaces
// and runs in a few vector steps, its words are packed by shuffles, the cubes of
// its gaps and its lines come from the masks, all with no work per word.
// Compiled for AVX2 function by function, so that the program runs on any
// x86-64 and picks these only where the processor has them.
#include "check/fast/stretch_kernels.h"
#include "check/fast/stretch_masks.h"
#include "text/end_mark.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <cpuid.h>
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#define AVX2_TARGET __attribute__((target("avx2,bmi,bmi2,lzcnt,popcnt")))

namespace checker::stretch {

namespace {

using namespace masks;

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

AVX2_TARGET inline __m256i Members(__m256i row, __m256i v) {
  return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(row, v), v);
}

// Whether the end mark is among the 64: the data end there.
AVX2_TARGET inline bool AnyEndMark(__m256i a, __m256i b) {
  const __m256i mark = _mm256_set1_epi8(static_cast<char>(EofMark));
  const __m256i found = _mm256_or_si256(_mm256_cmpeq_epi8(a, mark), _mm256_cmpeq_epi8(b, mark));
  return !_mm256_testz_si256(found, found);
}

// Packs the bytes of two normalised halves of a block whose bit is set in
// `keep` to `to`; writes up to 64 bytes from `to`.
AVX2_TARGET inline unsigned Pack(__m256i a, __m256i b, std::uint64_t keep, unsigned char* to) {
  // gcc's unoptimised flow graph gives some calls of vector code a branch
  // that no instruction takes, here and below. GCOVR_EXCL_BR_START
  unsigned char groups[8];  // keep, eight bits for each eight bytes
  std::memcpy(groups, &keep, sizeof groups);
  const __m128i lanes[4] = {_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1),
                            _mm256_castsi256_si128(b), _mm256_extracti128_si256(b, 1)};
  // GCOVR_EXCL_BR_STOP
  unsigned n = 0;
  for (unsigned lane = 0; lane < 4; ++lane) {
    const unsigned low = groups[2 * lane], high = groups[2 * lane + 1];
    const __m128i orders = _mm_castps_si128(_mm_loadh_pi(
        _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPackOrders.at[0][low]))),
        reinterpret_cast<const __m64*>(kPackOrders.at[1][high])));
    const __m128i packed = _mm_shuffle_epi8(lanes[lane], orders);  // GCOVR_EXCL_BR_LINE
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

// Gaps of four spaces and more, out of the block loop.
[[gnu::noinline]] AVX2_TARGET std::uint64_t WideGapCubes(std::uint64_t runs, std::uint64_t spaces) {
  return CubesRunByRun(runs, spaces);
}

template <bool kNarrow>
AVX2_TARGET Pass ScanOutputOf(const unsigned char* p, std::size_t blocks, OutputTally start,
                              std::int64_t longest, std::uint32_t enough, OutputBlock* facts,
                              unsigned char* packed) {
  const __m256i blankRow = Row(kBlankRow), runRow = Row(kRunRow), space = _mm256_set1_epi8(' ');
  OutputSteps<kNarrow, WideGapCubes> steps(start, longest);
  unsigned char* to = packed;
  OutputBlock* fact = facts;
  // The next block is classified while this one is packed and measured, which
  // gives the processor work that does not wait on this block's steps.
  // (The last block is classified again rather than one past the blocks.)
  const unsigned char* const last = p + kBlock * (blocks - 1);
  Block next = Classify(p, blankRow, runRow);
  for (const unsigned char *q = p, *end = p + kBlock * blocks; q != end && steps.Words() < enough;
       q += kBlock, ++fact) {
    const Block k = next;
    next = Classify(std::min(q + kBlock, last), blankRow, runRow);
    // A block with no blank (a word that may pass 255 bytes) and one of only
    // spaces and tabs (a run that may grow past any bound) are left to the passes.
    if (!k.blanks || k.runs == ~std::uint64_t{0}) break;
    bool past;
    const std::uint64_t dropped = steps.Take(k.blanks, k.runs, k.spaces, *fact, past);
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
    if (past) {
      ++fact;
      break;
    }
  }
  return steps.Result(static_cast<std::size_t>(fact - facts),
                      static_cast<std::size_t>(to - packed));
}

AVX2_TARGET Pass ScanOutput(const unsigned char* p, std::size_t blocks, OutputTally start,
                            std::int64_t longest, std::uint32_t enough, OutputBlock* facts,
                            unsigned char* packed) {
  if (blocks == 0) {  // nothing to read, not even ahead
    Pass none;
    none.after = start;
    return none;
  }
  return Narrow(longest) ? ScanOutputOf<true>(p, blocks, start, longest, enough, facts, packed)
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
  return Tallied(before, k.runs, k.spaces, k.blanks & ~k.runs, end);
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
      // A branch no instruction takes, as in Pack. GCOVR_EXCL_BR_START
      return std::min(n, i + static_cast<std::size_t>(_tzcnt_u64(~same)));
    // GCOVR_EXCL_BR_STOP
  }
  return n;
}

constexpr Kernels kKernels = {ScanOutput, ScanInput, TallyUpTo, CommonPrefix};

}  // namespace

const Kernels* const kAvx2Kernels = &kKernels;

bool Avx2KernelsRun() {
  __builtin_cpu_init();
  // Not every compiler's __builtin_cpu_supports knows LZCNT: it is asked of cpuid.
  // The suite's processors have every feature: no branch of a missing one is counted.
  unsigned eax, ebx, ecx, edx;
  const bool lzcnt =
      __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) && (ecx & bit_LZCNT);  // GCOVR_EXCL_BR_LINE
  return lzcnt && __builtin_cpu_supports("avx2") &&                          // GCOVR_EXCL_BR_LINE
         __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&  // GCOVR_EXCL_BR_LINE
         __builtin_cpu_supports("popcnt");                                   // GCOVR_EXCL_BR_LINE
}

}  // namespace checker::stretch

#else

namespace checker::stretch {
const Kernels* const kAvx2Kernels = nullptr;
bool Avx2KernelsRun() { return false; }
}  // namespace checker::stretch

#endif
