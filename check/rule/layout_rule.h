// The layout rule, for every path of the check: which blanks separate words
// and which of them break lines or count in a gap, what a line may hold
// against the width, what a gap costs, all without wrapping, and what the
// check says when the layout breaks the rule, as kinds of message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/messages.h"
#include "text/char_set.h"
#include "text/cp866.h"

namespace checker {

/// The blanks separate words (the framework's set); of them, LF and CR break
/// lines, and the others continue a run of the gap, which only spaces count.
constexpr bool IsBlank(unsigned char c) { return Blanks.Contains(c); }
constexpr bool IsLineBreak(unsigned char c) { return c == '\n' || c == '\r'; }
constexpr bool IsGapSpace(unsigned char c) { return c == ' '; }
/// A byte of a run: a blank that breaks no line (a space or a tab).
constexpr bool IsRunByte(unsigned char c) { return IsBlank(c) && !IsLineBreak(c); }

static_assert(IsBlank('\n') && IsBlank('\r') && IsBlank(' '), "breaks and spaces are blanks");
static_assert(
    [] {
      for (unsigned c = 33; c < 256; ++c)
        if (IsBlank(static_cast<unsigned char>(c))) return false;
      return true;
    }(),
    "every blank is 32 or below, where the scans look for them first");

/// The longest line that fits the width: the line's bytes, its break not among them.
constexpr std::int64_t LongestLine(std::int16_t width) { return width; }

/// True when a line of `length` bytes fits the width.
constexpr bool LineFits(std::int64_t length, std::int16_t width) {
  return length <= LongestLine(width);
}

/// Line breaks cost nothing, so one word a line sums to kLeastSum, the least
/// any layout can: a valid layout exists exactly when an empty line fits the
/// width (W is not below 0) and so does each word on a line of its own, and
/// the minimum is then kLeastSum.
inline constexpr std::int64_t kLeastSum = 0;

/// Counts never wrap: they stop at INT64_MAX, far beyond any stated 32-bit value.
constexpr std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum;
  return __builtin_add_overflow(a, b, &sum) ? INT64_MAX : sum;
}

/// What a gap of `gap` spaces costs: gap³, saturating like SaturatingAdd.
constexpr std::int64_t SaturatingCube(std::int64_t gap) {
  std::int64_t square, cube;
  if (__builtin_mul_overflow(gap, gap, &square) || __builtin_mul_overflow(square, gap, &cube))
    return INT64_MAX;
  return cube;
}

/// The check's kinds of message, each a row of words below (kAbove and the rest).
enum class CheckKind : std::uint8_t {
  Above,
  LineTooLong,
  ReportChanged,
  ReportLonger,
  ReportShorter,
  WrongSum,
  BrokenTest,  // the last: kCheckKinds counts up to it
};
/// How many kinds the check has, numbered from 0.
inline constexpr std::size_t kCheckKinds = static_cast<std::size_t>(CheckKind::BrokenTest) + 1;

/// The check's kinds of message. Their values in the facts: the output's
/// stated sum (stated), the sum its layout has, saturated at INT64_MAX
/// (measured), the jury's sum (jury), and of a line past the width its length
/// (length) and W (limit).
inline constexpr MessageKind kAbove{CheckKind::Above,
                                    {},
                                    {Part::Figure, &Facts::stated},
                                    " вместо "_cp866,
                                    {Part::Figure, &Facts::jury}};
inline constexpr MessageKind kLineTooLong{CheckKind::LineTooLong,
                                          "Длина строки слишком большая"_cp866};
inline constexpr MessageKind kReportChanged{CheckKind::ReportChanged, "Изменился отчет"_cp866};
inline constexpr MessageKind kReportLonger{CheckKind::ReportLonger, "Отчет удлинился"_cp866};
inline constexpr MessageKind kReportShorter{CheckKind::ReportShorter, "Отчет укоротился"_cp866};
inline constexpr MessageKind kWrongSum{CheckKind::WrongSum,
                                       "Неправильно подсчитана сумма кубов пустот"_cp866};
inline constexpr MessageKind kBrokenTest{CheckKind::BrokenTest, " Неправильный тест"_cp866};

/// The check's kind `kind` as its object: a kind with no words fails to compile here.
[[nodiscard]] constexpr const MessageKind& KindOf(CheckKind kind) {
  switch (kind) {  // GCOVR_EXCL_BR_LINE
    case CheckKind::Above:
      return kAbove;
    case CheckKind::LineTooLong:
      return kLineTooLong;
    case CheckKind::ReportChanged:
      return kReportChanged;
    case CheckKind::ReportLonger:
      return kReportLonger;
    case CheckKind::ReportShorter:
      return kReportShorter;
    case CheckKind::WrongSum:
      return kWrongSum;
    case CheckKind::BrokenTest:
      return kBrokenTest;
  }
  return messages::kNoComment;  // no kind: what the count must never reach: GCOVR_EXCL_LINE
}

static_assert(KindsCounted<CheckKind>(kCheckKinds),
              "every kind of the check is its own object, and kCheckKinds counts them all");

}  // namespace checker
