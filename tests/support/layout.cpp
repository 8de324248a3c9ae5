// Random layouts, their sums, their changes and their bends.
#include "tests/support/layout.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace support {

// Draws random layouts for testing a checker, works out the gap sum they should have, and changes
// them in known or random ways. Generate takes each word from Drawer, appends it to the input
// after a separator, then lets Drawer write blanks and the same word to the report. Drawer tracks
// the column and the words on the current line, and Add records the spans that the editing methods
// later rely on. Draws come from one generator in sequence, so adding, removing or moving one
// changes what a seed gives.
long long GapCubes(std::string_view report) {
  long long sum = 0, gap = 0;
  for (char c : report) {
    if (c == 26) break;
    if (c == ' ') {
      ++gap;
    } else if (c != '\t') {
      // Any other byte closes the gap, line ends included, while a tab neither counts nor closes
      // it: "a \t b" has one gap of 2 and gives 8, but "a \n b" has two gaps of 1 and gives 2.
      sum += gap * gap * gap;
      gap = 0;
    }
  }
  return sum + gap * gap * gap;
}

// One draw picks the form: 31 becomes "$1F" for 0, "+31" for 1, "0031" for 2 and "31" for the
// other seven. A negative value can only get the zeros, as in "-007", or the plain form.
std::string Spell(SplitMix64& random, long long value) {
  const unsigned form = random.Below(10);
  if (value >= 0 && form == 0) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "$%llX", value);
    return hex;
  }
  if (value >= 0 && form == 1) return "+" + std::to_string(value);
  if (form == 2) return (value < 0 ? "-00" : "00") + std::to_string(value < 0 ? -value : value);
  return std::to_string(value);
}

std::string Blanks::Draw(SplitMix64& random) const {
  std::string blanks;
  do {
    blanks += rareOneIn && random.OneIn(rareOneIn) ? random.Pick(rare) : random.Pick(common);
  } while (moreOneIn && random.OneIn(moreOneIn));
  return blanks;
}

namespace {

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Draws the words and gaps of one layout and writes them to both files.
class Drawer {
 public:
  Drawer(SplitMix64& random, const Shape& shape, Layout& layout)
      : random_(random), shape_(shape), layout_(layout) {}

  void Word(std::string& word) {
    if (shape_.controlOneIn && random_.OneIn(shape_.controlOneIn)) {
      word.assign(1, random_.PickByte(shape_.controls));
      return;
    }
    unsigned length = 0;
    if (shape_.longOneIn && random_.OneIn(shape_.longOneIn)) {
      length = random_.Between(shape_.longLength.low, shape_.longLength.high);
    } else {
      const Range& range = random_.Pick(shape_.lengths);
      unsigned high = range.high;
      // The cap applies only when the width lies within the range, so high never falls below low:
      // for 1 to 12, a width of 8 gives 1 to 8, but a width of 0 changes nothing.
      if (shape_.fitWidth && shape_.width >= static_cast<std::int64_t>(range.low) &&
          shape_.width < static_cast<std::int64_t>(high))
        high = static_cast<unsigned>(shape_.width);
      length = random_.Between(range.low, high);
    }
    word.resize(length);
    auto byte = [&] {
      return shape_.oddPercent && random_.Chance(shape_.oddPercent)
                 ? random_.PickByte(shape_.odd)
                 : random_.PickByte(shape_.letters);
    };
    if (shape_.repeated) {
      word.assign(length, byte());
    } else {
      for (char& c : word) c = byte();
    }
  }

  // A run of blanks between two words, or a long run.
  std::string Gap() {
    if (LongRun()) return run_;
    const bool wider = shape_.widerOneIn && random_.OneIn(shape_.widerOneIn);
    const Range& range = wider ? shape_.wider : shape_.spaces;
    std::string gap(random_.Between(range.low, range.high), ' ');
    if (shape_.tabPercent)
      for (char& c : gap) c = random_.Chance(shape_.tabPercent) ? '\t' : ' ';
    for (unsigned tabs = 0;
         tabs < 4 && shape_.addedTabPercent && random_.Chance(shape_.addedTabPercent); ++tabs)
      gap.insert(random_.Below(static_cast<unsigned>(gap.size()) + 1), 1, '\t');
    return gap;
  }

