// The gap scan: the cubes of the space runs in a stretch of blanks, and the
// width limit on the contestant's lines.
#pragma once

#include <algorithm>
#include <cstdint>

#include "check/layout_rule.h"
#include "framework/framework.h"

namespace checker {

/// The contestant's current line, measured against the width.
struct LineMeter {
  std::int16_t width = 0;
  std::int64_t lineLength = 0;

  /// At a line break of the output (or at its end): a line over the width is a
  /// wrong answer; otherwise a new line starts.
  void EndLine() {
    if (!LineFits(lineLength, width)) Quit(WrongAnswer, "Длина строки слишком большая"_cp866);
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
  static std::int64_t ScanGaps(LineMeter& line, InStream& stream, bool countLength) {
    return countLength ? Scan<true>(line, stream) : Scan<false>(line, stream);
  }
  static std::string_view ReadWord(InStream& stream, ShortString& spill) {
    return stream.ReadWord(spill);
  }
  static bool SameWords(std::string_view a, std::string_view b) { return SameBytes16(a, b); }
  void QuickPasses(LineMeter& line, std::int64_t& gapSum);
  /// Takes passes of the word loop in one stretch, as many whole words as both
  /// windows hold, where the processor has the block forms; false when it takes none.
  static bool BlockRound(LineMeter& line, std::int64_t& gapSum);
  /// True where the processor runs block rounds.
  static bool BlockRoundsRun();

 private:
  // After a round that took nothing (odd bytes, long words, a buffer's end),
  // the next calls leave rounds alone, for longer after each failure in a row:
  // a report full of what rounds cannot take would otherwise pay for a failed
  // round at every word.
  static constexpr unsigned kLongestPause = 64;
  unsigned roundsPaused_ = 0, pause_ = 1;

  template <bool kCountLength>
  static std::int64_t Scan(LineMeter& line, InStream& stream);
  template <bool kCountLength>
  static std::int64_t ScanSlowly(LineMeter& line, InStream& stream);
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
    return static_cast<std::int64_t>(n) * n * n;
  }
  return ScanSlowly<kCountLength>(line, stream);
}

// Passes of the word loop in bulk: first block rounds, as long as they take
// words; then passes each where it all lies in the first sixteen bytes of both
// windows: spaces and line breaks then a word in the output, a word then blanks
// in the input. The windows stay in registers meanwhile; a pass that does not
// fit is left, unread, to the byte-wise path.
inline void Buffered::QuickPasses(LineMeter& line, std::int64_t& gapSum) {
  if (BlockRoundsRun()) {
    // Rounds, or a word at a time: the plain passes cross the ends of the
    // buffers and meet what stopped a round, then rounds go on.
    if (roundsPaused_ > 0) {
      --roundsPaused_;
      return;
    }
    bool took = false;
    while (BlockRound(line, gapSum)) took = true;
    if (took) {
      pause_ = 1;
    } else {
      roundsPaused_ = pause_;
      pause_ = std::min(2 * pause_, kLongestPause);
    }
    return;
  }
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
    unsigned run = 0;
    for (std::uint32_t breaks = o.breaks & ((1u << start) - 1); breaks; breaks &= breaks - 1) {
      const unsigned at = static_cast<unsigned>(__builtin_ctz(breaks));
      length = SaturatingAdd(length, at - run);
      sum = SaturatingAdd(sum, static_cast<std::int64_t>(at - run) * (at - run) * (at - run));
      if (!LineFits(length, line.width)) Quit(WrongAnswer, "Длина строки слишком большая"_cp866);
      length = 0;
      run = at + 1;
    }
    sum = SaturatingAdd(sum, static_cast<std::int64_t>(start - run) * (start - run) * (start - run));
    length = SaturatingAdd(length, end - run);  // the last run and the word

    const std::string_view inputWord(reinterpret_cast<const char*>(in), inEnd);
    const std::string_view outputWord(reinterpret_cast<const char*>(out + start), end - start);
    if (!SameBytes16(inputWord, outputWord)) Quit(WrongAnswer, "Изменился отчет"_cp866);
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
