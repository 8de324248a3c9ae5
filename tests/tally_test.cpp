// The counts of a place: every wide form against the byte-by-byte reference on
// random bytes, split at every boundary, and Locate over a real file's chunks
// and its tallies kept from one call to the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "framework/framework.h"
#include "tests/harness.h"
#include "tests/support/random.h"

namespace {

using checker::AddToTally;
using checker::Tally;
using checker::TallyForm;

std::span<const unsigned char> Bytes(const std::string& s, std::size_t from = 0,
                                     std::size_t n = std::string::npos) {
  const std::string_view v = std::string_view(s).substr(from, n);
  return {reinterpret_cast<const unsigned char*>(v.data()), v.size()};
}

Tally Reference(const std::string& bytes) {
  Tally t;
  AddToTally(t, Bytes(bytes), TallyForm::ByteByByte);
  return t;
}

// Random bytes in which every case of the rule is common: CR, LF and CR LF
// (also split), tabs and spaces, words of letters and of other control bytes,
// and now and then a 26, which ends the data.
std::string RandomBytes(support::SplitMix64& random, std::size_t size, bool end = true) {
  static const std::string pool = {'\r', '\n', '\t', ' ', 'a', 'b', '\0', '\x7f', '\xff', '\x0b'};
  std::string s;
  while (s.size() < size) {
    if (end && random.OneIn(300))
      s += '\x1a';
    else if (random.OneIn(6))
      s += "\r\n";
    else
      s += pool[random.Below(static_cast<unsigned>(pool.size()))];
  }
  s.resize(size);
  return s;
}

class TallyForms : public ::testing::TestWithParam<TallyForm> {
 protected:
  void SetUp() override {
    if (!checker::TallyFormRuns(GetParam())) GTEST_SKIP() << "this processor does not run the form";
  }
};

// Every check of a tally or a place against the reference rests on its
// comparison: two that differ in any one field are unequal.
TEST(TallyComparison, SeesEveryField) {
  Tally base;
  base.where = {3, 1, 17, 5};
  base.next = 20;
  base.afterCr = true;
  const struct {
    const char* field;
    bool ofThePlace;  // a field of the Location, whose own comparison must see it too
    void (*change)(Tally&);
  } rows[] = {
      {"line", true, [](Tally& t) { ++t.where.line; }},
      {"column", true, [](Tally& t) { ++t.where.column; }},
      {"lineStart", true, [](Tally& t) { ++t.where.lineStart; }},
      {"wordsBefore", true, [](Tally& t) { ++t.where.wordsBefore; }},
      {"next", false, [](Tally& t) { ++t.next; }},
      {"afterCr", false, [](Tally& t) { t.afterCr = !t.afterCr; }},
      {"inWord", false, [](Tally& t) { t.inWord = !t.inWord; }},
      {"ended", false, [](Tally& t) { t.ended = !t.ended; }},
  };
  EXPECT_TRUE(base == Tally(base));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.field);
    Tally changed = base;
    row.change(changed);
    EXPECT_FALSE(changed == base);
    EXPECT_FALSE(base == changed);
    EXPECT_EQ(changed.where == base.where, !row.ofThePlace);
  }
}

TEST_P(TallyForms, AgreeWithTheReferenceWhereverTheBytesAreSplit) {
  support::SplitMix64 random(0x7a11 + static_cast<unsigned>(GetParam()));
  for (int file = 0; file < 300; ++file) {
    // Sizes around one, two and three blocks of sixty-four, and below one.
    const std::size_t size = file % 3 == 0 ? random.Below(64) : random.Between(60, 200);
    const std::string bytes = RandomBytes(random, size);
    SCOPED_TRACE(testing::PrintToString(bytes));
    const Tally whole = Reference(bytes);
    for (std::size_t split = 0; split <= size; ++split) {
      Tally t;
      AddToTally(t, Bytes(bytes, 0, split), GetParam());
      ASSERT_EQ(t, Reference(bytes.substr(0, split))) << "the first " << split << " bytes";
      AddToTally(t, Bytes(bytes, split), GetParam());
      ASSERT_EQ(t, whole) << "split after " << split << " bytes";
    }
    for (std::size_t piece = 1; piece <= 65; ++piece) {
      Tally t;
      for (std::size_t at = 0; at < size; at += piece)
        AddToTally(t, Bytes(bytes, at, piece), GetParam());
      ASSERT_EQ(t, whole) << "in pieces of " << piece;
    }
  }
}

TEST_P(TallyForms, AddNothingOnceAByte26EndedTheData) {
  Tally t;
  AddToTally(t, Bytes(std::string("ab\r\x1a")), GetParam());
  const Tally ended = t;
  EXPECT_TRUE(ended.ended);
  EXPECT_EQ(ended.next, 3);
  AddToTally(t, Bytes(std::string(100, 'x') + "\r\n y"), GetParam());
  EXPECT_EQ(t, ended);
}

// A wide form reads nothing past its bytes, even at the end of the memory
// mapped: bytes that end just before a page no one may read.
TEST_P(TallyForms, ReadNothingPastTheirBytes) {
#if defined(__unix__)
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  void* mapped =
      ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  unsigned char* const end = static_cast<unsigned char*>(mapped) + page;
  ASSERT_EQ(::mprotect(end, page, PROT_NONE), 0);
  support::SplitMix64 random(0x9a9e);
  for (std::size_t n = 0; n <= 200; ++n) {
    const std::string bytes = RandomBytes(random, n, false);
    std::copy(bytes.begin(), bytes.end(), end - n);
    Tally t;
    AddToTally(t, {end - n, n}, GetParam());
    ASSERT_EQ(t, Reference(bytes)) << n << " bytes";
  }
  ::munmap(mapped, 2 * page);
#else
  GTEST_SKIP() << "a page no one may read is set up with mmap";
#endif
}

