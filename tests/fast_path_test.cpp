// The buffered fast paths against their plain forms: the byte masks on every
// byte value; the whole judgement of each implementation, in process, against
// the one that reads byte by byte, on random tests that cross buffer
// boundaries, some read a few bytes at a time; and the shipped checker and a
// build of it for each implementation, run as programs, against the same
// judgement in process.
#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <string_view>

#include "check/fast/implementation.h"
#include "fuzz/in_memory.h"
#include "tests/harness.h"
#include "tests/judged_alike.h"
#include "tests/support/layout.h"
#include "text/byte_scan.h"
#include "text/contract.h"

namespace {

using checker::ClassifySixteen;
using checker::ClassifySixteenByteByByte;

TEST(ByteMasks, MatchThePlainFormOnEveryByteInEveryPlace) {
  unsigned char bytes[32];
  for (int value = 0; value < 256; ++value) {
    for (int at = 0; at < 16; ++at) {
      for (auto& b : bytes) b = 'x';
      bytes[at] = static_cast<unsigned char>(value);
      ASSERT_EQ(ClassifySixteen(bytes), ClassifySixteenByteByByte(bytes)) << value << " at " << at;
    }
  }
  std::mt19937 random(7);
  for (int n = 0; n < 10000; ++n) {
    for (auto& b : bytes) b = static_cast<unsigned char>(random() % 48);
    ASSERT_EQ(ClassifySixteen(bytes), ClassifySixteenByteByByte(bytes));
  }
}

TEST(SameBytes16, AgreesWithPlainComparison) {
  std::mt19937 random(11);
  char a[64], b[64];
  for (int n = 0; n < 20000; ++n) {
    std::size_t length = random() % 40;
    for (auto& c : a) c = static_cast<char>('a' + random() % 3);
    for (std::size_t i = 0; i < sizeof b; ++i) b[i] = random() % 4 ? a[i] : 'z';
    std::string_view x(a, length), y(b, random() % 8 ? length : random() % 40);
    ASSERT_EQ(checker::SameBytes16(x, y), x == y) << length;
  }
}

// The tests and the benchmark tell the implementations by name: each has its
// own, and a value that is none of them has none, and is never forced.
TEST(Implementations, EachHasItsOwnNameAndNoOtherValueIsForced) {
  std::set<std::string_view> names;
  for (const checker::Implementation implementation : checker::kImplementations) {
    EXPECT_NE(checker::NameOf(implementation), "?");
    names.insert(checker::NameOf(implementation));
  }
  EXPECT_EQ(names.size(), std::size(checker::kImplementations));
  const auto none = static_cast<checker::Implementation>(std::size(checker::kImplementations));
  EXPECT_EQ(checker::NameOf(none), "?");
  const checker::Implementation chosen = checker::ChosenImplementation();
  EXPECT_FALSE(checker::Runs(none));
  EXPECT_FALSE(checker::ForceImplementation(none));
  EXPECT_EQ(checker::ChosenImplementation(), chosen);
}

// The contracts of the hot paths stop a checked build (asan, fuzz) right at
// the broken one; a release build never evaluates them.
TEST(Contracts, StopACheckedBuildAtTheBrokenOne) {
  if (!checker::kContractsChecked) {
    int evaluated = 0;
    CHECKER_EXPECTS(++evaluated > 0);
    EXPECT_EQ(evaluated, 0);
    GTEST_SKIP() << "contracts are checked only in the asan and fuzz builds";
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static unsigned char buffer[checker::InStream::kBufferSize + checker::InStream::kBufferRoom];
  static checker::StreamOwner owner;
  static checker::InStream closed(buffer, owner);  // never opened: its window is the end mark's
  EXPECT_DEATH(closed.SkipTo(buffer), "contract broken: InWindow\\(p\\)");
  EXPECT_DEATH((void)closed.OffsetOf(closed.Window()), "contract broken: !AtEof\\(\\)");
  // Two empty words that have no storage: no sixteen bytes to read.
  EXPECT_DEATH((void)checker::SameBytes16({}, {}), "contract broken: a.data\\(\\) != nullptr");
}

// A test as the in-memory judge takes it: the files, how many bytes a read
// returns, and whether a result file is asked for.
struct Made {
  std::string input, output, answer;
  std::size_t readSize = checker::InStream::kBufferSize;
  bool resultFile = false;
};

using support::Bend;
using support::SplitMix64;

// A layout bent by one of `bends`, drawn alike; its answer and stated value
// are the unbent layout's true sum.
template <std::size_t N>
Made Bent(SplitMix64& random, const support::Shape& shape, const Bend (&bends)[N]) {
  const support::Layout layout = support::Generate(random, shape);
  const std::string sum = std::to_string(layout.Sum());
  Made made{layout.input, layout.Output(sum), sum};
  support::Apply(random, bends[random.Below(N)], made.output, made.input);
  return made;
}

// Short reports of words with odd bytes (a byte 26 among them), now and then a
// word of 250 bytes or more, blanks of every kind with line breaks wherever
// they fall, widths from below zero up or none to speak of, a long run now and
// then, and one report in twelve of thousands of words; then one bend.
Made RandomTest(SplitMix64& random) {
  static const support::Blanks kBlanks{
      {" ", " ", " ", "  ", "\t", "\n", "\r\n", "\r", "   "}, {}, 0, 3};
  support::Shape shape;
  shape.width = random.OneIn(2) ? 32767 : static_cast<int>(random.Below(100)) - 5;
  shape.words = random.OneIn(12) ? support::Range{2000, 13999} : support::Range{0, 39};
  shape.lengths = {{1, 14}};
  shape.longOneIn = 300;
  shape.longLength = {250, 259};
  shape.letters = "abcd";
  shape.odd = std::string("\0\x01\x1a\x1b\x7f\xff\x0b\x0c", 8);
  shape.oddPercent = 3;
  shape.pieces = kBlanks;
  shape.longRunOneIn = 300;  // its cube still in 32 bits
  shape.longRun = {100, 1199};
  shape.longRunOnce = true;
  shape.tailPercent = 50;
  shape.finalBreakPercent = 0;
  shape.separators = kBlanks;
  static const Bend kBends[] = {Bend::kByteChanged, Bend::kByteDropped, Bend::kByteAdded,
                                Bend::kCut,         Bend::kWordOver255, Bend::kNone,
                                Bend::kNone,        Bend::kNone};
  return Bent(random, shape, kBends);
}

// Long, mostly clean reports, which the checker takes in whole stretches of
// words at once: narrow, common and wide lines, words of ASCII and high bytes,
// gaps of 1 to 3 spaces, now and then more, 60 or more, or tabs among them,
// and now and then a word of 60 to 259 bytes where the lines are wide enough;
// each bent in one place, where going wrong must not change the verdict.
Made LongTest(SplitMix64& random) {
  const unsigned kind = random.Below(3);
  support::Shape shape;
  shape.width =
      kind == 0   ? static_cast<int>(random.OneIn(8) ? random.Below(80) : 12 + random.Below(40)) - 2
      : kind == 1 ? 80 + static_cast<int>(random.Below(40))
                  : 400;
  shape.words = {2000, 31999};
  shape.lengths = {{1, 12}};
  if (kind == 2) {
    shape.longOneIn = 400;
    shape.longLength = {60, 259};
  }
  shape.letters = "abc";
  for (int b = 0x80; b < 0x100; ++b) shape.odd += static_cast<char>(b);
  shape.oddPercent = 50;
  shape.widerOneIn = 8;
  shape.longRunOneIn = 32;
  shape.addedTabPercent = 10;
  shape.indentPercent = 50;
  shape.separators = {{" "}, {"\n", "\r\n", " \t\r\n  "}, 10};
  static const Bend kBends[] = {
      Bend::kByteChanged,      Bend::kByteDropped, Bend::kByteAdded,   Bend::kCut,  Bend::kLongWord,
      Bend::kInputLetterAdded, Bend::kWordOver255, Bend::kLinesJoined, Bend::kNone, Bend::kNone};
  return Bent(random, shape, kBends);
}

// Reads of a few bytes, as from a pipe, move the buffers' edges everywhere.
void NowAndThenShortReads(SplitMix64& random, Made& made) {
  static const std::size_t kReadSizes[] = {1, 2, 3, 7, 16, 63, 64, 65, 333, 4096};
  if (random.OneIn(4)) made.readSize = kReadSizes[random.Below(10)];
  made.resultFile = random.OneIn(3);
}

using checker::Implementation;
using checker::in_memory::Judge;
using checker::in_memory::Judgement;
using TestFiles = checker::in_memory::Test;

// Counts a verdict by its code, the same with a result file as without.
void Count(const Judgement& judged, int (&verdicts)[6]) {
  if (judged.code >= 0 && judged.code < 6) ++verdicts[judged.code];
}

// An implementation under test, named in the reports.
struct Forced {
  Implementation implementation;
};

void PrintTo(const Forced& forced, std::ostream* out) {
  *out << checker::NameOf(forced.implementation);
}

class FastPath : public ::testing::TestWithParam<Forced> {
 protected:
  void SetUp() override {
    if (!checker::Runs(GetParam().implementation))
      GTEST_SKIP() << "this processor does not run " << checker::NameOf(GetParam().implementation);
  }

  // Judges `count` tests made by `make` with the implementation and with the
  // reference: both must show the same judgement. Counts the verdicts.
  void ExpectTheReferenceJudgement(Made (*make)(SplitMix64&), std::uint64_t seed, int count,
                                   int (&verdicts)[6]) {
    SplitMix64 random(seed);
    for (int n = 0; n < count; ++n) {
      Made made = make(random);
      NowAndThenShortReads(random, made);
      TestFiles test(made.input, made.output, made.answer, made.readSize);
      if (made.resultFile) test.resultName = "result.txt";
      const Judgement reference = Judge(test, Implementation::ByteByByte);
      const Judgement judged = Judge(test, GetParam().implementation);
      ASSERT_EQ(judged, reference)
          << "case " << n << " (seed " << seed << "), reads of " << made.readSize << "\n"
          << checker::in_memory::Describe(judged) << "the reference:\n"
          << checker::in_memory::Describe(reference);
      Count(reference, verdicts);
    }
  }
};

TEST_P(FastPath, GivesTheReferenceJudgementOnRandomTests) {
  int verdicts[6] = {};
  ExpectTheReferenceJudgement(RandomTest, 2024, 600, verdicts);
  // The cases must reach every verdict, or they prove little.
  EXPECT_GT(verdicts[0], 20);
  EXPECT_GT(verdicts[1], 20);
  EXPECT_GT(verdicts[2], 5);
  EXPECT_GE(verdicts[5], 3);
}

TEST_P(FastPath, GivesTheReferenceJudgementOnLongReportsBentInOnePlace) {
  int verdicts[6] = {};
  ExpectTheReferenceJudgement(LongTest, 77, 300, verdicts);
  EXPECT_GT(verdicts[0], 30);
  EXPECT_GT(verdicts[1], 100);
  EXPECT_GT(verdicts[2], 2);
}

INSTANTIATE_TEST_SUITE_P(Implementations, FastPath,
                         ::testing::Values(Forced{Implementation::Sixteen},
                                           Forced{Implementation::PlainStretches},
                                           Forced{Implementation::Avx2},
                                           Forced{Implementation::Avx512}),
                         [](const ::testing::TestParamInfo<Forced>& info) {
                           std::string name;
                           for (char c : checker::NameOf(info.param.implementation))
                             if (c != '-') name += c;
                           return name;
                         });

// The shipped checker, the reference and a build for each implementation, as
// programs; one that this processor cannot run ends at once with status 77.
struct Program {
  const char* name;
  const char* path;
};

void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

const Program kPrograms[] = {
    {"Shipped", CHECKER_EXE},
    {"ByteByByte", BYTE_BY_BYTE_EXE},
    {"SixteenBytes", SIXTEEN_EXE},
    {"PlainStretches", PLAIN_STRETCHES_EXE},
    {"Avx2Stretches", AVX2_STRETCHES_EXE},
    {"Avx512Stretches", AVX512_STRETCHES_EXE},
};

class WholePrograms : public ::testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    harness::Workspace ws;
    const std::string empty = ws.Write("empty", "");
    if (harness::Launch(GetParam().path, {empty, empty, empty}).exitStatus == 77)
      GTEST_SKIP() << "this processor does not run " << GetParam().name;
  }
};

// A few short and long tests from files, on the console and to a result file:
// the program must show and write what the reference judges in process.
TEST_P(WholePrograms, GiveTheJudgementOfTheReferenceInProcess) {
  SplitMix64 random(31);
  int verdicts[6] = {};
  for (int n = 0; n < 24; ++n) {
    SCOPED_TRACE("case " + std::to_string(n));
    const Made made = n % 3 == 2 ? LongTest(random) : RandomTest(random);
    Count(harness::ExpectJudgedAlike(GetParam().path, {made.input, made.output, made.answer},
                                     Implementation::ByteByByte, n % 2 == 1),
          verdicts);
    ASSERT_FALSE(HasFailure());
  }
  EXPECT_GT(verdicts[0], 0);
  EXPECT_GT(verdicts[1], 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, WholePrograms, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) {
                           return info.param.name;
                         });

}  // namespace
