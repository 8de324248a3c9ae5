// The gap scan over the blanks between words, in its two forms.
#include "check/gap_scan.h"

#include "check/stretch.h"

namespace checker {

std::int64_t ByteByByte::ScanGaps(LineMeter& line, InStream& stream, bool countLength) {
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

namespace {

// What each byte is to the gap scan's byte-at-a-time steps.
enum ByteClass : unsigned char { kOther = 0, kSpace = 1, kTab = 2, kBreak = 3 };

constexpr unsigned char kClassOf[256] = {
    /* 00 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 0, 0, 3, 0, 0,
    /* 10 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 20 */ 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 30 to FF: all kOther
};

}  // namespace

// Tabs, line breaks, long runs and the buffer's end: byte by byte on the buffer.
template <bool kCountLength>
std::int64_t Buffered::ScanSlowly(LineMeter& line, InStream& stream) {
  const unsigned char* p = stream.Window();
  const unsigned char* run = p;  // where the spaces and tabs not yet counted begin
  std::int64_t sum = 0, gap = 0;
  auto countRun = [&] {
    if (kCountLength) line.lineLength = SaturatingAdd(line.lineLength, p - run);
  };
  for (;;) {
    switch (kClassOf[*p]) {
      case kSpace:
        ++gap;
        ++p;
        break;
      case kTab:
        ++p;
        break;
      case kBreak:
        countRun();
        if (kCountLength) line.EndLine();
        sum = SaturatingAdd(sum, SaturatingCube(gap));
        gap = 0;
        run = ++p;
        break;
      default:
        countRun();
        // A 26 at the buffer's end only means the next buffer goes on.
        if (*p == EofMark && stream.AtBufferEnd(p)) {
          run = p = stream.SkipTo(p);
          break;
        }
        stream.SkipTo(p);
        return SaturatingAdd(sum, SaturatingCube(gap));
    }
  }
}

namespace {

const stretch::Kernels* BlockKernels() {
  static const stretch::Kernels* const kKernels = stretch::Avx2KernelsRun() ? stretch::kAvx2Kernels : nullptr;
  return kKernels;
}

}  // namespace

bool Buffered::BlockRoundsRun() { return BlockKernels() != nullptr; }

bool Buffered::BlockRound(LineMeter& line, std::int64_t& gapSum) {
  const stretch::Kernels* kernels = BlockKernels();
  stretch::Taken taken;
  if (!kernels || !stretch::Take(*kernels, outputFile.Window(), outputFile.WindowEnd(), inputFile.Window(),
                                 inputFile.WindowEnd(), line.lineLength, line.width, taken))
    return false;
  gapSum = SaturatingAdd(gapSum, static_cast<std::int64_t>(taken.cubes));
  line.lineLength = taken.lineLength;
  outputFile.SkipTo(taken.outStop);
  inputFile.SkipTo(taken.inStop);
  Scan<false>(line, inputFile);
  return true;
}

template std::int64_t Buffered::ScanSlowly<true>(LineMeter&, InStream&);
template std::int64_t Buffered::ScanSlowly<false>(LineMeter&, InStream&);

}  // namespace checker