  // Whether this gap is a long run, then kept in run_.
  bool LongRun() {
    // Tested in this order so that no draw is taken when long runs are off or the one allowed is
    // used up.
    if (!shape_.longRunOneIn || (shape_.longRunOnce && longRunTaken_) ||
        !random_.OneIn(shape_.longRunOneIn))
      return false;
    longRunTaken_ = true;
    const char blank =
        shape_.longRunTabPercent && random_.Chance(shape_.longRunTabPercent) ? '\t' : ' ';
    run_.assign(random_.Between(shape_.longRun.low, shape_.longRun.high), blank);
    return true;
  }

  // Pieces before a word: the line ends they hold reset the line.
  void Pieces() {
    std::string blanks = shape_.pieces->Draw(random_);
    if (LongRun()) blanks += run_;
    Blanks(blanks);
  }

  // A word on the lines broken at the width.
  void OnLine(const std::string& word) {
    const std::int64_t width = shape_.width;
    auto fits = [&](std::size_t more) {
      return column_ + static_cast<std::int64_t>(more) <= width;
    };
    // Right after the stated value, as after a word, a blank must come first.
    if (wordsOnLine_ > 0 || !started_) {
      started_ = true;
      const std::string gap = Gap();
      // With a width of 10 and the column at 5, a gap of 2 and a word of 3 just fit, while a word
      // of 4 drops the gap and breaks the line.
      if (fits(gap.size() + word.size()) && !(wordsOnLine_ > 0 && shape_.earlyBreakPercent &&
                                              random_.Chance(shape_.earlyBreakPercent))) {
        Blanks(gap);
        return;
      }
      EndLine();
      if (shape_.blankLinePercent && random_.Chance(shape_.blankLinePercent)) {
        if (random_.Chance(50)) Trailing();
        EndLine();
      }
    }
    // Reached only once EndLine has run, since Add follows each OnLine and leaves wordsOnLine_
    // above 0. A word longer than the width lands here too and passes it.
    if (shape_.indentPercent && random_.Chance(shape_.indentPercent)) {
      const std::string indent = Gap();
      if (fits(indent.size() + word.size())) Blanks(indent);
    }
  }

  // A gap cut to what is left of the line's width.
  void Trailing() {
    // After a word longer than the width, the subtraction below would go negative and become a
    // huge size.
    if (column_ >= shape_.width) return;
    std::string gap = Gap();
    gap.resize(std::min<std::size_t>(gap.size(), static_cast<std::size_t>(shape_.width - column_)));
    Blanks(gap);
  }

  void EndLine() {
    if (shape_.trailingPercent && random_.Chance(shape_.trailingPercent)) Trailing();
    Blanks(random_.Pick(shape_.lineEnds));
  }

  void Add(const std::string& word) {
    // The span must be taken before the word is appended, while the report's size is still the
    // word's start.
    layout_.words.push_back({layout_.report.size(), word.size()});
    layout_.report += word;
    column_ += static_cast<std::int64_t>(word.size());
    ++wordsOnLine_;
  }

  // Each blank, a tab too, takes one column, and CR and LF both reset the line. Blanks must reach
  // the report through here, or the width tests would use a stale column.
  void Blanks(std::string_view blanks) {
    for (char c : blanks) {
      if (IsLineEnd(c)) {
        column_ = 0;
        wordsOnLine_ = 0;
      } else {
        ++column_;
      }
    }
    layout_.report += blanks;
  }

  void Tail() {
    if (shape_.tailPercent && random_.Chance(shape_.tailPercent)) {
      if (shape_.pieces) {
        Blanks(shape_.pieces->Draw(random_));
      } else {
        Trailing();
      }
    }
    if (shape_.finalBreakPercent && random_.Chance(shape_.finalBreakPercent))
      Blanks(random_.Pick(shape_.lineEnds));
  }

  // The input's separator before its next word.
  std::string Separator() {
    // The separator before the first word counts as well: with perLine at 3, the first input line
    // holds the width and two words.
    if (shape_.perLine && ++inputWords_ % shape_.perLine == 0) return random_.Pick(shape_.lineEnds);
    return shape_.separators.Draw(random_);
  }

 private:
  SplitMix64& random_;
  const Shape& shape_;
  Layout& layout_;
  std::string run_;
  bool longRunTaken_ = false;
  bool started_ = false;
  std::int64_t column_ = 0;
  std::size_t wordsOnLine_ = 0;
  unsigned inputWords_ = 0;
};

}  // namespace

