// Random reports laid out at random in valid lines, with the gap sums this
// test computes on its own, must be judged ok; each single mutation of such a
// case must get its own verdict. Seeded, so every failure can be replayed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/messages.h"
#include "tests/verdicts.h"

namespace {

using harness::C;

// A small generator of our own, so that the cases are the same with every
// standard library (the distributions of <random> are not).
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint64_t Next() {  // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  /// A number from `lo` to `hi`, both included.
  std::size_t Between(std::size_t lo, std::size_t hi) { return lo + Next() % (hi - lo + 1); }
  bool Chance(int percent) { return Next() % 100 < static_cast<unsigned>(percent); }
  template <class T>
  const T& Pick(const std::vector<T>& items) { return items[Next() % items.size()]; }

 private:
  std::uint64_t state_;
};

// One run of blanks (spaces and tabs) or one word, on one line of the output.
struct Piece {
  bool word;
  std::string text;
};

struct Line {
  std::vector<Piece> pieces;
  std::string lineBreak;  // empty only on the last line, when the output ends without one

  std::size_t Length() const {
    std::size_t n = 0;
    for (const Piece& p : pieces) n += p.text.size();
    return n;
  }
  bool HasWord() const {
    for (const Piece& p : pieces)
      if (p.word) return true;
    return false;
  }
};

// A test: the width and words of the input, the contestant's layout of them.
// The first line is the one the stated value opens; its length counts only
// what follows the value.
struct Layout {
  int width;
  std::vector<std::string> words;
  std::string inputText;
  std::string blanksBeforeStated;
  std::vector<Line> lines;

  long long Sum() const {
    long long sum = 0;
    for (const Line& line : lines)
      for (const Piece& p : line.pieces)
        if (!p.word) {
          long long gap = 0;
          for (char c : p.text) gap += c == ' ';
          sum += gap * gap * gap;
        }
    return sum;
  }
  std::string Output(const std::string& stated) const {
    std::string out = blanksBeforeStated + stated;
    for (const Line& line : lines) {
      for (const Piece& p : line.pieces) out += p.text;
      out += line.lineBreak;
    }
    return out;
  }
  // Where word `k` sits: its line and piece.
  std::pair<std::size_t, std::size_t> Find(std::size_t k) {
    std::size_t seen = 0;
    for (std::size_t l = 0; l < lines.size(); ++l)
      for (std::size_t p = 0; p < lines[l].pieces.size(); ++p)
        if (lines[l].pieces[p].word && seen++ == k) return {l, p};
    throw std::logic_error("no such word");
  }
};

// Every byte a word may hold: anything but the blanks and the end byte 26.
std::vector<char> WordBytes() {
  std::vector<char> bytes;
  for (int b = 0; b < 256; ++b)
    if (b != 9 && b != 10 && b != 13 && b != 32 && b != 26) bytes.push_back(static_cast<char>(b));
  return bytes;
}
const std::vector<char> kWordBytes = WordBytes();
const std::vector<char> kLetters = {'a', 'b', 'c', 'x', 'y', 'z', '0', '9', '\xA0', '\xE1'};
const std::vector<std::string> kLineBreaks = {"\n", "\r\n", "\r"};
const std::vector<std::string> kInputBlanks = {" ", "  ", "\t", "\n", "\r\n", " \n\t", "\r"};

std::string RandomWord(Random& rng, std::size_t length) {
  std::string word;
  for (std::size_t i = 0; i < length; ++i)
    word += rng.Chance(70) ? rng.Pick(kLetters) : rng.Pick(kWordBytes);
  return word;
}

std::string RandomRun(Random& rng, std::size_t length) {
  std::string run;
  for (std::size_t i = 0; i < length; ++i) run += rng.Chance(80) ? ' ' : '\t';
  return run;
}

// The width and a number in one of the forms the syntax allows.
std::string Spell(Random& rng, long long value) {
  int form = static_cast<int>(rng.Between(0, 9));
  if (value >= 0 && form == 0) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "$%llX", value);
    return hex;
  }
  if (value >= 0 && form == 1) return "+" + std::to_string(value);
  if (form == 2) return (value < 0 ? "-00" : "00") + std::to_string(value < 0 ? -value : value);
  return std::to_string(value);
}

