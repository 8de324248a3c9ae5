// The 64-byte block forms against their plain forms: the masks on every byte
// value in every place, the cubes of runs cut at the block's edges, and packing.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "check/block_scan.h"
#include "check/gap_scan.h"
#include "tests/harness.h"

namespace {

using checker::BlockMasks;

// Blocks made of the bytes that matter to the scans, in runs, so that gaps,
// tabs inside gaps, line breaks and runs across the edges all come up.
std::string RandomBlock(std::mt19937_64& random) {
  static const char kBytes[] = {' ', ' ', ' ', '\t', '\n', '\r', 'a', 'b', '\x1a', '\x00', '\x7f', '\xff'};
  std::string block;
  while (block.size() < 64) {
    const char c = kBytes[random() % (random() % 4 ? 8 : sizeof kBytes)];
    block.append(1 + random() % 6, c);
  }
  block.resize(64);
  return block;
}

class BlockForms : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!checker::BlockFormsRun()) GTEST_SKIP() << "this processor lacks AVX2, BMI, LZCNT or POPCNT";
  }
  std::mt19937_64 random{64};
};

TEST_F(BlockForms, ClassifyLikeThePlainFormOnEveryByteInEveryPlace) {
  unsigned char block[64];
  for (int value = 0; value < 256; ++value)
    for (int at = 0; at < 64; ++at) {
      std::memset(block, 'x', sizeof block);
      block[at] = static_cast<unsigned char>(value);
      ASSERT_EQ(checker::ClassifyBlock(block), checker::ClassifyBlockPlain(block)) << value << " at " << at;
    }
  for (int n = 0; n < 20000; ++n) {
    const std::string b = RandomBlock(random);
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    ASSERT_EQ(checker::ClassifyBlock(p), checker::ClassifyBlockPlain(p)) << b;
  }
}

TEST_F(BlockForms, CubeRunsLikeThePlainForm) {
  struct Row {
    std::uint64_t runs, spaces, cubes;
  };
  const Row rows[] = {
      {0, 0, 0},
      {~0ull, ~0ull, 64 * 64 * 64},               // one run filling the block
      {~0ull, 0, 0},                              // tabs only
      {0b111, 0b101, 8},                          // space, tab, space: a gap of 2
      {0b1110111, 0b1110111, 27 + 27},            // two runs of three
      {0xF000000000000001ull, 0xF000000000000001ull, 1 + 64},  // runs at both edges
      {0x5555555555555555ull, 0x5555555555555555ull, 32},      // 32 runs of one
      {~0ull, 0x8000000000000001ull, 8},          // a tab run joining the edges
  };
  for (const Row& row : rows) {
    EXPECT_EQ(checker::CubesInBlockPlain(row.runs, row.spaces), row.cubes) << row.runs;
    EXPECT_EQ(checker::CubesInBlock(row.runs, row.spaces), row.cubes) << row.runs;
  }
  for (int n = 0; n < 50000; ++n) {
    const std::string b = RandomBlock(random);
    const BlockMasks m = checker::ClassifyBlockPlain(reinterpret_cast<const unsigned char*>(b.data()));
    const std::uint64_t runs = m.blanks & ~m.breaks;
    ASSERT_EQ(checker::CubesInBlock(runs, m.spaces), checker::CubesInBlockPlain(runs, m.spaces)) << b;
  }
}

// Keep masks of every kind, among them those that drop at most two bytes, which
// take the copying form, with the drops at the edges.
TEST_F(BlockForms, PackLikeThePlainForm) {
  unsigned char fast[128], plain[64];
  for (int n = 0; n < 50000; ++n) {
    // The block, then the 65 bytes past it that the fast form may read.
    const std::string b = RandomBlock(random) + RandomBlock(random) + RandomBlock(random);
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    std::uint64_t keep = random();
    if (n % 3 == 0) keep = ~std::uint64_t{0} << (random() % 64);
    if (n % 5 == 0) keep = ~checker::ClassifyBlockPlain(p).blanks;
    if (n % 7 == 0) keep = ~(std::uint64_t{1} << random() % 64);
    if (n % 11 == 0) keep = ~(std::uint64_t{1} << random() % 64 | std::uint64_t{1} << random() % 64);
    if (n % 13 == 0) keep = ~(std::uint64_t{1} << 63 | std::uint64_t{1} << (n % 2 ? 62 : 0));
    if (n % 17 == 0) keep = ~std::uint64_t{0};
    const unsigned count = checker::PackBlockPlain(p, keep, plain);
    ASSERT_EQ(checker::PackBlock(p, keep, fast), count) << keep;
    ASSERT_EQ(std::string(reinterpret_cast<char*>(fast), count), std::string(reinterpret_cast<char*>(plain), count))
        << keep;
  }
}

}  // namespace

