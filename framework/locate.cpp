// Lines, columns and words, by one pass from the file's start: one byte at a
// time in the reference, and from the masks of sixty-four bytes at a time in
// the forms that keep up with the check, the widest the processor runs.
#include "framework/locate.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "text/char_set.h"
#include "text/contract.h"
#include "text/end_mark.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CHECKER_LOCATE_WIDE 1
// GCC 12's header starts some AVX-512 intrinsics from a register it calls
// uninitialized on purpose, which the sanitized builds report.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#define AVX2_TARGET __attribute__((target("avx2,popcnt")))
#define AVX512_TARGET __attribute__((target("avx512f,avx512bw,popcnt")))
#endif

namespace checker {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// The reference: the lines and the words as the bytes go by.
void Step(Tally& t, unsigned char b) {
  if (b == EofMark) {
    t.ended = true;
    return;
  }
  // The LF of a CR LF ends no second line; it only moves the line's start.
  if (b == '\r' || b == '\n') {
    if (!(b == '\n' && t.afterCr)) ++t.where.line;
    t.where.lineStart = t.next + 1;
  }
  t.afterCr = b == '\r';
  const bool word = !Blanks.Contains(b);
  if (word && !t.inWord) ++t.where.wordsBefore;
  t.inWord = word;
  ++t.next;
}

// Bit i of each mask describes byte i of sixty-four.
struct Masks {
  std::uint64_t cr = 0, lf = 0, blank = 0, end = 0;
};

// Adds a block of `count` bytes (1 to 64) of masks `m` to the tally.
[[gnu::always_inline]] inline void Fold(Tally& t, const Masks& m, unsigned count) {
  CHECKER_EXPECTS(count >= 1 && count <= 64);
  std::uint64_t valid = ~std::uint64_t{0} >> (64 - count);
  if (const std::uint64_t end = m.end & valid) {
    count = static_cast<unsigned>(__builtin_ctzll(end));
    valid = (std::uint64_t{1} << count) - 1;
    t.ended = true;
  }
  if (count == 0) return;
  const std::uint64_t cr = m.cr & valid, lf = m.lf & valid, word = ~m.blank & valid;
  // Each CR ends a line, and each LF but one right after a CR.
  const std::uint64_t afterCr = cr << 1 | std::uint64_t{t.afterCr};
  t.where.line += __builtin_popcountll(cr) + __builtin_popcountll(lf & ~afterCr);
  if (const std::uint64_t breaks = cr | lf)
    t.where.lineStart = t.next + 64 - __builtin_clzll(breaks);
  const std::uint64_t afterWord = word << 1 | std::uint64_t{t.inWord};
  t.where.wordsBefore += __builtin_popcountll(word & ~afterWord);
  t.afterCr = (cr >> (count - 1)) & 1;
  t.inWord = (word >> (count - 1)) & 1;
  t.next += count;
}

// The masks of p[0..63], sixteen at a time.
Masks ClassifySixtyFour(const unsigned char* p) {
  Masks m;
#if defined(__SSE2__)
  for (unsigned i = 0; i < 64; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i cr = _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'));
    const __m128i lf = _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'));
    const __m128i blank =
        _mm_or_si128(_mm_or_si128(cr, lf), _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')),
                                                        _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))));
    auto bits = [i](__m128i b) {
      return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(b))} << i;
    };
    m.cr |= bits(cr);
    m.lf |= bits(lf);
    m.blank |= bits(blank);
    m.end |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(EofMark))));
  }
#else
  for (unsigned i = 0; i < 64; ++i) {
    m.cr |= std::uint64_t{p[i] == '\r'} << i;
    m.lf |= std::uint64_t{p[i] == '\n'} << i;
    m.blank |= std::uint64_t{Blanks.Contains(p[i])} << i;
    m.end |= std::uint64_t{p[i] == EofMark} << i;
  }
#endif
  return m;
}