Layout Generate(Random& rng) {
  Layout layout;
  layout.width = static_cast<int>(rng.Chance(20) ? rng.Between(1, 300) : rng.Between(1, 30));
  std::size_t count = rng.Between(1, 14);
  std::set<std::string> seen;
  while (layout.words.size() < count) {
    std::size_t most = std::min<std::size_t>(static_cast<std::size_t>(layout.width), 8);
    std::string word = RandomWord(rng, rng.Between(1, most));
    // Distinct words, so that a dropped or added word is always out of place.
    if (seen.insert(word).second) layout.words.push_back(word);
  }

  layout.inputText = Spell(rng, layout.width);
  for (const std::string& word : layout.words) layout.inputText += rng.Pick(kInputBlanks) + word;
  if (rng.Chance(60)) layout.inputText += rng.Pick(kInputBlanks);

  if (rng.Chance(20)) layout.blanksBeforeStated = rng.Pick(kInputBlanks) + " ";
  const std::size_t width = static_cast<std::size_t>(layout.width);
  auto addRun = [&](Line& line, std::size_t least, std::size_t room) {
    if (room >= least && room > 0)
      line.pieces.push_back({false, RandomRun(rng, rng.Between(least, std::min<std::size_t>(room, least + 3)))});
  };
  auto endLine = [&](Line& line) {
    if (rng.Chance(30)) addRun(line, 1, width - line.Length());
    line.lineBreak = rng.Pick(kLineBreaks);
  };
  layout.lines.emplace_back();
  for (const std::string& word : layout.words) {
    for (;;) {
      Line& line = layout.lines.back();
      // After a word, and right after the stated value, a blank must come first.
      bool separate = line.HasWord() || layout.lines.size() == 1;
      std::size_t room = width - line.Length();
      bool fits = room >= word.size() + (separate ? 1 : 0);
      if (fits && !(line.HasWord() && rng.Chance(30))) {
        if (separate || rng.Chance(30)) addRun(line, separate ? 1 : 0, room - word.size());
        line.pieces.push_back({true, word});
        break;
      }
      endLine(line);
      if (rng.Chance(15)) {  // a blank line, maybe with spaces that count
        Line blank;
        if (rng.Chance(50)) addRun(blank, 1, width);
        blank.lineBreak = rng.Pick(kLineBreaks);
        layout.lines.push_back(blank);
      }
      layout.lines.emplace_back();
    }
  }
  Line& last = layout.lines.back();
  if (rng.Chance(30)) addRun(last, 1, width - last.Length());
  if (rng.Chance(50)) last.lineBreak = rng.Pick(kLineBreaks);
  return layout;
}

using harness::kBadSum;
using harness::kChanged;
using harness::kLonger;
using harness::kLongLine;
using harness::kShorter;

struct Judged {
  std::string name;
  std::string output;
  std::string answer;
  int code;
  std::string comment;
};