namespace {

// Whole rounds on real streams: what a round takes must be measured exactly as
// the byte-by-byte passes measure the same words.
class Rounds : public BlockForms {
 protected:
  struct Taken {
    std::size_t output = 0, input = 0;  // bytes consumed from each file
    std::int64_t gapSum = 0, lineLength = 0;
  };

  // The streams are the check's own globals: none stays open on a removed file.
  void TearDown() override {
    checker::inputFile.Close();
    checker::outputFile.Close();
  }

  std::string Write(const char* name, const std::string& content) { return ws_.Write(name, content); }

  // Opens both files and reads them up to the word loop, as the check does.
  checker::LineMeter Start(const std::string& input, const std::string& output) {
    using checker::inputFile, checker::outputFile;
    checker::allowReadAtEof = true;
    inputFile.Close();
    outputFile.Close();
    inputFile.Open(Write("in", input).c_str(), checker::StreamKind::Input);
    outputFile.Open(Write("out", output).c_str(), checker::StreamKind::Output);
    inStart_ = inputFile.Window();
    outStart_ = outputFile.Window();
    outputFile.ReadInt32();
    checker::LineMeter line;
    line.width = inputFile.ReadInt16();
    checker::ByteByByte::ScanGaps(line, inputFile, false);
    return line;
  }

  Taken Consumed(const checker::LineMeter& line, std::int64_t gapSum) const {
    return {static_cast<std::size_t>(checker::outputFile.Window() - outStart_),
            static_cast<std::size_t>(checker::inputFile.Window() - inStart_), gapSum, line.lineLength};
  }

  // Rounds as long as they take words.
  Taken ByRounds(const std::string& input, const std::string& output, int* rounds) {
    checker::LineMeter line = Start(input, output);
    std::int64_t gapSum = 0;
    for (*rounds = 0; checker::Buffered::BlockRound(line, gapSum);) ++*rounds;
    return Consumed(line, gapSum);
  }

