// The stretch kernels: the AVX2 and AVX-512 forms against the plain ones fact
// for fact, on windows made of the bytes that matter to them (gaps of spaces
// and tabs, narrow and wide, every kind of line break, odd bytes and the end
// mark, long words and long runs), at every kind of width; and the plain forms
// against what they mean.
#include "check/fast/stretch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "check/fast/buffered.h"
#include "check/fast/stretch_kernels.h"
#include "check/rule/byte_by_byte.h"
#include "framework/framework.h"
#include "tests/harness.h"
#include "tests/support/layout.h"

namespace {

using checker::stretch::InputBlock;
using checker::stretch::kBlock;
using checker::stretch::Kernels;
using checker::stretch::kPackSlack;
using checker::stretch::OutputBlock;
using checker::stretch::OutputTally;
using checker::stretch::Pass;
using support::SplitMix64;

constexpr std::size_t kBlocks = 24;

// A window of text: words and gaps, now and then something a pass must stop at
// or measure with care (a word that fills blocks, a run that fills one, a
// control byte or the end mark); `room` bytes more after it, as the buffers
// keep. One window in four has single blanks only, but for a rare wider gap.
std::string Window(SplitMix64& random, std::size_t room = 2 * kBlock) {
  // Gaps of four spaces and more take the cubes a run at a time.
  static const std::vector<std::string> kGaps = {" ",
                                                 " ",
                                                 "  ",
                                                 "   ",
                                                 "\t",
                                                 " \t ",
                                                 "\n",
                                                 "\r\n",
                                                 "\r",
                                                 " \r\n ",
                                                 "\t\t",
                                                 "\n\n",
                                                 "    ",
                                                 "  \t   \t ",
                                                 std::string(17, ' '),
                                                 std::string(40, ' ')};
  static const std::string kHigh = [] {
    std::string high;
    for (int b = 0x80; b < 0x100; ++b) high += static_cast<char>(b);
    return high;
  }();
  support::Shape shape;
  shape.bytes = kBlocks * kBlock + room;
  shape.lengths = {{1, 4}, {1, 14}};
  shape.odd = kHigh;
  shape.oddPercent = 33;
  shape.repeated = true;
  const unsigned oddness = random.Below(4);  // how often a window holds the unusual
  if (oddness) {
    const unsigned rare = 400 / oddness;
    shape.longOneIn = rare;
    shape.longLength = {64, 263};
    shape.controlOneIn = rare;
    shape.controls = std::string("\x01\x1a\x00\x7f\xff\x0b", 6);
    shape.longRunOneIn = rare;
    shape.longRun = {60, 139};
    shape.longRunTabPercent = 50;
  }
  if (random.OneIn(4)) {
    shape.pieces = support::Blanks{{" ", "\n"}, {kGaps.begin() + 2, kGaps.end()}, 300};
  } else {
    shape.pieces = support::Blanks{kGaps};
  }
  shape.finalBreakPercent = 0;
  return support::Generate(random, shape).report;
}

std::int64_t AnyWidth(SplitMix64& random) {
  static const std::int64_t kWidths[] = {-1, 0,  1,  2,  15, 16,  31,  32,   61,
                                         62, 63, 64, 65, 80, 127, 255, 32767};
  return kWidths[random.Below(sizeof kWidths / sizeof kWidths[0])];
}

// The fast kernels by name, or null where this processor does not run them.
const Kernels* FastKernels(const std::string& name) {
  if (name == "avx2")
    return checker::stretch::Avx2KernelsRun() ? checker::stretch::kAvx2Kernels : nullptr;
  return checker::stretch::Avx512KernelsRun() ? checker::stretch::kAvx512Kernels : nullptr;
}

class StretchKernels : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    fast_ = FastKernels(GetParam());
    if (!fast_) GTEST_SKIP() << "this processor does not run the " << GetParam() << " kernels";
  }
  const Kernels& plain_ = checker::stretch::kPlainKernels;
  const Kernels* fast_ = nullptr;
  SplitMix64 random_{2718};
};