// The forms said to run are the ones this processor runs, asked of it here
// apart from the check: a form wrongly denied would have its tests skipped.
TEST(TallyFormChoice, RunsWhereverTheProcessorRunsIt) {
  bool avx2 = false, avx512 = false;
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax, ebx, ecx, edx;
  avx2 = __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_POPCNT) &&
         __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & bit_AVX2) &&
         __builtin_cpu_supports("avx2");  // the system's keeping of the registers too
  avx512 = avx2 && (ebx & bit_AVX512F) && (ebx & bit_AVX512BW) &&
           __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#endif
  EXPECT_TRUE(checker::TallyFormRuns(TallyForm::ByteByByte));
  EXPECT_TRUE(checker::TallyFormRuns(TallyForm::Sixteen));
  EXPECT_EQ(checker::TallyFormRuns(TallyForm::Avx2), avx2);
  EXPECT_EQ(checker::TallyFormRuns(TallyForm::Avx512), avx512);
}

INSTANTIATE_TEST_SUITE_P(Every, TallyForms,
                         ::testing::Values(TallyForm::ByteByByte, TallyForm::Sixteen,
                                           TallyForm::Avx2, TallyForm::Avx512),
                         [](const auto& info) {
                           switch (info.param) {
                             case TallyForm::ByteByByte:
                               return "ByteByByte";
                             case TallyForm::Sixteen:
                               return "Sixteen";
                             case TallyForm::Avx2:
                               return "Avx2";
                             case TallyForm::Avx512:
                               return "Avx512";
                           }
                           return "none";
                         });

// Real files through the run's input stream, whose reads again come in chunks.
class LocateInFile : public ::testing::Test {
 protected:
  void TearDown() override { checker::run.inputFile.Close(); }

  const checker::InStream& Open(const std::string& bytes, const char* name = "in") {
    checker::run.inputFile.Close();
    checker::run.inputFile.Open(workspace_.Write(name, bytes).c_str(), checker::StreamKind::Input);
    return checker::run.inputFile;
  }

  // The reference's location of `offset` in `bytes`.
  static checker::Location Expected(const std::string& bytes, std::int64_t offset) {
    checker::Location where = Reference(bytes.substr(0, static_cast<std::size_t>(offset))).where;
    where.column = offset - where.lineStart + 1;
    return where;
  }

  static void ExpectAt(const checker::InStream& file, const std::string& bytes,
                       std::int64_t offset) {
    const std::optional<checker::Location> where = checker::Locate(file, offset);
    ASSERT_TRUE(where) << "at " << offset;
    EXPECT_EQ(*where, Expected(bytes, offset)) << "at " << offset;
  }

  harness::Workspace workspace_;
};

// A CR LF, a word or a 26 on the boundary of the chunks the file is read again
// in is counted as anywhere else.
TEST_F(LocateInFile, CountsAcrossTheChunksOfTheFile) {
  constexpr std::size_t kChunk = 64 * 1024;
  const struct {
    const char* what;
    std::string atBoundary;
  } rows[] = {
      {"a CR LF", "\r\n"},         {"a word", "ab"},   {"a gap", " \t"},
      {"a CR then a word", "\rb"}, {"a 26", "\x1a\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::string bytes(kChunk - 1, 'a');
    for (std::size_t i = 0; i < bytes.size(); i += 7) bytes[i] = i % 3 ? ' ' : '\n';
    bytes += row.atBoundary + " c\r\nd \r e";
    const checker::InStream& file = Open(bytes);
    for (std::int64_t offset : {std::int64_t{kChunk - 1}, std::int64_t{kChunk},
                                std::int64_t{kChunk + 1}, static_cast<std::int64_t>(bytes.size())})
      ExpectAt(file, bytes, offset);
    const std::optional<std::int64_t> words = checker::WordsIn(file);
    ASSERT_TRUE(words);
    EXPECT_EQ(*words, Reference(bytes).where.wordsBefore);
  }
}

// What is kept of one call serves the next only where it may: a place before
// the last, after it, the whole file's words, and another file of the same name.
TEST_F(LocateInFile, KeepsCountsOnlyForTheSameOpeningAndPlacesBefore) {
  support::SplitMix64 random(26);
  const std::string first = RandomBytes(random, 5000, false),
                    second = RandomBytes(random, 5000, false);
  const checker::InStream& file = Open(first);
  for (std::int64_t offset : {4000, 1000, 1000, 4999, 2, 0, 5000, 3000})
    ExpectAt(file, first, offset);
  ASSERT_TRUE(checker::WordsIn(file));
  EXPECT_EQ(*checker::WordsIn(file), Reference(first).where.wordsBefore);
  ExpectAt(file, first, 4500);
  // The same name, other bytes: nothing counted in the first is taken.
  const checker::InStream& again = Open(second);
  for (std::int64_t offset : {4500, 3000, 4999}) ExpectAt(again, second, offset);
  EXPECT_EQ(*checker::WordsIn(again), Reference(second).where.wordsBefore);
  // A closed file is read again no more, whatever was counted in it.
  checker::run.inputFile.Close();
  EXPECT_FALSE(checker::Locate(checker::run.inputFile, 4500));
  EXPECT_FALSE(checker::WordsIn(checker::run.inputFile));
  EXPECT_FALSE(checker::WordAt(checker::run.inputFile, 0));
  EXPECT_FALSE(checker::LineFrom(checker::run.inputFile, 0, 10));
}

}  // namespace
