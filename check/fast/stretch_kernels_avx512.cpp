// The kernels with AVX-512: a block is one register, its masks come straight
// from the comparisons, and its words are packed by one compress (or a
// permute, or nothing, where it drops one blank or none). What the masks make
// is the AVX2 form's (stretch_masks.h). Compiled for AVX-512 function by
// function, so that the program runs on any x86-64 and picks these only where
// the processor has them.
#include "check/fast/stretch_kernels.h"
#include "check/fast/stretch_masks.h"
#include "text/end_mark.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <cpuid.h>
// GCC 12's header starts some intrinsics from a register it calls
// uninitialized on purpose (_mm512_undefined_epi32), which the sanitized
// builds report; the warning stays on for this file's own code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include <algorithm>

#define AVX512_TARGET \
  __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,lzcnt,popcnt")))

namespace checker::stretch {

namespace {

using namespace masks;

// Packing stores a whole register from where the block's packed bytes start.
static_assert(kPackSlack >= kBlock, "a packed buffer keeps a block's room after its bytes");

struct Block {
  __m512i bytes;
  std::uint64_t blanks, spaces, runs;
};

AVX512_TARGET inline __m512i Row(const ShuffleRow& row) {
  return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row.at)));
}

AVX512_TARGET inline std::uint64_t Members(__m512i row, __m512i v) {
  return _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(row, v), v);
}

AVX512_TARGET inline Block Classify(const unsigned char* p, __m512i blankRow, __m512i runRow) {
  Block k;
  k.bytes = _mm512_loadu_si512(p);
  k.blanks = Members(blankRow, k.bytes);
  k.runs = Members(runRow, k.bytes);
  k.spaces = _mm512_cmpeq_epi8_mask(k.bytes, _mm512_set1_epi8(' '));
  return k;
}

// A block with its blanks made spaces, as packing keeps them.
AVX512_TARGET inline __m512i Spaced(__m512i bytes, std::uint64_t blanks) {
  return _mm512_mask_mov_epi8(bytes, blanks, _mm512_set1_epi8(' '));
}

// Packs a block's bytes but the dropped ones to `to`: stores 64 bytes and
// returns how many of them count. A block that drops nothing is stored as it is.
AVX512_TARGET inline unsigned Pack(__m512i spaced, std::uint64_t dropped, unsigned char* to) {
  _mm512_storeu_si512(to, dropped ? _mm512_maskz_compress_epi8(~dropped, spaced) : spaced);
  return 64 - Count(dropped);
}