TEST_P(StretchKernels, ScanTheOutputAsThePlainFormDoes) {
  std::vector<OutputBlock> plainFacts(kBlocks), fastFacts(kBlocks);
  std::vector<unsigned char> plainPacked(kBlocks * kBlock + kPackSlack),
      fastPacked(plainPacked.size());
  for (int n = 0; n < 20000; ++n) {
    const std::string text = Window(random_);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::int64_t longest = AnyWidth(random_);
    const OutputTally start{static_cast<std::int64_t>(random_.Next() % 100), random_.Next() % 50,
                            random_.Next() % 3};
    const std::uint32_t enough =
        random_.Next() % 3 ? UINT32_MAX : static_cast<std::uint32_t>(random_.Next() % 100);
    const std::size_t blocks = random_.Next() % (kBlocks + 1);
    const Pass expected =
        plain_.scanOutput(p, blocks, start, longest, enough, plainFacts.data(), plainPacked.data());
    const Pass pass =
        fast_->scanOutput(p, blocks, start, longest, enough, fastFacts.data(), fastPacked.data());
    ASSERT_EQ(pass, expected) << "case " << n << ", width " << longest << ": " << text;
    for (std::size_t b = 0; b < pass.blocks; ++b) {
      ASSERT_EQ(fastFacts[b].separators, plainFacts[b].separators)
          << "case " << n << " block " << b;
      ASSERT_EQ(fastFacts[b].wordsBefore, plainFacts[b].wordsBefore)
          << "case " << n << " block " << b;
      ASSERT_EQ(fastFacts[b].before, plainFacts[b].before) << "case " << n << " block " << b;
    }
    ASSERT_EQ(0, std::memcmp(fastPacked.data(), plainPacked.data(), pass.packed)) << "case " << n;
  }
}

TEST_P(StretchKernels, ScanTheInputAsThePlainFormDoes) {
  std::vector<InputBlock> plainFacts(kBlocks), fastFacts(kBlocks);
  std::vector<unsigned char> plainPacked(kBlocks * kBlock + kPackSlack),
      fastPacked(plainPacked.size());
  for (int n = 0; n < 20000; ++n) {
    const std::string text = Window(random_);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::uint32_t enough =
        random_.Next() % 3 ? UINT32_MAX : static_cast<std::uint32_t>(random_.Next() % 100);
    const std::size_t blocks = random_.Next() % (kBlocks + 1);
    const Pass expected =
        plain_.scanInput(p, blocks, enough, plainFacts.data(), plainPacked.data());
    const Pass pass = fast_->scanInput(p, blocks, enough, fastFacts.data(), fastPacked.data());
    ASSERT_EQ(pass, expected) << "case " << n << ": " << text;
    for (std::size_t b = 0; b < pass.blocks; ++b) {
      ASSERT_EQ(fastFacts[b].separators, plainFacts[b].separators)
          << "case " << n << " block " << b;
      ASSERT_EQ(fastFacts[b].wordsBefore, plainFacts[b].wordsBefore)
          << "case " << n << " block " << b;
    }
    ASSERT_EQ(0, std::memcmp(fastPacked.data(), plainPacked.data(), pass.packed)) << "case " << n;
  }
}

TEST_P(StretchKernels, TallyUpToAPlaceAsThePlainFormDoes) {
  for (int n = 0; n < 50000; ++n) {
    const std::string text = Window(random_);
    const auto* p =
        reinterpret_cast<const unsigned char*>(text.data()) + kBlock * (random_.Next() % kBlocks);
    const OutputTally before{static_cast<std::int64_t>(random_.Next() % 300), random_.Next() % 1000,
                             random_.Next() % 70};
    const unsigned end = static_cast<unsigned>(random_.Next() % kBlock);
    ASSERT_EQ(fast_->tallyUpTo(p, before, end), plain_.tallyUpTo(p, before, end))
        << "case " << n << " to " << end << ": "
        << std::string(reinterpret_cast<const char*>(p), kBlock);
  }
}

TEST_P(StretchKernels, FindTheCommonPrefixAsThePlainFormDoes) {
  std::vector<unsigned char> a(4096 + kPackSlack), b(a.size());
  for (int n = 0; n < 20000; ++n) {
    for (std::size_t i = 0; i < a.size(); ++i)
      a[i] = b[i] = static_cast<unsigned char>('a' + random_.Next() % 3);
    const std::size_t length = random_.Next() % 4096;
    if (random_.Next() % 4)
      b[random_.Next() % a.size()] ^= static_cast<unsigned char>(1 + random_.Next() % 255);
    ASSERT_EQ(fast_->commonPrefix(a.data(), b.data(), length),
              plain_.commonPrefix(a.data(), b.data(), length))
        << "case " << n;
  }
}

