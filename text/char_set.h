// Byte sets: the stop and skip sets of the token reader, and the blanks.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace checker {

/// A set of byte values 0 to 255, one bit each.
class CharSet {
 public:
  constexpr CharSet() = default;
  constexpr CharSet(std::initializer_list<unsigned char> bytes) {
    for (unsigned char b : bytes) bits_[b >> 6] |= std::uint64_t{1} << (b & 63);
  }

  constexpr bool Contains(unsigned char b) const { return (bits_[b >> 6] >> (b & 63)) & 1; }

 private:
  std::uint64_t bits_[4] = {};
};

/// Tab, LF, CR and space: what separates numbers and words, and what `SeekEof` skips.
inline constexpr CharSet Blanks{9, 10, 13, 32};

}  // namespace checker