// The same where most blocks drop one byte or none, as the input's do (its
// words mostly one blank apart), and which of the two is hard to foresee: a
// compress takes several cycles, a permute one, so the bytes from the drop on
// move down by a permute (none move where nothing drops), and only a block
// that drops more is compressed.
AVX512_TARGET inline unsigned PackFew(__m512i spaced, std::uint64_t dropped, unsigned char* to) {
  if (dropped & (dropped - 1)) return Pack(spaced, dropped, to);
  const __m512i iota = _mm512_set_epi8(
      63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
      40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
      17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const std::uint64_t moved = dropped ? ~(dropped - 1) : 0;  // the drop and the bytes after it
  const __m512i from = _mm512_mask_add_epi8(iota, moved, iota, _mm512_set1_epi8(1));
  _mm512_storeu_si512(to, _mm512_permutexvar_epi8(from, spaced));
  return 64 - Count(dropped);
}

// Gaps of four spaces and more, out of the block loop.
[[gnu::noinline]] AVX512_TARGET std::uint64_t WideGapCubes(std::uint64_t runs,
                                                           std::uint64_t spaces) {
  return CubesRunByRun(runs, spaces);
}

template <bool kNarrow>
AVX512_TARGET Pass ScanOutputOf(const unsigned char* p, std::size_t blocks, OutputTally start,
                                std::int64_t longest, std::uint32_t enough, OutputBlock* facts,
                                unsigned char* packed) {
  const __m512i blankRow = Row(kBlankRow), runRow = Row(kRunRow);
  OutputSteps<kNarrow, WideGapCubes> steps(start, longest);
  unsigned char* to = packed;
  std::size_t taken = 0;
  // The next block is classified while this one is packed and tallied, which
  // gives the processor work that does not wait on this block's steps.
  // (The last block is classified again rather than one past the blocks.)
  Block next = Classify(p, blankRow, runRow);
  while (taken < blocks && steps.Words() < enough) {
    const Block k = next;
    next = Classify(p + kBlock * std::min(taken + 1, blocks - 1), blankRow, runRow);
    // A block with no blank (a word that may pass 255 bytes) and one of only
    // spaces and tabs (a run that may grow past any bound) are left to the passes.
    if (!k.blanks || k.runs == ~std::uint64_t{0}) break;
    bool past;
    const std::uint64_t dropped = steps.Take(k.blanks, k.runs, k.spaces, facts[taken++], past);
    to += Pack(Spaced(k.bytes, k.blanks), dropped, to);
    if (past) break;
  }
  return steps.Result(taken, static_cast<std::size_t>(to - packed));
}

AVX512_TARGET Pass ScanOutput(const unsigned char* p, std::size_t blocks, OutputTally start,
                              std::int64_t longest, std::uint32_t enough, OutputBlock* facts,
                              unsigned char* packed) {
  // Nothing to read, not even ahead.
  if (blocks == 0) return OutputSteps<false, WideGapCubes>(start, longest).Result(0, 0);
  return Narrow(longest) ? ScanOutputOf<true>(p, blocks, start, longest, enough, facts, packed)
                         : ScanOutputOf<false>(p, blocks, start, longest, enough, facts, packed);
}

// The input's blocks from `pass.blocks` up to `last`, while they take words;
// false where one stops the pass. Where no block drops anything (kClean), a
// block is stored as it is and a branch on it is foreseen; otherwise they go
// by PackFew.
template <bool kClean>
AVX512_TARGET inline bool ScanInputBlocks(const unsigned char* p, std::size_t last,
                                          std::uint32_t enough, InputBlock* facts,
                                          unsigned char* packed, std::uint64_t& before,
                                          Pass& pass) {
  const __m512i blankRow = Row(kBlankRow), mark = _mm512_set1_epi8(static_cast<char>(EofMark));
  for (; pass.blocks < last && pass.words < enough; ++pass.blocks) {
    const __m512i bytes = _mm512_loadu_si512(p + kBlock * pass.blocks);
    const std::uint64_t blanks = Members(blankRow, bytes);
    // A block with no blank, or with the end mark, is left to the passes.
    if (!blanks || _mm512_cmpeq_epi8_mask(bytes, mark)) return false;
    const std::uint64_t separators = Separators(blanks, before);
    facts[pass.blocks] = {separators, pass.words};
    pass.words += Count(separators);
    const std::uint64_t dropped = blanks & ~separators;
    unsigned char* to = packed + pass.packed;
    pass.packed += kClean ? Pack(Spaced(bytes, blanks), dropped, to)
                          : PackFew(Spaced(bytes, blanks), dropped, to);
  }
  return true;
}

AVX512_TARGET Pass ScanInput(const unsigned char* p, std::size_t blocks, std::uint32_t enough,
                             InputBlock* facts, unsigned char* packed) {
  // A few blocks tell which form suits the rest: clean ones pack to their own size.
  constexpr std::size_t kLook = 8;
  std::uint64_t before = 1;
  Pass pass;
  if (ScanInputBlocks<false>(p, std::min(blocks, kLook), enough, facts, packed, before, pass)) {
    if (pass.packed == kBlock * pass.blocks) {
      ScanInputBlocks<true>(p, blocks, enough, facts, packed, before, pass);
    } else {
      ScanInputBlocks<false>(p, blocks, enough, facts, packed, before, pass);
    }
  }
  return pass;
}

AVX512_TARGET OutputTally TallyUpTo(const unsigned char* p, OutputTally before, unsigned end) {
  const Block k = Classify(p, Row(kBlankRow), Row(kRunRow));
  return Tallied(before, k.runs, k.spaces, k.blanks & ~k.runs, end);
}

AVX512_TARGET std::size_t CommonPrefix(const unsigned char* a, const unsigned char* b,
                                       std::size_t n) {
  // 64 bytes a step, as packed buffers have room for.
  for (std::size_t i = 0; i < n; i += 64) {
    const std::uint64_t differ =
        _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(a + i), _mm512_loadu_si512(b + i));
    if (differ) return std::min(n, i + static_cast<std::size_t>(_tzcnt_u64(differ)));
  }
  return n;
}

constexpr Kernels kKernels = {ScanOutput, ScanInput, TallyUpTo, CommonPrefix};

}  // namespace

const Kernels* const kAvx512Kernels = &kKernels;

bool Avx512KernelsRun() {
  __builtin_cpu_init();
  // The scalar instructions are those of the AVX2 kernels, which every
  // processor with AVX-512 also runs. Not every compiler's
  // __builtin_cpu_supports knows VBMI or VBMI2: cpuid is asked.
  // The suite's processors have every feature: no branch of a missing one is counted.
  unsigned eax, ebx, ecx, edx;
  const bool vbmi = __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) &&  // GCOVR_EXCL_BR_LINE
                    (ecx & bit_AVX512VBMI) && (ecx & bit_AVX512VBMI2);  // GCOVR_EXCL_BR_LINE
  // __builtin_cpu_supports asks the system too, whether it keeps the AVX-512 registers.
  return vbmi && Avx2KernelsRun() &&           // GCOVR_EXCL_BR_LINE
         __builtin_cpu_supports("avx512f") &&  // GCOVR_EXCL_BR_LINE
         __builtin_cpu_supports("avx512bw");   // GCOVR_EXCL_BR_LINE
}

}  // namespace checker::stretch

#else

namespace checker::stretch {
const Kernels* const kAvx512Kernels = nullptr;
bool Avx512KernelsRun() { return false; }
}  // namespace checker::stretch

#endif