// The edges of the fast forms' own steps, each at every place in a block: a
// gap of four spaces or more (cubed a run at a time), alone or among tabs and
// crossing into the next block; and an input that is clean for its first
// blocks, then drops one blank (a line's CR LF) or two.
TEST_P(StretchKernels, TakeWideGapsAndSingleDropsAtEveryPlace) {
  std::vector<OutputBlock> plainOut(kBlocks), fastOut(kBlocks);
  std::vector<InputBlock> plainIn(kBlocks), fastIn(kBlocks);
  std::vector<unsigned char> plainPacked(kBlocks * kBlock + kPackSlack),
      fastPacked(plainPacked.size());
  auto expectAlike = [&](const std::string& text, const std::string& what) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t blocks = text.size() / kBlock - 2;  // the room after them as the buffers keep
    const Pass out =
        fast_->scanOutput(p, blocks, {}, 32767, UINT32_MAX, fastOut.data(), fastPacked.data());
    EXPECT_EQ(out, plain_.scanOutput(p, blocks, {}, 32767, UINT32_MAX, plainOut.data(),
                                     plainPacked.data()))
        << what;
    for (std::size_t b = 0; b < out.blocks; ++b) EXPECT_EQ(fastOut[b].before, plainOut[b].before);
    const Pass in = fast_->scanInput(p, blocks, UINT32_MAX, fastIn.data(), fastPacked.data());
    EXPECT_EQ(in, plain_.scanInput(p, blocks, UINT32_MAX, plainIn.data(), plainPacked.data()))
        << what;
    EXPECT_EQ(0, std::memcmp(fastPacked.data(), plainPacked.data(), in.packed)) << what;
  };
  // Words one space apart, 23 blocks of them, with room after.
  std::string clean;
  while (clean.size() < (kBlocks + 2) * kBlock) clean += "ab cde f ";
  clean.resize((kBlocks + 2) * kBlock);
  for (unsigned gap : {4u, 5u, 9u, 40u, 63u, 70u}) {
    for (std::size_t at = 10 * kBlock - gap; at < 11 * kBlock; ++at) {
      std::string text = clean;
      text.replace(at, gap, std::string(gap, ' '));
      if (gap % 2) text[at + gap / 2] = '\t';  // a tab amid the run
      expectAlike(text, "a gap of " + std::to_string(gap) + " at " + std::to_string(at));
      if (HasFailure()) return;
    }
  }
  // In the first blocks, which tell the input's pass its form, and after them.
  for (const std::size_t block : {3u, 9u}) {
    for (std::size_t at = block * kBlock; at < (block + 1) * kBlock; ++at) {
      for (const char* drop : {"\r\n", "  ", " \r\n"}) {
        std::string text = clean;
        text.replace(at, std::strlen(drop), drop);
        expectAlike(text, std::string("a drop (") + drop + ") at " + std::to_string(at));
        if (HasFailure()) return;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fast, StretchKernels, ::testing::Values("avx2", "avx512"));

// The comparisons above hold the fast forms to the plain ones only as far as
// a pass's and a tally's equality sees: it sees each of their fields.
TEST(StretchFacts, DifferInEachFieldTheyHold) {
  const OutputTally tally{5, 27, 2};
  const OutputTally tallies[] = {{6, 27, 2}, {5, 28, 2}, {5, 27, 3}};
  for (const OutputTally& other : tallies) EXPECT_NE(other, tally);
  Pass pass;
  pass.blocks = 3;
  pass.packed = 180;
  pass.words = 40;
  pass.wordsBeforeLongLine = 12;
  pass.after = tally;
  Pass passes[5] = {pass, pass, pass, pass, pass};
  ++passes[0].blocks;
  ++passes[1].packed;
  ++passes[2].words;
  passes[3].wordsBeforeLongLine = UINT32_MAX;
  passes[4].after.open = 0;
  for (const Pass& other : passes) EXPECT_NE(other, pass);
  EXPECT_EQ(Pass(pass), pass);
}

// What the plain passes mean, on three blocks small enough to read:
// separators, words, packing, the cubes with a run that ends at a block's edge,
// the line's length, the first byte past the width, and where each pass stops.
TEST(StretchKernelsPlain, ReportWhatTheBlocksHold) {
  const Kernels& plain = checker::stretch::kPlainKernels;
  const std::string first = "  ab\tc\r\nde" + std::string(51, ' ') + "f  ";
  const std::string second = "g  h " + std::string(58, 'x') + " ";
  const std::string third = "yy\n" + std::string(61, 'z');
  std::string text = first + second + third;
  ASSERT_EQ(text.size(), 3 * kBlock);
  text.append(kPackSlack, 'z');
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  OutputBlock facts[3];
  unsigned char packed[3 * kBlock + kPackSlack];

  const Pass wide = plain.scanOutput(p, 3, OutputTally{5, 0, 0}, 1000, UINT32_MAX, facts, packed);
  EXPECT_EQ(wide.blocks, 3u);
  EXPECT_EQ(wide.words, 8u);  // the z's go on past the blocks
  EXPECT_EQ(wide.wordsBeforeLongLine, UINT32_MAX);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(packed), wide.packed),
            "ab c de f g h " + std::string(58, 'x') + " yy " + std::string(61, 'z'));
  // Gaps of 2, 0 (a tab alone), 51, 2 (open at the first block's end), 2, 1 and 1.
  EXPECT_EQ(wide.after.cubes, 8u + 51u * 51 * 51 + 8 + 8 + 1 + 1);
  EXPECT_EQ(wide.after.open, 0u);
  EXPECT_EQ(facts[1].before.open, 2u);
  EXPECT_EQ(facts[1].before.cubes, 8u + 51u * 51 * 51 + 8);
  EXPECT_EQ(facts[1].before.length, 56);  // from the LF on
  EXPECT_EQ(facts[1].wordsBefore, 4u);
  EXPECT_EQ(facts[2].wordsBefore, 7u);
  EXPECT_EQ(wide.after.length, 61);

  // Width 5: the CR ends a line of 6, which holds "ab" and "c". Width 7: the
  // LF in the third block ends the first line that passes it, after "yy".
  const Pass five = plain.scanOutput(p, 3, OutputTally{0, 0, 0}, 5, UINT32_MAX, facts, packed);
  EXPECT_EQ(five.blocks, 1u);
  EXPECT_EQ(five.wordsBeforeLongLine, 2u);
  const Pass seven = plain.scanOutput(p, 3, OutputTally{0, 0, 0}, 7, UINT32_MAX, facts, packed);
  EXPECT_EQ(seven.blocks, 3u);
  EXPECT_EQ(seven.wordsBeforeLongLine, 8u);
  // A line within a block: "cdefghij" after a line that fits.
  const std::string lines = "ab\ncdefghij\nk" + std::string(3 * kBlock, ' ');
  const Pass inner = plain.scanOutput(reinterpret_cast<const unsigned char*>(lines.data()), 1,
                                      OutputTally{0, 0, 0}, 3, UINT32_MAX, facts, packed);
  EXPECT_EQ(inner.wordsBeforeLongLine, 2u);
  // Enough words end the pass with the block that reaches them.
  EXPECT_EQ(plain.scanOutput(p, 3, OutputTally{}, 1000, 5, facts, packed).blocks, 2u);

  // A block of nothing but spaces and tabs, and one with no blank, stop the output's pass.
  const std::string run(2 * kBlock, ' '), word(2 * kBlock, 'w');
  const auto* runs = reinterpret_cast<const unsigned char*>(run.data());
  EXPECT_EQ(plain.scanOutput(runs, 1, OutputTally{}, 1000, UINT32_MAX, facts, packed).blocks, 0u);
  EXPECT_EQ(plain
                .scanOutput(reinterpret_cast<const unsigned char*>(word.data()), 1, OutputTally{},
                            1000, UINT32_MAX, facts, packed)
                .blocks,
            0u);
  // The input's pass takes a run and odd bytes, which it packs as they are,
  // and stops at the end mark.
  InputBlock in[1];
  EXPECT_EQ(plain.scanInput(runs, 1, UINT32_MAX, in, packed).blocks, 1u);
  std::string odd = "ab cd" + std::string(2 * kBlock, ' ');
  for (char c : {'\x01', '\x00', '\x1f', '\x1a'}) {
    odd[1] = c;
    const Pass pass = plain.scanInput(reinterpret_cast<const unsigned char*>(odd.data()), 1,
                                      UINT32_MAX, in, packed);
    EXPECT_EQ(pass.blocks, c == '\x1a' ? 0u : 1u) << int{c};
    if (pass.blocks) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(packed), 6), std::string("a") + c + " cd ");
    }
  }
}