// Whole blocks in place, and a last one shorter than 64 bytes from a copy. The
// tally is counted in a copy, which stays in registers where the bytes read
// might be the tally's.
#define CHECKER_ADD_BLOCKS(classify)                                      \
  Tally t = tally;                                                        \
  for (; n >= 64 && !t.ended; p += 64, n -= 64) Fold(t, classify(p), 64); \
  if (n > 0 && !t.ended) {                                                \
    unsigned char last[64] = {};                                          \
    std::memcpy(last, p, n);                                              \
    Fold(t, classify(last), static_cast<unsigned>(n));                    \
  }                                                                       \
  tally = t

void AddSixteen(Tally& tally, const unsigned char* p, std::size_t n) {
  CHECKER_ADD_BLOCKS(ClassifySixtyFour);
}

#if defined(CHECKER_LOCATE_WIDE)

// The masks of p[0..63], thirty-two at a time.
AVX2_TARGET inline Masks ClassifySixtyFourAvx2(const unsigned char* p) {
  Masks m;
  for (unsigned i = 0; i < 64; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i cr = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r'));
    const __m256i lf = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n'));
    const __m256i blank = _mm256_or_si256(
        _mm256_or_si256(cr, lf), _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' ')),
                                                 _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\t'))));
    // gcc's unoptimised flow graph gives these calls a branch no instruction takes.
    // GCOVR_EXCL_BR_START
    const auto bits = [i](int mask) {
      return std::uint64_t{static_cast<std::uint32_t>(mask)} << i;
    };
    m.cr |= bits(_mm256_movemask_epi8(cr));
    m.lf |= bits(_mm256_movemask_epi8(lf));
    m.blank |= bits(_mm256_movemask_epi8(blank));
    m.end |= bits(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(EofMark)))));
    // GCOVR_EXCL_BR_STOP
  }
  return m;
}

AVX2_TARGET void AddAvx2(Tally& tally, const unsigned char* p, std::size_t n) {
  CHECKER_ADD_BLOCKS(ClassifySixtyFourAvx2);
}

AVX512_TARGET void AddAvx512(Tally& tally, const unsigned char* p, std::size_t n) {
  Tally t = tally;  // in registers, as above
  while (n > 0 && !t.ended) {
    const unsigned count = n < 64 ? static_cast<unsigned>(n) : 64;
    // A masked load reads nothing past the data.
    const __m512i v =
        _mm512_maskz_loadu_epi8(count == 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1, p);
    Masks m;
    // As above, branches no instruction takes. GCOVR_EXCL_BR_START
    m.cr = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\r'));
    m.lf = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n'));
    m.blank = m.cr | m.lf | _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(' ')) |
              _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\t'));
    // GCOVR_EXCL_BR_STOP
    m.end = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(EofMark)));
    Fold(t, m, count);
    p += count;
    n -= count;
  }
  tally = t;
}

bool Avx2Runs() {
  __builtin_cpu_init();
  // The suite's processors have AVX2: the branch of one without is not counted.
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");  // GCOVR_EXCL_BR_LINE
}

bool Avx512Runs() {
  // __builtin_cpu_supports asks the system too, whether it keeps the AVX-512 registers.
  return Avx2Runs() && __builtin_cpu_supports("avx512f") &&  // GCOVR_EXCL_BR_LINE
         __builtin_cpu_supports("avx512bw");                 // GCOVR_EXCL_BR_LINE
}

#else

void AddAvx2(Tally&, const unsigned char*, std::size_t) {}
void AddAvx512(Tally&, const unsigned char*, std::size_t) {}
bool Avx2Runs() { return false; }
bool Avx512Runs() { return false; }

#endif
#undef CHECKER_ADD_BLOCKS

// The tallies counted last, each of one opening of a file: a place asked for
// again, or one further on, is counted on from there, so that the quotes and
// the lines of one fault read each file once.
struct Kept {
  std::uint64_t opening = 0;  // none
  Tally tally;
};
Kept kept[4];
unsigned nextKept = 0;

