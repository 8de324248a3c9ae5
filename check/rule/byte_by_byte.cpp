// The gap scan byte by byte: the blanks at the stream's position, their runs
// cubed, and the width checked at each of the output's line breaks.
#include "check/rule/byte_by_byte.h"

namespace checker {

std::int64_t ByteByByte::ScanGaps(LineMeter& line, InStream& stream, bool countLength) {
  std::int64_t sum = 0;
  for (;;) {
    // The end mark is no blank: a stream at its end returns at once.
    if (!IsBlank(stream.CurChar())) return sum;
    while (IsLineBreak(stream.CurChar())) {
      if (countLength) line.EndLine([&] { return stream.Offset(); });
      stream.NextChar();
    }
    // Tabs continue a run and take a column, but add nothing to the gap.
    std::int64_t gap = 0;
    while (IsRunByte(stream.CurChar())) {
      if (IsGapSpace(stream.NextChar())) ++gap;
      if (countLength) line.lineLength = SaturatingAdd(line.lineLength, 1);
    }
    sum = SaturatingAdd(sum, SaturatingCube(gap));
  }
}

}  // namespace checker