// Whole stretches on real streams, with the kernels named by the parameter:
// what a stretch takes must be measured exactly as the byte-by-byte passes
// measure the same words.
class Stretches : public ::testing::TestWithParam<const char*> {
 protected:
  struct Taken {
    std::size_t output = 0, input = 0;  // bytes consumed from each file
    std::int64_t gapSum = 0, lineLength = 0;
    bool operator==(const Taken&) const = default;
  };

  void SetUp() override {
    kernels_ = std::string(GetParam()) == "plain" ? &checker::stretch::kPlainKernels
                                                  : FastKernels(GetParam());
    if (!kernels_) GTEST_SKIP() << "this processor does not run the " << GetParam() << " kernels";
  }
  void TearDown() override {
    checker::run.inputFile.Close();
    checker::run.outputFile.Close();
  }

  // Opens both files and reads them up to the word loop, as the check does.
  checker::LineMeter Start(const std::string& input, const std::string& output) {
    auto& inputFile = checker::run.inputFile;
    auto& outputFile = checker::run.outputFile;
    checker::run.allowReadAtEof = true;
    inputFile.Close();
    outputFile.Close();
    inputFile.Open(workspace_.Write("in", input).c_str(), checker::StreamKind::Input);
    outputFile.Open(workspace_.Write("out", output).c_str(), checker::StreamKind::Output);
    inStart_ = inputFile.Window();
    outStart_ = outputFile.Window();
    checker::LineMeter line;
    line.width = inputFile.ReadInt16();
    checker::ByteByByte::ScanGaps(line, inputFile, false);
    outputFile.ReadInt32();
    return line;
  }

