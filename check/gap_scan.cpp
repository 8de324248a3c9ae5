// The gap scan over the blanks between words.
#include "check/gap_scan.h"

namespace checker {

std::int64_t ScanGaps(LineMeter& line, InStream& stream, bool countLength) {
  std::int64_t sum = 0;
  for (;;) {
    // The end mark is no blank: a stream at its end returns at once.
    if (!Blanks.Contains(stream.CurChar())) return sum;
    while (stream.CurChar() == '\n' || stream.CurChar() == '\r') {
      if (countLength) line.EndLine();
      stream.NextChar();
    }
    // Tabs continue a run and take a column, but add nothing to the gap.
    std::int64_t gap = 0;
    while (stream.CurChar() == '\t' || stream.CurChar() == ' ') {
      if (stream.NextChar() == ' ') ++gap;
      if (countLength) line.lineLength = SaturatingAdd(line.lineLength, 1);
    }
    sum = SaturatingAdd(sum, SaturatingCube(gap));
  }
}

}  // namespace checker
