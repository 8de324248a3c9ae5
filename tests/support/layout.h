// Random tests built around valid layouts, for the tests, the fast-path
// comparisons and the benchmark: words and their bytes, the output's gaps and
// lines, the input's separators, the true sum of the cubes of the gaps as the
// rule gives it (worked out here, apart from the checker's code), the single
// changes whose verdict is known, and the bends that may give any verdict.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/random.h"

namespace support {

/// The sum of the cubes of the gaps of the output's text after its stated
/// value: every run of spaces and tabs is a gap of as many spaces as it holds,
/// ended by any other byte, and the data ends at the first byte 26.
[[nodiscard]] long long GapCubes(std::string_view report);

/// A number in one of the forms the syntax allows: decimal, with a plus sign or
/// with leading zeros, or hexadecimal after a `$`.
[[nodiscard]] std::string Spell(SplitMix64& random, long long value);

/// Sizes from `low` to `high`, both included.
struct Range {
  unsigned low = 1, high = 1;
};

/// Blanks drawn from lists: one of `common` (or, one time in `rareOneIn`, one
/// of `rare`), then another each time a draw of one in `moreOneIn` says so.
struct Blanks {
  std::vector<std::string> common;
  std::vector<std::string> rare = {};
  unsigned rareOneIn = 0;
  unsigned moreOneIn = 0;
  [[nodiscard]] std::string Draw(SplitMix64& random) const;
};

/// How a layout's words, gaps, lines and input are drawn. A chance of 0 never happens.
struct Shape {
  /// The width; the input spells it in a random form when `spellWidth`.
  std::int64_t width = 80;
  bool spellWidth = false;

  /// `words` words, or as many as make the report `bytes` long when that is not 0.
  Range words{1, 14};
  std::size_t bytes = 0;
  /// No word twice, so that a dropped or added word is always out of place.
  bool distinct = false;
  /// A word's length: one of `lengths`, at most the width when `fitWidth`; one
  /// word in `longOneIn` of `longLength` instead.
  std::vector<Range> lengths = {{1, 12}};
  bool fitWidth = false;
  unsigned longOneIn = 0;
  Range longLength{250, 259};
  /// A word's bytes: each one of `letters`, or in `oddPercent` of the draws one
  /// of `odd`; when `repeated`, one byte drawn so makes the whole word.
  std::string letters = "abcdefghijklmnopqrstuvwxyz";
  std::string odd;
  unsigned oddPercent = 0;
  bool repeated = false;
  /// One word in `controlOneIn` is a single byte of `controls` instead.
  unsigned controlOneIn = 0;
  std::string controls;

  /// With `pieces`, blanks drawn from them come before every word and end the
  /// lines where they hold a line break. Without, the output's lines are
  /// broken where the next gap and word would pass the width, with a line end
  /// of `lineEnds`, and a gap is a run of spaces (or tabs, `tabPercent` of its
  /// blanks); `addedTabPercent` of the gaps get a tab put in, as many of those
  /// another, and so on up to four.
  std::optional<Blanks> pieces;
  Range spaces{1, 3};
  unsigned widerOneIn = 0;  // then the run is of `wider` blanks
  Range wider{1, 9};
  unsigned tabPercent = 0;
  unsigned addedTabPercent = 0;
  std::vector<std::string> lineEnds = {"\n", "\r\n"};
  unsigned earlyBreakPercent = 0;  // a line ended before the next word would pass the width
  unsigned indentPercent = 0;      // a gap before a line's first word, where it fits
  unsigned trailingPercent = 0;    // a gap at a line's end, within the width
  unsigned blankLinePercent = 0;   // an empty line after a line, half of them with a gap
  /// In both forms: one gap in `longRunOneIn` is a run of `longRun` spaces, or
  /// of tabs in `longRunTabPercent` of them; only the first when `longRunOnce`.
  unsigned longRunOneIn = 0;
  Range longRun{60, 99};
  unsigned longRunTabPercent = 0;
  bool longRunOnce = false;
  /// The report's end: a gap (or pieces) in `tailPercent`, then a line end in `finalBreakPercent`.
  unsigned tailPercent = 0;
  unsigned finalBreakPercent = 100;
  /// The output's blanks before its stated value, in `leadPercent` of the layouts.
  unsigned leadPercent = 0;
  Blanks lead{{" "}};

  /// The input: the width, then each word after a separator; every
  /// `perLine`-th separator is a line end of `lineEnds` instead. A separator
  /// after the last word in `inputTailPercent` of the layouts.
  Blanks separators{{" "}};
  unsigned perLine = 0;
  unsigned inputTailPercent = 100;
};

/// Where a word or a line lies in the report.
struct Span {
  std::size_t start = 0, size = 0;
};

/// A test built around a layout: the input file, and the output without its
/// stated value, which the caller chooses.
struct Layout {
  std::int64_t width = 0;
  std::string input;
  /// The output's blanks before the stated value, and its text after it.
  std::string lead, report;
  /// The report's words, the same as the input's, in order.
  std::vector<Span> words;

  /// The true sum of the report's gaps.
  [[nodiscard]] long long Sum() const { return GapCubes(report); }
  /// The whole output with `stated` as its stated value.
  [[nodiscard]] std::string Output(std::string_view stated) const;
  /// The report's lines, each without its line end (CR LF is one); a last
  /// line that holds nothing after the last line end is none.
  [[nodiscard]] std::vector<Span> Lines() const;

  /// The report changed in one way whose verdict the rules give: byte `at` of
  /// word `k` made `byte`; word `k` left out; `word` and a space put before
  /// word `k`; `word` on a line of its own after the last; the report cut
  /// right after word `k`; line `line` ended by tabs up to `extra` past the width.
  [[nodiscard]] std::string WordChanged(std::size_t k, std::size_t at, char byte) const;
  [[nodiscard]] std::string WordDropped(std::size_t k) const;
  [[nodiscard]] std::string WordAdded(std::size_t k, std::string_view word) const;
  [[nodiscard]] std::string WordAppended(std::string_view word) const;
  [[nodiscard]] std::string CutAfterWord(std::size_t k) const;
  [[nodiscard]] std::string LineFilled(std::size_t line, std::size_t extra) const;
};

/// A random layout of the shape.
[[nodiscard]] Layout Generate(SplitMix64& random, const Shape& shape);

/// One change to a whole test, after its values are stated, which may give
/// any verdict: a byte of the output changed, dropped, or added (a blank, a
/// byte 26 or a control), the output cut, a word of 256 to 275 bytes or of 90
/// to 189 put in it, a letter put in the input's second half, or an output
/// line joined to the next.
enum class Bend : std::uint8_t {
  kNone,
  kByteChanged,
  kByteDropped,
  kByteAdded,
  kCut,
  kWordOver255,
  kLongWord,
  kInputLetterAdded,
  kLinesJoined,
};

/// Bends the test's output or input.
void Apply(SplitMix64& random, Bend bend, std::string& output, std::string& input);

}  // namespace support