  Taken Consumed(const checker::LineMeter& line, std::int64_t gapSum) const {
    return {static_cast<std::size_t>(checker::run.outputFile.Window() - outStart_),
            static_cast<std::size_t>(checker::run.inputFile.Window() - inStart_), gapSum,
            line.lineLength};
  }

  // Stretches as long as they take words.
  Taken ByStretches(const std::string& input, const std::string& output, int* stretches) {
    checker::LineMeter line = Start(input, output);
    std::int64_t gapSum = 0;
    const checker::Buffered bulk = checker::Buffered::Stretches(*kernels_);
    for (*stretches = 0;
         bulk.Stretch(line, gapSum, checker::run.outputFile, checker::run.inputFile);)
      ++*stretches;
    return Consumed(line, gapSum);
  }

  // The same number of words, a pass at a time and byte by byte.
  Taken ByPasses(const std::string& input, const std::string& output, std::size_t words) {
    using checker::ByteByByte;
    auto& inputFile = checker::run.inputFile;
    auto& outputFile = checker::run.outputFile;
    checker::LineMeter line = Start(input, output);
    std::int64_t gapSum = 0;
    checker::ShortString spill;
    for (std::size_t i = 0; i < words; ++i) {
      gapSum += ByteByByte::ScanGaps(line, outputFile, true);
      ByteByByte::ReadWord(inputFile, spill);
      line.lineLength += static_cast<std::int64_t>(ByteByByte::ReadWord(outputFile, spill).size());
      ByteByByte::ScanGaps(line, inputFile, false);
    }
    return Consumed(line, gapSum);
  }

  static std::size_t WordsIn(const std::string& text) {
    std::size_t words = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
      words += text[i] > ' ' && (i + 1 == text.size() || text[i + 1] <= ' ');
    return words;
  }

  // The words (from 1, after the stated value's byte) before the first line
  // break that ends a line longer than `width`.
  static std::size_t WordsBeforeLongLine(const std::string& output, std::int64_t width) {
    std::int64_t length = 0;
    std::size_t words = 0;
    for (std::size_t i = 1; i < output.size(); ++i) {
      if (output[i] == '\n' || output[i] == '\r') {
        if (length > width) return words;
        length = 0;
        continue;
      }
      ++length;
      words += output[i] > ' ' && (i + 1 == output.size() || output[i + 1] <= ' ');
    }
    return words;
  }

  const Kernels* kernels_ = nullptr;
  harness::Workspace workspace_;
  SplitMix64 random_{64};
  const unsigned char* inStart_ = nullptr;
  const unsigned char* outStart_ = nullptr;
};

