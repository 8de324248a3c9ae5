// The one random generator of the tests, the fuzz decoder and the benchmark:
// SplitMix64, written out so that a seed gives the same draws with every
// standard library (the distributions of <random> differ). The saved fuzz
// corpus decodes through these very draws, so none of them may change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace support {

class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

  /// The next 64 random bits.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  /// A number below `n`, by multiplying the draw's top half rather than dividing.
  unsigned Below(unsigned n) { return static_cast<unsigned>((Next() >> 32) * n >> 32); }
  /// A number from `low` to `high`, both included.
  unsigned Between(unsigned low, unsigned high) { return low + Below(high - low + 1); }
  /// True once in `n` draws.
  bool OneIn(unsigned n) { return Below(n) == 0; }
  /// True in `percent` of the draws.
  bool Chance(unsigned percent) { return Below(100) < percent; }
  /// Below(n) for n up to 65536, from a quarter of a draw: for the bytes of long words.
  unsigned Small(unsigned n) {
    if (left_ == 0) {
      pool_ = Next();
      left_ = 4;
    }
    const auto bits = static_cast<unsigned>(pool_ & 0xFFFF);
    pool_ >>= 16;
    --left_;
    return bits * n >> 16;
  }
  /// One of `items`, which must not be empty.
  template <class T>
  const T& Pick(const std::vector<T>& items) {
    return items[Below(static_cast<unsigned>(items.size()))];
  }
  /// One byte of `bytes`, which must not be empty.
  char PickByte(std::string_view bytes) {
    return bytes[Below(static_cast<unsigned>(bytes.size()))];
  }

 private:
  std::uint64_t state_;
  std::uint64_t pool_ = 0;
  unsigned left_ = 0;
};

}  // namespace support
