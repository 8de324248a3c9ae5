// The contestant's current line, measured against the width at each of its ends.
#pragma once

#include <cstdint>

#include "check/rule/layout_rule.h"
#include "framework/framework.h"

namespace checker {

/// The width and the length of the output's line so far.
struct LineMeter {
  std::int16_t width = 0;
  std::int64_t lineLength = 0;

  /// At a line break of the output (or at its end), whose offset `at` gives
  /// when asked: a line over the width is a wrong answer, placed there;
  /// otherwise a new line starts.
  template <class OffsetOfTheBreak>
  void EndLine(OffsetOfTheBreak at) {
    if (!LineFits(lineLength, width)) [[unlikely]] {
      run.facts.output = at();
      run.facts.length = lineLength;
      run.facts.limit = width;
      Quit(WrongAnswer, kLineTooLong);
    }
    lineLength = 0;
  }
};

}  // namespace checker