  // The same number of words, a pass at a time and byte by byte.
  Taken ByPasses(const std::string& input, const std::string& output, std::size_t words) {
    using checker::ByteByByte, checker::inputFile, checker::outputFile;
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

  // The first word whose end takes its line past `width` (from 1, after the
  // stated value's byte), or one past the last word.
  static std::size_t FirstWordPast(const std::string& output, std::int64_t width) {
    std::int64_t length = 0;
    std::size_t words = 0;
    for (std::size_t i = 1; i < output.size(); ++i) {
      if (output[i] == '\n' || output[i] == '\r') {
        length = 0;
        continue;
      }
      ++length;
      if (output[i] > ' ' && (i + 1 == output.size() || output[i + 1] <= ' ') && (++words, length > width))
        return words;
    }
    return words + 1;
  }

  harness::Workspace ws_;
  const unsigned char* inStart_ = nullptr;
  const unsigned char* outStart_ = nullptr;
};

// A clean report of about 40 KiB: gaps of one to three spaces, some tabs, lines of at most 60.
std::pair<std::string, std::string> CleanReport(std::mt19937_64& random, std::size_t words) {
  std::string input = "60\n", output = "0", line;
  for (std::size_t i = 0; i < words; ++i) {
    const std::string word(1 + random() % 12, static_cast<char>('a' + random() % 26));
    std::string gap(1 + random() % 3, ' ');
    if (random() % 8 == 0) gap += '\t';
    input += word + (random() % 10 ? " " : "\r\n");
    if (line.size() + gap.size() + word.size() > 60) {
      output += line + (random() % 2 ? "\n" : "\r\n");
      line.clear();
    }
    line += gap + word;
  }
  return {input, output + line + "\n"};
}

TEST_F(Rounds, TakeWholeStretchesAndMeasureThemAsThePassesDo) {
  const auto [input, output] = CleanReport(random, 5000);
  int rounds = 0;
  const Taken taken = ByRounds(input, output, &rounds);
  // Both windows hold the whole files: the rounds stop only near their ends.
  EXPECT_GE(rounds, 4);
  EXPECT_GT(taken.output, output.size() - 200);
  const std::size_t words = WordsIn(output.substr(1, taken.output - 1));
  const Taken passes = ByPasses(input, output, words);
  EXPECT_EQ(taken.output, passes.output);
  EXPECT_EQ(taken.input, passes.input);
  EXPECT_EQ(taken.gapSum, passes.gapSum);
  EXPECT_EQ(taken.lineLength, passes.lineLength);
}

TEST_F(Rounds, StopRightBeforeAFaultForThePassesToFind) {
  const auto [input, output] = CleanReport(random, 5000);
  struct Bend {
    const char* what;
    std::string output;
    std::size_t badWord;  // the word of the output whose pass must meet the fault
  };
  std::string changed = output, joined = output, longWord = output, odd = output, endMark = output;
  const std::size_t at = output.size() / 2;
  const std::size_t wordStart = output.find_first_not_of(" \t\r\n", output.find_first_of(" \t", at));
  changed[wordStart] = '#';
  odd[wordStart] = '\x01';
  endMark[wordStart] = '\x1a';
  const std::size_t lf = output.find('\n', at);
  joined[lf] = ' ';
  if (joined[lf - 1] == '\r') joined[lf - 1] = ' ';
  longWord.insert(wordStart, 300, 'q');
  const Bend bends[] = {
      {"a changed word", changed, WordsIn(output.substr(1, wordStart - 1)) + 1},
      // A line only grows up to its break, so it is a fault from the word that
      // takes it past the width on; the passes then find it at the break.
      {"two lines joined", joined, FirstWordPast(joined, 60)},
      {"a word over 255 bytes", longWord, WordsIn(output.substr(1, wordStart - 1)) + 1},
      // Rounds do not look for odd bytes in the output: its packed words must not match.
      {"an odd byte in a word", odd, WordsIn(output.substr(1, wordStart - 1)) + 1},
      {"the end mark in a word", endMark, WordsIn(output.substr(1, wordStart - 1)) + 1},
  };
  for (const Bend& bend : bends) {
    int rounds = 0;
    const Taken taken = ByRounds(input, bend.output, &rounds);
    const std::size_t words = WordsIn(bend.output.substr(1, taken.output - 1));
    // Every word before the fault, and not the faulty one.
    EXPECT_EQ(words, bend.badWord - 1) << bend.what;
    EXPECT_GT(rounds, 0) << bend.what;
  }
}

// Packing makes odd bytes spaces, so "a\x01b c" and "a b\x01c" pack alike; the
// input's words must stop a round at them, or it would take two changed words.
TEST_F(Rounds, StopBeforeOddBytesThatPackLikeBlanks) {
  std::string input = "60\n", output = "0";
  std::size_t lineLength = 0;
  for (int i = 0; i < 3000; ++i) {
    const bool bent = i == 1500;
    const std::string inWords = bent ? "ab\x01" "cd ef" : "w" + std::to_string(i);
    const std::string outWords = bent ? "ab cd\x01" "ef" : inWords;
    input += inWords + (i % 10 == 9 ? "\n" : " ");
    if (lineLength + 1 + outWords.size() > 60) {
      output += "\n";
      lineLength = 0;
    }
    output += " " + outWords;
    lineLength += 1 + outWords.size();
  }
  output += "\n";
  int rounds = 0;
  const Taken taken = ByRounds(input, output, &rounds);
  // Not the bent words; all before them but those of the input's block that holds the odd byte.
  const std::size_t words = WordsIn(output.substr(1, taken.output - 1));
  EXPECT_LE(words, 1500u);
  EXPECT_GE(words, 1480u);
  EXPECT_GT(rounds, 0);
}

}  // namespace