Layout Generate(SplitMix64& random, const Shape& shape) {
  Layout layout;
  layout.width = shape.width;
  layout.input = shape.spellWidth ? Spell(random, shape.width) : std::to_string(shape.width);
  if (shape.leadPercent && random.Chance(shape.leadPercent)) layout.lead = shape.lead.Draw(random);
  Drawer drawer(random, shape, layout);
  const std::size_t count =
      shape.bytes ? SIZE_MAX : random.Between(shape.words.low, shape.words.high);
  std::set<std::string> seen;
  std::string word;
  // With bytes set, the size is tested before each word, so the report may run past that many
  // bytes.
  while (layout.words.size() < count && (!shape.bytes || layout.report.size() < shape.bytes)) {
    drawer.Word(word);
    // A repeated word is dropped before it reaches either text, then drawn again. The shape must
    // allow enough different words, or the loop would not end.
    if (shape.distinct && !seen.insert(word).second) continue;
    layout.input += drawer.Separator();
    layout.input += word;
    if (shape.pieces) {
      drawer.Pieces();
    } else {
      drawer.OnLine(word);
    }
    drawer.Add(word);
  }
  if (shape.inputTailPercent && random.Chance(shape.inputTailPercent))
    layout.input += drawer.Separator();
  drawer.Tail();
  return layout;
}

std::string Layout::Output(std::string_view stated) const {
  std::string output = lead;
  output += stated;
  return output += report;
}

std::vector<Span> Layout::Lines() const {
  std::vector<Span> lines;
  std::size_t start = 0;
  for (std::size_t at = 0; at < report.size(); ++at) {
    if (!IsLineEnd(report[at])) continue;
    lines.push_back({start, at - start});
    // Skips the LF of a CR LF, so "ab\r\ncd" gives the lines {0, 2} and {4, 2}. A lone CR ends a
    // line as well.
    if (report[at] == '\r' && at + 1 < report.size() && report[at + 1] == '\n') ++at;
    start = at + 1;
  }
  if (start < report.size()) lines.push_back({start, report.size() - start});
  return lines;
}

std::string Layout::WordChanged(std::size_t k, std::size_t at, char byte) const {
  std::string changed = report;
  changed[words.at(k).start + at] = byte;
  return changed;
}

// The blanks on both sides stay and may join: "a b c" without b has one gap of 2, so its sum is 8
// instead of 2.
std::string Layout::WordDropped(std::size_t k) const {
  std::string dropped = report;
  return dropped.erase(words.at(k).start, words[k].size);
}

std::string Layout::WordAdded(std::size_t k, std::string_view word) const {
  std::string added = report;
  return added.insert(words.at(k).start, std::string(word) + " ");
}

std::string Layout::WordAppended(std::string_view word) const {
  std::string appended = report;
  if (appended.empty() || !IsLineEnd(appended.back())) appended += '\n';
  return appended += word;
}

std::string Layout::CutAfterWord(std::size_t k) const {
  return report.substr(0, words.at(k).start + words[k].size);
}

std::string Layout::LineFilled(std::size_t line, std::size_t extra) const {
  const Span span = Lines().at(line);
  // On the first line only what follows the stated value counts.
  const auto room = static_cast<std::size_t>(
      std::max<std::int64_t>(width - static_cast<std::int64_t>(span.size), 0));
  std::string filled = report;
  return filled.insert(span.start + span.size, room + extra, '\t');
}

void Apply(SplitMix64& random, Bend bend, std::string& output, std::string& input) {
  const auto size = static_cast<unsigned>(output.size());
  const unsigned inside = size ? random.Below(size) : 0, between = random.Below(size + 1);
  switch (bend) {
    case Bend::kNone:
      break;
    case Bend::kByteChanged:
      // Adds 1 to 255 modulo 256, so the byte always changes.
      if (size) output[inside] = static_cast<char>(output[inside] + 1 + random.Below(255));
      break;
    case Bend::kByteDropped:
      if (size) output.erase(inside, 1);
      break;
    case Bend::kByteAdded:
      output.insert(between, 1, " \n\t\x1a\x01"[random.Below(5)]);
      break;
    case Bend::kCut:
      output.resize(between);
      break;
    case Bend::kWordOver255:
      output.insert(between, 256 + random.Below(20), 'q');
      break;
    case Bend::kLongWord:
      output.insert(between, 90 + random.Below(100), 'q');
      break;
    case Bend::kInputLetterAdded:
      // For an input of 10 bytes the draw is 0 to 4, so the letter goes in at 6 to 10, where 10 is
      // the end.
      input.insert(input.size() - random.Below(static_cast<unsigned>(input.size() / 2)), "x");
      break;
    case Bend::kLinesJoined: {
      const std::size_t lf = output.find('\n', inside);
      if (lf != std::string::npos) output[lf] = ' ';
      break;
    }
  }
}

}  // namespace support