// The tally of the data up to `end` (a byte 26 ends it sooner), reading
// `stream`'s file again; nothing where it cannot be read.
std::optional<Tally> TallyTo(const InStream& stream, std::int64_t end) {
  if (!stream.IsOpen()) return std::nullopt;
  Tally t;
  for (const Kept& k : kept)
    if (k.opening == stream.Opening() && k.tally.next <= end && k.tally.next >= t.next) t = k.tally;
  const std::int64_t from = t.next;
  // Not on the stack, which may be as small as 32 KiB.
  static unsigned char chunk[kChunk];
  const TallyForm form = WidestTallyForm();
  while (t.next < end && !t.ended) {
    const std::size_t most = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, end - t.next));
    const std::ptrdiff_t n = stream.ReadAt(t.next, chunk, most);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    AddToTally(t, {chunk, static_cast<std::size_t>(n)}, form);
  }
  if (t.next != from) {
    kept[nextKept] = {stream.Opening(), t};
    nextKept = (nextKept + 1) % std::size(kept);
  }
  return t;
}

}  // namespace

bool TallyFormRuns(TallyForm form) {
  switch (form) {  // GCOVR_EXCL_BR_LINE
    case TallyForm::ByteByByte:
    case TallyForm::Sixteen:
      return true;
    case TallyForm::Avx2:
      return Avx2Runs();
    case TallyForm::Avx512:
      return Avx512Runs();
  }
  return false;  // a value that is no form: GCOVR_EXCL_LINE
}

TallyForm WidestTallyForm() {
  static const TallyForm widest = Avx2Runs() ? TallyForm::Avx2      // GCOVR_EXCL_BR_LINE
                                             : TallyForm::Sixteen;  // GCOVR_EXCL_BR_LINE
  return widest;
}

void AddToTally(Tally& tally, std::span<const unsigned char> bytes, TallyForm form) {
  CHECKER_EXPECTS(TallyFormRuns(form));
  switch (form) {  // GCOVR_EXCL_BR_LINE
    case TallyForm::ByteByByte:
      for (const unsigned char b : bytes) {
        if (tally.ended) break;
        Step(tally, b);
      }
      return;
    case TallyForm::Sixteen:
      AddSixteen(tally, bytes.data(), bytes.size());
      return;
    case TallyForm::Avx2:
      AddAvx2(tally, bytes.data(), bytes.size());
      return;
    case TallyForm::Avx512:
      AddAvx512(tally, bytes.data(), bytes.size());
      return;
  }
}

std::optional<Location> Locate(const InStream& stream, std::int64_t offset) {
  const std::optional<Tally> t = TallyTo(stream, offset);
  if (!t) return std::nullopt;
  Location where = t->where;
  where.column = offset - where.lineStart + 1;
  return where;
}

std::optional<std::int64_t> WordsIn(const InStream& stream) {
  const std::optional<Tally> t = TallyTo(stream, INT64_MAX);
  if (!t) return std::nullopt;
  return t->where.wordsBefore;
}

std::optional<ShortString> WordAt(const InStream& stream, std::int64_t offset) {
  unsigned char bytes[ShortString::kCapacity];
  const std::ptrdiff_t n = stream.ReadAt(offset, bytes, sizeof bytes);
  if (n < 0) return std::nullopt;
  ShortString word;
  for (std::ptrdiff_t i = 0; i < n && bytes[i] != EofMark && !Blanks.Contains(bytes[i]); ++i)
    word.Append(static_cast<char>(bytes[i]));
  return word;
}

std::optional<std::string> LineFrom(const InStream& stream, std::int64_t offset, std::size_t most) {
  std::string line;
  unsigned char chunk[256];
  // A line longer than one chunk is read on, up to `most` bytes in all.
  while (line.size() < most) {
    const std::size_t want = most - line.size() < sizeof chunk ? most - line.size() : sizeof chunk;
    const std::ptrdiff_t n =
        stream.ReadAt(offset + static_cast<std::int64_t>(line.size()), chunk, want);
    if (n < 0) return std::nullopt;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
      if (chunk[i] == '\r' || chunk[i] == '\n' || chunk[i] == EofMark) return line;
      line += static_cast<char>(chunk[i]);
    }
    if (n == 0) break;
  }
  return line;
}

}  // namespace checker
