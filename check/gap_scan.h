// The gap scan: the cubes of the space runs in a stretch of blanks, and the
// width limit on the contestant's lines.
#pragma once

#include <algorithm>
#include <cstdint>

#include "check/layout_rule.h"
#include "check/stretch_kernels.h"
#include "framework/framework.h"

namespace checker {

/// The contestant's current line, measured against the width.
struct LineMeter {
  std::int16_t width = 0;
  std::int64_t lineLength = 0;

  /// At a line break of the output (or at its end): a line over the width is a
  /// wrong answer; otherwise a new line starts.
  void EndLine() {
    if (!LineFits(lineLength, width)) Quit(WrongAnswer, kLineTooLong);
    lineLength = 0;
  }
};

// Two ways to read the report, with the same results: ByteByByte through the
// stream's one-byte interface (the reference), Buffered on the buffer itself.
// Both scan the blanks at the stream's position and return the sum of the
// cubes of their gaps (the spaces of each run of spaces and tabs on one line);
// with `countLength` (the contestant's output) each space and tab adds to the
// line length and each CR or LF ends the line, while the input is only skipped.
// ReadWord reads the next word, using `spill` where it needs a copy, and
// SameWords compares two words so read. QuickPasses, on an object that lives
// through the check's word loop, may take passes of it in bulk, as many as it
// can; it stops before one it cannot.

struct ByteByByte {
  static std::int64_t ScanGaps(LineMeter& line, InStream& stream, bool countLength);
  static std::string_view ReadWord(InStream& stream, ShortString& spill) {
    spill = stream.ReadToken(CharSet{}, Blanks);
    return spill;
  }
  static bool SameWords(std::string_view a, std::string_view b) { return a == b; }
  void QuickPasses(LineMeter&, std::int64_t&) {}
};

struct Buffered {
  /// Reads in stretches with `kernels` where given, and sixteen bytes at a time otherwise.
  explicit Buffered(const stretch::Kernels* kernels) : kernels_(kernels) {}

  static std::int64_t ScanGaps(LineMeter& line, InStream& stream, bool countLength) {
    return countLength ? Scan<true>(line, stream) : Scan<false>(line, stream);
  }
  static std::string_view ReadWord(InStream& stream, ShortString& spill) {
    return stream.ReadWord(spill);
  }
  static bool SameWords(std::string_view a, std::string_view b) { return SameBytes16(a, b); }
  void QuickPasses(LineMeter& line, std::int64_t& gapSum);
  /// Takes passes of the word loop in one stretch, as many whole words as both
  /// windows hold; false when it takes none.
  [[nodiscard]] bool Stretch(LineMeter& line, std::int64_t& gapSum) const;

 private:
  // After a stretch that took nothing (a long word or run, the end mark, a
  // line past the width), the next calls leave stretches alone, for longer after each failure
  // in a row: a report full of what they cannot take would otherwise pay for
  // a failed stretch at every word.
  static constexpr unsigned kLongestPause = 64;

  void SixteenBytePasses(LineMeter& line, std::int64_t& gapSum);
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
inline void Buffered::QuickPasses(LineMeter& line, std::int64_t& gapSum) {
  if (!kernels_) return SixteenBytePasses(line, gapSum);
  // Stretches, or a word at a time: the byte-wise path crosses the ends of the
  // buffers and meets what stopped a stretch, then stretches go on. Near a
  // buffer's end, where no stretch can take a block, they wait for the refill.
  if (outputFile.WindowEnd() - outputFile.Window() < static_cast<std::ptrdiff_t>(stretch::kBlock) ||
      inputFile.WindowEnd() - inputFile.Window() < static_cast<std::ptrdiff_t>(stretch::kBlock))
    return;
  if (paused_ > 0) {
    --paused_;
    return;
  }
  bool took = false;
  while (Stretch(line, gapSum)) took = true;
  if (took) {
    pause_ = 1;
  } else {
    paused_ = pause_;
    pause_ = std::min(2 * pause_, kLongestPause);
  }
}

// Spaces and line breaks then a word in the output, a word then blanks in the
// input, each within sixteen bytes. The windows stay in registers meanwhile.
inline void Buffered::SixteenBytePasses(LineMeter& line, std::int64_t& gapSum) {
  const unsigned char* out = outputFile.Window();
  const unsigned char* in = inputFile.Window();
  std::int64_t length = line.lineLength, sum = gapSum;
  for (;;) {
    const ByteMasks o = ClassifySixteen(out);
    const unsigned start = FirstOfSixteen(~(o.spaces | o.breaks));
    const unsigned end = FirstOfSixteen(o.low & (~0u << start));
    if (!(out[start] > ' ' && end < 16 && IsWordEnd(out[end]) && !outputFile.AtBufferEnd(out + end)))
      break;
    const ByteMasks i = ClassifySixteen(in);
    const unsigned inEnd = FirstOfSixteen(i.low);
    if (!(inEnd < 16 && IsWordEnd(in[inEnd]) && !inputFile.AtBufferEnd(in + inEnd))) break;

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
    in = inputFile.SkipTo(in + inEnd);
    Scan<false>(line, inputFile);
    in = inputFile.Window();
    if (inputFile.AtEof()) break;
  }
  line.lineLength = length;
  gapSum = sum;
  outputFile.SkipTo(out);
  inputFile.SkipTo(in);
}

}  // namespace checker
