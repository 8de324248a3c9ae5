// The gap scan: the cubes of the space runs in a stretch of blanks, and the
// width limit on the contestant's lines.
#pragma once

#include <cstdint>

#include "framework/framework.h"

namespace checker {

/// Counts never wrap: they stop at INT64_MAX, far beyond any stated 32-bit value.
constexpr std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum;
  return __builtin_add_overflow(a, b, &sum) ? INT64_MAX : sum;
}

/// gap³ for a non-negative gap, saturating like SaturatingAdd.
constexpr std::int64_t SaturatingCube(std::int64_t gap) {
  std::int64_t square, cube;
  if (__builtin_mul_overflow(gap, gap, &square) || __builtin_mul_overflow(square, gap, &cube))
    return INT64_MAX;
  return cube;
}

/// The contestant's current line, measured against the width.
struct LineMeter {
  std::int16_t width = 0;
  std::int64_t lineLength = 0;

  /// At a line break of the output (or at its end): a line over the width is a
  /// wrong answer; otherwise a new line starts.
  void EndLine() {
    if (lineLength > width) Quit(WrongAnswer, "Длина строки слишком большая"_cp866);
    lineLength = 0;
  }
};

/// Consumes the blanks at the stream's position and returns the sum of the
/// cubes of its gaps (the spaces of each run of spaces and tabs on one line).
/// With `countLength` (the contestant's output) each space and tab adds to the
/// line length and each CR or LF ends the line; the input is only skipped.
std::int64_t ScanGaps(LineMeter& line, InStream& stream, bool countLength);

}  // namespace checker
