// Random reports laid out at random in valid lines, with the gap sums the
// tests' own model of the rule gives, must be judged ok; each single mutation
// of such a case must get its own verdict. Seeded, so every failure can be replayed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/messages.h"
#include "tests/support/fixtures.h"
#include "tests/support/layout.h"
#include "tests/verdicts.h"

namespace {

using harness::C;
using support::Layout;
using support::SplitMix64;

// Reports of 1 to 14 distinct words of up to 8 bytes, most of them letters,
// laid out in valid lines of a width of 1 to 30 (or up to 300): gaps of 1 to 4
// blanks, a fifth of them tabs, lines ended early, indented, with blanks at
// their ends or followed by blank lines, every kind of line end; the width and
// the stated value spelled in every form of the syntax.
support::Shape RandomShape(SplitMix64& rng) {
  static const std::vector<std::string> kInputBlanks = {" ",    "  ",    "\t", "\n",
                                                        "\r\n", " \n\t", "\r"};
  support::Shape shape;
  shape.width = rng.Chance(20) ? rng.Between(1, 300) : rng.Between(1, 30);
  shape.spellWidth = true;
  shape.words = {1, 14};
  shape.distinct = true;
  shape.lengths = {{1, 8}};
  shape.fitWidth = true;
  shape.letters = "abcxyz09\xA0\xE1";
  shape.odd = support::WordBytes();
  shape.oddPercent = 30;
  shape.spaces = {1, 4};
  shape.tabPercent = 20;
  shape.lineEnds = {"\n", "\r\n", "\r"};
  shape.earlyBreakPercent = 30;
  shape.indentPercent = 30;
  shape.trailingPercent = 30;
  shape.blankLinePercent = 15;
  shape.tailPercent = 30;
  shape.finalBreakPercent = 50;
  shape.leadPercent = 20;
  shape.lead.common.clear();
  for (const std::string& blanks : kInputBlanks) shape.lead.common.push_back(blanks + " ");
  shape.separators = {kInputBlanks};
  shape.inputTailPercent = 60;
  return shape;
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
std::vector<Judged> Mutations(SplitMix64& rng, const Layout& base) {
  const long long sum = base.Sum();
  const std::string stated = support::Spell(rng, sum), jury = std::to_string(sum);
  auto output = [&](const std::string& report) { return base.lead + stated + report; };
  std::vector<Judged> cases;
  cases.push_back({"valid", base.Output(stated), jury, 0, ""});
  const unsigned n = static_cast<unsigned>(base.words.size());

  {
    const std::size_t k = rng.Between(0, n - 1);
    const support::Span word = base.words[k];
    const std::size_t at = rng.Between(0, static_cast<unsigned>(word.size) - 1);
    const std::string bytes = support::WordBytes();
    char other;
    do other = rng.PickByte(bytes);
    while (other == base.report[word.start + at]);
    cases.push_back({"a word changed", output(base.WordChanged(k, at, other)), jury, 1, kChanged});
  }
  cases.push_back(
      {"a word dropped", output(base.WordDropped(rng.Between(0, n - 1))), jury, 1, kChanged});
  cases.push_back({"a word added", output(base.WordAdded(rng.Between(0, n - 1), "\x01new\x01")),
                   jury, 1, kChanged});
  cases.push_back({"a word appended", output(base.WordAppended("\x01new\x01")), jury, 1, kLonger});
  if (n >= 2) {
    cases.push_back({"the output cut right after a word",
                     output(base.CutAfterWord(rng.Between(0, n - 2))), jury, 1, kShorter});
  }
  {
    // Tabs at the end of one line: they take columns but add no gap.
    const std::size_t l = rng.Between(0, static_cast<unsigned>(base.Lines().size()) - 1);
    cases.push_back({"a line filled to the width", output(base.LineFilled(l, 0)), jury, 0, ""});
    cases.push_back(
        {"a line one character too long", output(base.LineFilled(l, 1)), jury, 1, kLongLine});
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
    SplitMix64 rng(seed);
    const Layout layout = support::Generate(rng, RandomShape(rng));
    for (const Judged& c : Mutations(rng, layout)) {
      ExpectVerdict(ws, layout.input, c);
      if (HasFailure()) return;  // one seed's report is enough to replay it
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Property, RandomLayouts, testing::Range(0, kBlocks));

}  // namespace
