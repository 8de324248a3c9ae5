// The buffered scan's slow cases, byte by byte on the buffer, and a stretch
// taken into the check's state.
#include "check/fast/buffered.h"

#include "check/fast/stretch.h"

namespace checker {

namespace {

// What each byte is to the buffered scan's byte-at-a-time steps, from the rule.
enum ByteClass : unsigned char { kOther, kSpace, kTab, kBreak };

struct ByteClasses {
  ByteClass of[256];
};

constexpr ByteClasses MakeByteClasses() {
  ByteClasses classes{};
  for (unsigned c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    classes.of[c] = IsLineBreak(b) ? kBreak : IsGapSpace(b) ? kSpace : IsRunByte(b) ? kTab : kOther;
  }
  return classes;
}

constexpr ByteClasses kClassOf = MakeByteClasses();

// The sixteen-byte masks that the buffered passes read are the rule's spaces and breaks.
constexpr bool SixteenByteMasksKeepTheRule() {
  for (unsigned c = 0; c < 256; ++c) {
    unsigned char bytes[16] = {};
    for (auto& b : bytes) b = static_cast<unsigned char>(c);
    const ByteMasks m = ClassifySixteenByteByByte(bytes);
    const auto b = static_cast<unsigned char>(c);
    if ((m.spaces == 0xffff) != IsGapSpace(b) || (m.breaks == 0xffff) != IsLineBreak(b))
      return false;
    if ((m.low == 0xffff) != (c <= 32)) return false;
  }
  return true;
}
static_assert(SixteenByteMasksKeepTheRule(), "the sixteen-byte masks follow the rule");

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
    switch (kClassOf.of[*p]) {
      case kSpace:
        ++gap;
        ++p;
        break;
      case kTab:
        ++p;
        break;
      case kBreak:
        countRun();
        if (kCountLength) line.EndLine([&] { return stream.OffsetOf(p); });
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

bool Buffered::Stretch(LineMeter& line, std::int64_t& gapSum, InStream& output,
                       InStream& input) const {
  stretch::Taken taken;
  if (!stretch::Take(*kernels_, output.Window(), output.WindowEnd(), input.Window(),
                     input.WindowEnd(), line.lineLength, line.width, taken))
    return false;
  gapSum = SaturatingAdd(gapSum, static_cast<std::int64_t>(taken.cubes));
  line.lineLength = taken.lineLength;
  output.SkipTo(taken.outStop);
  input.SkipTo(taken.inStop);
  Scan<false>(line, input);
  return true;
}

template std::int64_t Buffered::ScanSlowly<true>(LineMeter&, InStream&);
template std::int64_t Buffered::ScanSlowly<false>(LineMeter&, InStream&);

}  // namespace checker