// A clean report of about 40 KiB: gaps of one to three spaces, some tabs, lines
// of at most 60, each line's first word after a gap too.
std::pair<std::string, std::string> CleanReport(SplitMix64& random, unsigned words) {
  support::Shape shape;
  shape.width = 60;
  shape.words = {words, words};
  shape.repeated = true;
  shape.addedTabPercent = 12;
  shape.indentPercent = 100;
  shape.separators = {{" "}, {"\r\n"}, 10};
  const support::Layout layout = support::Generate(random, shape);
  return {layout.input, layout.Output("0")};
}

TEST_P(Stretches, TakeWholeStretchesAndMeasureThemAsThePassesDo) {
  const auto [input, output] = CleanReport(random_, 5000);
  int stretches = 0;
  const Taken taken = ByStretches(input, output, &stretches);
  // Both windows hold the whole files: the stretches stop only near their ends.
  EXPECT_GE(stretches, 2);
  EXPECT_GT(taken.output, output.size() - 200);
  const std::size_t words = WordsIn(output.substr(1, taken.output - 1));
  EXPECT_EQ(taken, ByPasses(input, output, words));
}

TEST_P(Stretches, StopRightBeforeAFaultForThePassesToFind) {
  const auto [input, output] = CleanReport(random_, 5000);
  struct Bend {
    const char* what;
    std::string output;
    std::size_t badWord;  // the word of the output whose pass must meet the fault
  };
  std::string changed = output, joined = output, longWord = output, odd = output, endMark = output;
  const std::size_t at = output.size() / 2;
  const std::size_t wordStart =
      output.find_first_not_of(" \t\r\n", output.find_first_of(" \t", at));
  changed[wordStart] = '#';
  odd[wordStart] = '\x01';
  endMark[wordStart] = '\x1a';
  const std::size_t lf = output.find('\n', at);
  joined[lf] = ' ';
  if (joined[lf - 1] == '\r') joined[lf - 1] = ' ';
  longWord.insert(wordStart, 300, 'q');
  const std::size_t before = WordsIn(output.substr(1, wordStart - 1));
  const Bend bends[] = {
      {"a changed word", changed, before + 1},
      // A line past the width is a fault at the break that ends it: the words
      // up to there are compared all the same, and may go in a stretch.
      {"two lines joined", joined, WordsBeforeLongLine(joined, 60) + 1},
      {"a word over 255 bytes", longWord, before + 1},
      {"an odd byte in a word", odd, before + 1},
      {"the end mark in a word", endMark, before + 1},
  };
  for (const Bend& bend : bends) {
    int stretches = 0;
    const Taken taken = ByStretches(input, bend.output, &stretches);
    // Every word before the fault, and not the faulty one, measured as the passes measure them.
    const std::size_t words = WordsIn(bend.output.substr(1, taken.output - 1));
    EXPECT_EQ(words, bend.badWord - 1) << bend.what;
    EXPECT_GT(stretches, 0) << bend.what;
    EXPECT_EQ(taken, ByPasses(input, bend.output, words)) << bend.what;
  }
}

// Odd bytes are word bytes like any other: "a\x01b c" and "a b\x01c" hold
// different words, and a stretch stops right before the first of them.
TEST_P(Stretches, TakeOddBytesAsTheyAre) {
  std::string input = "60\n", output = "0";
  std::size_t lineLength = 0;
  for (int i = 0; i < 3000; ++i) {
    const bool bent = i == 1500;
    const std::string inWords = bent ? "ab\x01"
                                       "cd ef"
                                     : "w" + std::to_string(i) + (i % 7 ? "" : "\x01\x7f");
    const std::string outWords = bent ? "ab cd\x01"
                                        "ef"
                                      : inWords;
    input += inWords + (i % 10 == 9 ? "\n" : " ");
    if (lineLength + 1 + outWords.size() > 60) {
      output += "\n";
      lineLength = 0;
    }
    output += " " + outWords;
    lineLength += 1 + outWords.size();
  }
  output += "\n";
  int stretches = 0;
  const Taken taken = ByStretches(input, output, &stretches);
  // Up to the blank before "ab", measured as the passes measure the 1500 words before it.
  EXPECT_EQ(taken.output, output.find(" ab cd"));
  EXPECT_EQ(taken, ByPasses(input, output, 1500));
  EXPECT_GT(stretches, 0);
}

INSTANTIATE_TEST_SUITE_P(Kernels, Stretches, ::testing::Values("plain", "avx2", "avx512"));

}  // namespace
