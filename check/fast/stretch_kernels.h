// The kernels of the stretches: passes over 64-byte blocks of one file that
// return facts about them (separators, word counts, the output's tallies,
// packed words), never verdicts. Each has a plain form, byte by byte: the
// reference the tests hold the fast forms to, which the checker never takes
// (without a fast form it reads sixteen bytes at a time, check/fast/buffered.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace checker::stretch {

/// Bytes in a block; bit i of a block's mask describes its byte i.
inline constexpr std::size_t kBlock = 64;

/// What the output's bytes add up to at a place: the length of its line so
/// far, and the sum of the cubes of its gaps, the run of spaces and tabs still
/// open at the place counted as if it ended there, with that run's spaces.
/// (The rule's line against the width is check/rule/line_meter.h's LineMeter.)
struct OutputTally {
  std::int64_t length = 0;
  std::uint64_t cubes = 0;
  std::uint64_t open = 0;
  bool operator==(const OutputTally&) const = default;
};

/// A block of the output as its pass found it: its separators (the first blank
/// after each word), and the words and the tally before it.
struct OutputBlock {
  std::uint64_t separators;
  OutputTally before;
  std::uint32_t wordsBefore;
};

/// A block of the input: its separators and the words before it.
struct InputBlock {
  std::uint64_t separators;
  std::uint32_t wordsBefore;
};

/// What a pass took: whole blocks, the words whose separators lie in them and
/// the bytes it packed (each word's bytes, then one space for its separator).
struct Pass {
  std::size_t blocks = 0;
  std::size_t packed = 0;
  std::uint32_t words = 0;
  /// The output's only: the words before its first line break that ends a
  /// line longer than the longest, UINT32_MAX where the blocks taken hold none.
  std::uint32_t wordsBeforeLongLine = UINT32_MAX;
  /// The output's only: the tally after the blocks taken.
  OutputTally after;
  bool operator==(const Pass&) const = default;
};

/// What a word's separator packs as, whatever blank it is.
inline constexpr unsigned char kPackedSeparator = ' ';

/// Packing writes this far past the packed bytes, and a comparison reads so far
/// past its length: room that every packed buffer keeps after its blocks.
/// Packed words keep their bytes as they are; only separators change.
inline constexpr std::size_t kPackSlack = 2 * kBlock;

/// One implementation of the kernels. `p` points to `blocks` whole blocks,
/// each starting 64 bytes after the last; the byte before p counts as a blank.
struct Kernels {
  /// The output from a place in a gap, as long as its blocks hold a blank and
  /// a byte that is no space or tab; up to and including the block whose words
  /// reach `enough`, or the one that holds the first line break that ends a
  /// line of more than `longest` bytes, the first begun with `start.length`.
  Pass (*scanOutput)(const unsigned char* p, std::size_t blocks, OutputTally start,
                     std::int64_t longest, std::uint32_t enough, OutputBlock* facts,
                     unsigned char* packed);
  /// The input from a word, as long as its blocks hold a blank and no end
  /// mark; up to and including the block whose words reach `enough`.
  Pass (*scanInput)(const unsigned char* p, std::size_t blocks, std::uint32_t enough,
                    InputBlock* facts, unsigned char* packed);
  /// The output's tally at byte `end` (0 to 63) of the block at p, from the tally before it.
  OutputTally (*tallyUpTo)(const unsigned char* p, OutputTally before, unsigned end);
  /// How many leading bytes a and b share, at most n.
  std::size_t (*commonPrefix)(const unsigned char* a, const unsigned char* b, std::size_t n);
};

/// Byte by byte: the reference, for the tests (implementation plain-stretches).
extern const Kernels kPlainKernels;

/// AVX2, BMI1, BMI2, LZCNT and POPCNT; present where the compiler makes them.
extern const Kernels* const kAvx2Kernels;

/// True where this processor runs the AVX2 kernels.
[[nodiscard]] bool Avx2KernelsRun();

/// AVX-512 (F, BW, VBMI and VBMI2), BMI1, BMI2, LZCNT and POPCNT; present where the compiler makes
/// them.
extern const Kernels* const kAvx512Kernels;

/// True where this processor (and its system) runs the AVX-512 kernels.
[[nodiscard]] bool Avx512KernelsRun();

}  // namespace checker::stretch