// The layout and its single mutations, each with the verdict it must get.
std::vector<Judged> Mutations(Random& rng, const Layout& base) {
  const long long sum = base.Sum();
  const std::string stated = Spell(rng, sum), jury = std::to_string(sum);
  std::vector<Judged> cases;
  cases.push_back({"valid", base.Output(stated), jury, 0, ""});
  const std::size_t n = base.words.size();

  {
    Layout m = base;
    auto [l, p] = m.Find(rng.Between(0, n - 1));
    std::string& word = m.lines[l].pieces[p].text;
    char& byte = word[rng.Between(0, word.size() - 1)];
    char other;
    do other = rng.Pick(kWordBytes);
    while (other == byte);
    byte = other;
    cases.push_back({"a word changed", m.Output(stated), jury, 1, kChanged});
  }
  {
    Layout m = base;
    auto [l, p] = m.Find(rng.Between(0, n - 1));
    m.lines[l].pieces.erase(m.lines[l].pieces.begin() + static_cast<std::ptrdiff_t>(p));
    cases.push_back({"a word dropped", m.Output(stated), jury, 1, kChanged});
  }
  {
    Layout m = base;
    auto [l, p] = m.Find(rng.Between(0, n - 1));
    auto& pieces = m.lines[l].pieces;
    pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(p), {{true, "\x01new\x01"}, {false, " "}});
    cases.push_back({"a word added", m.Output(stated), jury, 1, kChanged});
  }
  {
    Layout m = base;
    if (m.lines.back().lineBreak.empty()) m.lines.back().lineBreak = "\n";
    m.lines.push_back({{{true, "\x01new\x01"}}, ""});
    cases.push_back({"a word appended", m.Output(stated), jury, 1, kLonger});
  }
  if (n >= 2) {
    Layout m = base;
    auto [l, p] = m.Find(rng.Between(0, n - 2));
    m.lines.resize(l + 1);
    m.lines[l].pieces.resize(p + 1);
    m.lines[l].lineBreak.clear();
    cases.push_back({"the output cut right after a word", m.Output(stated), jury, 1, kShorter});
  }
  {
    // Tabs at the end of one line: they take columns but add no gap.
    std::size_t l = rng.Between(0, base.lines.size() - 1);
    for (std::size_t extra : {0, 1}) {
      Layout m = base;
      std::size_t tabs = static_cast<std::size_t>(m.width) - m.lines[l].Length() + extra;
      auto& pieces = m.lines[l].pieces;
      if (!pieces.empty() && !pieces.back().word) pieces.back().text += std::string(tabs, '\t');
      else pieces.push_back({false, std::string(tabs, '\t')});
      if (extra == 0) cases.push_back({"a line filled to the width", m.Output(stated), jury, 0, ""});
      else cases.push_back({"a line one character too long", m.Output(stated), jury, 1, kLongLine});
    }
  }
  const std::string above = std::to_string(sum + 1), below = std::to_string(sum - 1);
  cases.push_back({"the stated value one too high", base.Output(above), above, 1, kBadSum});
  cases.push_back({"the stated value one too low", base.Output(below), below, 1, kBadSum});
  const std::string lower = std::to_string(sum - static_cast<long long>(rng.Between(1, 100)));
  cases.push_back({"the stated value above the jury's", base.Output(stated), lower, 1,
                   jury + C(" вместо ") + lower});
  const std::string higher = std::to_string(sum + static_cast<long long>(rng.Between(1, 100)));
  cases.push_back({"the stated value below the jury's", base.Output(stated), higher, 5,
                   C(" Неправильный тест")});
  return cases;
}

// Judges one case with a result file and no terminal, the quickest way that
// still sees every byte: a failure's line then goes to standard error.
void ExpectVerdict(const harness::Workspace& ws, const std::string& input, const Judged& c) {
  SCOPED_TRACE(c.name);
  std::string in = ws.Write("input.txt", input), out = ws.Write("output.txt", c.output);
  std::string ans = ws.Write("answer.txt", c.answer), result = ws.Path("result.txt");
  unlink(result.c_str());
  harness::Snapshot before[3] = {harness::Snapshot::Of(in), harness::Snapshot::Of(out),
                                 harness::Snapshot::Of(ans)};
  harness::RunOptions options;
  options.terminal = false;
  harness::Outcome run = harness::Launch(CHECKER_EXE, {in, out, ans, result}, options);
  std::string written;
  bool exists = harness::ReadFile(result, written);
  if (c.code == 5) {
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_EQ(run.standardError, harness::PlainBytes(5, c.comment));
    EXPECT_FALSE(exists);
  } else {
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(written, harness::ResultFileBytes(c.code, harness::Description(c.code), c.comment));
  }
  EXPECT_TRUE(harness::Snapshot::Of(in) == before[0] && harness::Snapshot::Of(out) == before[1] &&
              harness::Snapshot::Of(ans) == before[2]);
}

constexpr int kBlocks = 10;
constexpr int kLayoutsPerBlock = 30;

class RandomLayouts : public testing::TestWithParam<int> {};

TEST_P(RandomLayouts, AreOkAndEachMutationGetsItsVerdict) {
  harness::Workspace ws;
  for (int i = 0; i < kLayoutsPerBlock; ++i) {
    const std::uint64_t seed = static_cast<std::uint64_t>(GetParam() * kLayoutsPerBlock + i);
    SCOPED_TRACE("seed " + std::to_string(seed));
    Random rng(seed);
    Layout layout = Generate(rng);
    for (const Judged& c : Mutations(rng, layout)) {
      ExpectVerdict(ws, layout.inputText, c);
      if (HasFailure()) return;  // one seed's report is enough to replay it
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Property, RandomLayouts, testing::Range(0, kBlocks));

}  // namespace
