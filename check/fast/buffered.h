// The fast way to read the report, on the streams' buffers themselves: the
// gap scan's common case sixteen bytes at a time, and passes of the word loop
// in bulk, in stretches where there are kernels for them and sixteen bytes at
// a time otherwise. It finds facts and leaves every fault to the byte-wise
// path, which judges it as the rule says.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "check/fast/stretch_kernels.h"
#include "check/rule/layout_rule.h"
#include "check/rule/line_meter.h"
#include "framework/framework.h"
#include "text/contract.h"

namespace checker {

/// A reading strategy for CheckLayoutWith (check/rule/driver.h).
struct Buffered {
  /// Takes passes of the word loop sixteen bytes at a time (implementation sixteen).
  static Buffered Sixteen() { return Buffered(nullptr); }
  /// Takes passes of the word loop in stretches read by `kernels`.
  static Buffered Stretches(const stretch::Kernels& kernels) { return Buffered(&kernels); }

  static std::int64_t ScanGaps(LineMeter& line, InStream& stream, bool countLength) {
    return countLength ? Scan<true>(line, stream) : Scan<false>(line, stream);
  }
  static std::string_view ReadWord(InStream& stream, ShortString& spill) {
    return stream.ReadWord(spill);
  }
  static bool SameWords(std::string_view a, std::string_view b) { return SameBytes16(a, b); }
  void QuickPasses(LineMeter& line, std::int64_t& gapSum, InStream& output, InStream& input);
  /// Takes passes of the word loop in one stretch, as many whole words as both
  /// windows hold; false when it takes none.
  [[nodiscard]] bool Stretch(LineMeter& line, std::int64_t& gapSum, InStream& output,
                             InStream& input) const;

 private:
  // After a stretch that took nothing (a long word or run, the end mark, a
  // line past the width), the next calls leave stretches alone, for longer after each failure
  // in a row: a report full of what they cannot take would otherwise pay for
  // a failed stretch at every word.
  static constexpr unsigned kLongestPause = 64;

  explicit Buffered(const stretch::Kernels* kernels) : kernels_(kernels) {}

  static void SixteenBytePasses(LineMeter& line, std::int64_t& gapSum, InStream& output,
                                InStream& input);
  template <bool kCountLength>
  static std::int64_t Scan(LineMeter& line, InStream& stream);
  template <bool kCountLength>
  static std::int64_t ScanSlowly(LineMeter& line, InStream& stream);

  const stretch::Kernels* kernels_;
  unsigned paused_ = 0, pause_ = 1;
};

// The buffered scan runs once per word in the check's loop, so its common case
// is defined here to be inlined there: a few spaces, then a word, all in the buffer.
template <bool kCountLength>
inline std::int64_t Buffered::Scan(LineMeter& line, InStream& stream) {
  stream.CurChar();  // the end rule, as the byte-by-byte scan's first look
  const unsigned char* p = stream.Window();
  const unsigned n = FirstOfSixteen(~ClassifySixteen(p).spaces);
  // Spaces, then a byte that is surely no blank (and not the buffer's sentinel).
  if (p[n] > ' ' && n < 16) {
    if (kCountLength) line.lineLength = SaturatingAdd(line.lineLength, n);
    stream.SkipTo(p + n);
    return SaturatingCube(n);
  }
  return ScanSlowly<kCountLength>(line, stream);
}

// Passes of the word loop in bulk: stretches, where there are kernels for
// them, and otherwise passes each where it all lies in the first sixteen bytes
// of both windows. Whatever does not fit, or breaks the rule, is left unread to
// the byte-wise path, which judges it.
inline void Buffered::QuickPasses(LineMeter& line, std::int64_t& gapSum, InStream& output,
                                  InStream& input) {
  if (!kernels_) return SixteenBytePasses(line, gapSum, output, input);
  // Stretches, or a word at a time: the byte-wise path crosses the ends of the
  // buffers and meets what stopped a stretch, then stretches go on. Near a
  // buffer's end, where no stretch can take a block, they wait for the refill.
  if (output.WindowEnd() - output.Window() < static_cast<std::ptrdiff_t>(stretch::kBlock) ||
      input.WindowEnd() - input.Window() < static_cast<std::ptrdiff_t>(stretch::kBlock))
    return;
  if (paused_ > 0) {
    --paused_;
    return;
  }
  bool took = false;
  while (Stretch(line, gapSum, output, input)) took = true;
  if (took) {
    pause_ = 1;
  } else {
    paused_ = pause_;
    pause_ = std::min(2 * pause_, kLongestPause);
  }
}

// Spaces and line breaks then a word in the output, a word then blanks in the
// input, each within sixteen bytes. The windows stay in registers meanwhile.
inline void Buffered::SixteenBytePasses(LineMeter& line, std::int64_t& gapSum, InStream& output,
                                        InStream& input) {
  const unsigned char* out = output.Window();
  const unsigned char* in = input.Window();
  std::int64_t length = line.lineLength, sum = gapSum;
  for (;;) {
    // Each scan reads sixteen bytes: the windows keep that much room after any place in them.
    CHECKER_EXPECTS(output.InWindow(out) && input.InWindow(in));
    const ByteMasks o = ClassifySixteen(out);
    const unsigned start = FirstOfSixteen(~(o.spaces | o.breaks));
    const unsigned end = FirstOfSixteen(o.low & (~0u << start));
    if (!(out[start] > ' ' && end < 16 && IsWordEnd(out[end]) && !output.AtBufferEnd(out + end)))
      break;
    const ByteMasks i = ClassifySixteen(in);
    const unsigned inEnd = FirstOfSixteen(i.low);
    if (!(inEnd < 16 && IsWordEnd(in[inEnd]) && !input.AtBufferEnd(in + inEnd))) break;

    // The output's blanks: runs of spaces, each line break ending a line.
    std::int64_t passLength = length, passSum = sum;
    bool fits = true;
    unsigned run = 0;
    for (std::uint32_t breaks = o.breaks & ((1u << start) - 1); breaks; breaks &= breaks - 1) {
      const unsigned at = static_cast<unsigned>(__builtin_ctz(breaks));
      passLength = SaturatingAdd(passLength, at - run);
      passSum = SaturatingAdd(passSum, SaturatingCube(at - run));
      fits = fits && LineFits(passLength, line.width);
      passLength = 0;
      run = at + 1;
    }
    const std::string_view inputWord(reinterpret_cast<const char*>(in), inEnd);
    const std::string_view outputWord(reinterpret_cast<const char*>(out + start), end - start);
    if (!fits || !SameBytes16(inputWord, outputWord)) break;
    sum = SaturatingAdd(passSum, SaturatingCube(start - run));
    length = SaturatingAdd(passLength, end - run);  // the last run and the word
    out += end;

    // The input's blanks, up to its next word if that is in sight.
    const unsigned next = FirstOfSixteen(~(i.spaces | i.breaks) & (~0u << inEnd));
    if (in[next] > ' ' && next < 16) {
      in += next;
      continue;
    }
    in = input.SkipTo(in + inEnd);
    Scan<false>(line, input);
    in = input.Window();
    if (input.AtEof()) break;
  }
  line.lineLength = length;
  gapSum = sum;
  output.SkipTo(out);
  input.SkipTo(in);
}

}  // namespace checker
