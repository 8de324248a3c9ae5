// Sixteen bytes at a time: which are spaces and which are 32 or below (every
// blank, the end mark 26 and the other control bytes), so that hot loops find
// the end of a word or a gap without a branch per byte. Each reads kScanBytes
// from the place it is given: callers give places in a stream's window (the
// buffers keep that much room after their sentinel) or in a short string's storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/char_set.h"
#include "text/contract.h"
#include "text/end_mark.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace checker {

/// How many bytes a scan reads from the place it is given, whatever it looks at.
inline constexpr std::size_t kScanBytes = 16;

/// True for a blank or a 26, given a byte of 32 or below.
constexpr bool IsWordEnd(unsigned char low) {
  return (0x104002600ull >> low) & 1;  // bits 9, 10, 13, 26 and 32
}

static_assert(
    [] {
      for (unsigned c = 0; c <= 32; ++c)
        if (IsWordEnd(static_cast<unsigned char>(c)) !=
            (Blanks.Contains(static_cast<unsigned char>(c)) || c == EofMark))
          return false;
      return true;
    }(),
    "a word ends at a blank or at the end mark");

/// Bit i of each mask describes byte i of the sixteen.
struct ByteMasks {
  std::uint32_t spaces = 0;  // byte 32
  std::uint32_t breaks = 0;  // bytes 10 and 13
  std::uint32_t low = 0;     // bytes 0 to 32
  bool operator==(const ByteMasks&) const = default;
};

/// The masks of p[0..15], one byte at a time: the reference for the fast form.
constexpr ByteMasks ClassifySixteenByteByByte(const unsigned char* p) {
  ByteMasks m;
  for (unsigned i = 0; i < 16; ++i) {
    m.spaces |= std::uint32_t{p[i] == ' '} << i;
    m.breaks |= std::uint32_t{p[i] == '\n' || p[i] == '\r'} << i;
    m.low |= std::uint32_t{p[i] <= ' '} << i;
  }
  return m;
}

/// The masks of p[0..15].
inline ByteMasks ClassifySixteen(const unsigned char* p) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i space = _mm_set1_epi8(' ');
  auto mask = [](__m128i bytes) { return static_cast<std::uint32_t>(_mm_movemask_epi8(bytes)); };
  ByteMasks m;
  m.spaces = mask(_mm_cmpeq_epi8(v, space));
  m.breaks = mask(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
  // Unsigned v <= 32 exactly when max(v, 32) is 32.
  m.low = mask(_mm_cmpeq_epi8(_mm_max_epu8(v, space), space));
  return m;
#else
  return ClassifySixteenByteByByte(p);
#endif
}

/// The index of the lowest set bit of `mask`, or 16 when none of the sixteen is set.
inline unsigned FirstOfSixteen(std::uint32_t mask) {
  return static_cast<unsigned>(__builtin_ctz(mask | 0x10000));
}

/// Byte equality of two words, where sixteen bytes may be read from the start of each.
inline bool SameBytes16(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if (n > 16) return std::memcmp(a.data(), b.data(), n) == 0;
  // An empty view may have no storage at all.
  CHECKER_EXPECTS(a.data() != nullptr && b.data() != nullptr);
#if defined(__SSE2__)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data()));
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data()));
  const std::uint32_t same = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
  const std::uint32_t wanted = (std::uint32_t{1} << n) - 1;
  return (same & wanted) == wanted;
#else
  return std::memcmp(a.data(), b.data(), n) == 0;
#endif
}

}  // namespace checker
