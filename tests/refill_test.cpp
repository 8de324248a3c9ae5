// Wherever a file's buffer is refilled, inside a word or a gap of either
// file, every implementation judges as the rules say, and the jury is told
// the same place: a word split by a refill where the other file has a blank
// in it, the offsets of a fault after refills, sums past 2^31 through the
// sixteen-byte passes, a failure placed in the input, the count of words
// that stops at a byte 26, a file that cannot be read again, and an input
// name cut at the comment's 255 bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "check/fast/implementation.h"
#include "fuzz/in_memory.h"
#include "tests/messages.h"
#include "tests/support/layout.h"

namespace {

using checker::Implementation;
using checker::in_memory::Describe;
using checker::in_memory::Judge;
using checker::in_memory::Judgement;
using TestFiles = checker::in_memory::Test;

constexpr unsigned kInput = 0, kOutput = 1;
constexpr std::size_t kWhole = checker::InStream::kBufferSize;

// The report's stated sum first, the true one, worked out apart from the checker.
std::string Stated(const std::string& report) {
  return std::to_string(support::GapCubes(report)) + report;
}

// Each implementation this processor runs judges `test` as `expect` says.
template <class Expect>
void UnderEveryImplementation(const TestFiles& test, Expect expect) {
  for (const Implementation implementation : checker::kImplementations) {
    if (!checker::Runs(implementation)) continue;
    SCOPED_TRACE(std::string(checker::NameOf(implementation)));
    expect(Judge(test, implementation));
  }
}

// The files with a first read of `first[file]` bytes (0: none), then reads of `read`.
TestFiles Refilled(const std::string& input, const std::string& output, const std::string& answer,
                   std::size_t firstInput, std::size_t firstOutput, std::size_t read = kWhole) {
  TestFiles test(input, output, answer, read);
  test.firstRead[kInput] = firstInput;
  test.firstRead[kOutput] = firstOutput;
  return test;
}

std::string Where(std::size_t firstInput, std::size_t firstOutput, std::size_t read) {
  return "the input's first read " + std::to_string(firstInput) + ", the output's " +
         std::to_string(firstOutput) + ", then reads of " + std::to_string(read);
}

// A word split by a blank in one file, where the other file's refill splits
// it at the same byte or at any other: the report has changed, and the jury
// is told the two words, whichever implementation reads it.
TEST(Refills, AWordSplitByABlankInOneFileIsAChangedReportWhereverTheOtherIsRefilled) {
  const std::string whole = "beta";
  for (const char blank : {' ', '\t', '\n', '\r'}) {
    for (std::size_t split = 1; split < whole.size(); ++split) {
      const std::string cut = whole.substr(0, split) + blank + whole.substr(split);
      for (const bool inOutput : {true, false}) {
        SCOPED_TRACE(testing::PrintToString(cut) + (inOutput ? " in the output" : " in the input"));
        const std::string input = "80\r\nalpha " + (inOutput ? whole : cut) + " gamma\r\n";
        const std::string report = "\r\nalpha " + (inOutput ? cut : whole) + " gamma\r\n";
        const std::string output = Stated(report);
        const std::string answer = std::to_string(support::GapCubes(report));
        const std::string outputWord = inOutput ? whole.substr(0, split) : whole;
        const std::string inputWord = inOutput ? whole : whole.substr(0, split);
        const std::vector<std::string> lines = {
            "word 2 of the report: the output has \"" + outputWord + "\" at line 2, column 7, " +
            "the input \"" + inputWord + "\" at line 2, column 7"};
        // Every refill of the file that has the whole word, and of the other too.
        const std::string& refilled = inOutput ? input : output;
        for (std::size_t first = 1; first < refilled.size(); ++first) {
          for (const std::size_t other : {std::size_t{0}, first, std::size_t{3}}) {
            const std::size_t firstInput = inOutput ? first : other;
            const std::size_t firstOutput = inOutput ? other : first;
            for (const std::size_t read : {kWhole, std::size_t{5}}) {
              SCOPED_TRACE(Where(firstInput, firstOutput, read));
              UnderEveryImplementation(
                  Refilled(input, output, answer, firstInput, firstOutput, read),
                  [&](const Judgement& j) {
                    EXPECT_EQ(j.exitStatus, 1);
                    EXPECT_EQ(j.comment, harness::kChanged);
                    EXPECT_EQ(j.placeLines, lines);
                  });
            }
          }
        }
      }
    }
  }
}

struct Placed {
  const char* fault;
  std::string input, output, answer;
  int exitStatus;
  std::string comment;
  // The jury's lines from files that can be read again, and from pipes,
  // where the offsets stand as they are.
  std::vector<std::string> lines, linesFromPipes;
};

// The offsets the checker tells, counted by hand; words of 16 bytes and more
// go the slow way, so each fault stands after some of them too.
const std::string kLong = "abcdefghijklmnopqrst";  // 20 bytes
const std::string kIn = "30\r\nab " + kLong + " cd\r\nef gh " + kLong + " ij\r\n";

const Placed kPlaced[] = {
    {"a changed word",
     kIn,
     "0\r\nab " + kLong + " cd\r\nef gh " + kLong + " ix\r\n",
     "0",
     1,
     harness::kChanged,
     {"word 7 of the report: the output has \"ix\" at line 3, column 28, the input \"ij\" at line "
      "3, column 28"},
     {"the output has \"ix\" at byte 58, the input \"ij\" at byte 59"}},
    {"a line too long, its trailing blanks split by refills",
     "10\r\nab " + kLong + " cd\r\nef gh " + kLong + " ij\r\n",
     "0\r\nab\r\n" + kLong + " \t \r\ncd ef gh ij\r\n",
     "0",
     1,
     harness::kLongLine,
     {"line 3 of the output is 23 characters long, and W is 10; it begins \"" + kLong + " → \""},
     {"the line that ends at byte 30 of the output is 23 characters long, and W is 10"}},
    {"the report shorter",
     kIn,
     "0\r\nab " + kLong + " cd\r\nef gh " + kLong,
     "0",
     1,
     harness::kShorter,
     {"the output has 6 of the report's 7 words, and ends at line 3, column 27; the first missing "
      "word, "
      "\"ij\", is at line 3, column 28 of the input"},
     {"the output ends at byte 57; the first missing word is at byte 59 of the input"}},
    {"the report longer",
     kIn,
     "0\r\nab " + kLong + " cd\r\nef gh " + kLong + " ij kl\r\n",
     "0",
     1,
     harness::kLonger,
     {"the first word after the report's end, \"kl\", is at line 3, column 31 of the output"},
     {"the first word after the report's end is at byte 61 of the output"}},
    {"a word over 255 bytes in the output",
     kIn,
     "0\r\nab " + kLong + " cd\r\nef " + std::string(256, 'g') + "\r\n",
     "0",
     2,
     harness::kTooLong,
     {"the word begins at line 3, column 4 of the output"},
     {"the word begins at byte 34 of the output"}},
    {"a word over 255 bytes in the input",
     "30\r\nab " + kLong + " cd\r\nef " + std::string(256, 'g') + "\r\n",
     "0\r\nab " + kLong + " cd\r\nef gh\r\n",
     "0",
     5,
     harness::kTooLong + " (input.txt)",
     {"at line 3, column 4 of the input"},
     {"at byte 35 of the input"}},
    {"a wrong sum",
     kIn,
     "9\r\nab " + kLong + "  cd\r\nef gh " + kLong + " ij\r\n",
     "9",
     1,
     harness::kBadSum,
     {"the output states 9, and its layout sums to 12"},
     {"the output states 9, and its layout sums to 12"}},
};

void PrintTo(const Placed& p, std::ostream* os) { *os << p.fault; }

class PlacedAfterRefills : public testing::TestWithParam<Placed> {};

// The place of each fault, after refills of either file at every byte and in
// reads of a few bytes: the same lines, with the offsets counted from the
// files' start, from files that can be read again and from pipes.
TEST_P(PlacedAfterRefills, HasTheOffsetsOfTheWholeFiles) {
  const Placed& p = GetParam();
  for (const bool pipes : {false, true}) {
    SCOPED_TRACE(pipes ? "from pipes" : "from files");
    auto expect = [&](const Judgement& j) {
      EXPECT_EQ(j.exitStatus, p.exitStatus) << Describe(j);
      EXPECT_EQ(j.comment, p.comment);
      EXPECT_EQ(j.placeLines, pipes ? p.linesFromPipes : p.lines);
    };
    const std::size_t longest = std::max(p.input.size(), p.output.size());
    for (std::size_t first = 0; first <= longest; ++first) {
      for (const std::size_t read : {kWhole, std::size_t{4}}) {
        for (const unsigned which : {0u, 1u, 2u}) {  // the input's, the output's, both
          const std::size_t firstInput = which != 1 && first < p.input.size() ? first : 0;
          const std::size_t firstOutput = which != 0 && first < p.output.size() ? first : 0;
          SCOPED_TRACE(Where(firstInput, firstOutput, read));
          TestFiles test = Refilled(p.input, p.output, p.answer, firstInput, firstOutput, read);
          test.ReadAgain(!pipes);
          UnderEveryImplementation(test, expect);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, PlacedAfterRefills, testing::ValuesIn(kPlaced),
                         [](const testing::TestParamInfo<Placed>& info) {
                           std::string name = info.param.fault;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The output's gaps: a run of 1290 spaces, whose cube is just below 2^31,
// then `words` words with gaps of 9 to 15 spaces, which the sixteen-byte
// passes take; the lines are broken before 32767.
std::string PastTwoToThe31(int runs, int words) {
  std::string report = "\r\n";
  int onLine = 0;
  for (int run = 0; run < runs; ++run) report += std::string(1290, ' ') + "w";
  for (int i = 0; i < words; ++i) {
    if (++onLine == 1000) {
      report += "\r\nw";
      onLine = 0;
      continue;
    }
    report += std::string(9 + i % 7, ' ') + "w";
  }
  return report + "\r\n";
}

// The measured sum passes 2^31 and 2^32 among the short gaps and is told
// whole: no stated value can reach it, not even one that a count in 32 bits
// would take for it.
TEST(Refills, SumsPastTwoToThe31AreCountedWholeInTheSixteenBytePasses) {
  for (const int runs : {1, 3}) {
    const std::string report = PastTwoToThe31(runs, 30000);
    const long long sum = support::GapCubes(report);
    ASSERT_GT(sum, runs == 1 ? (1LL << 31) : (1LL << 32));
    std::string input = "32767\r\n";
    for (int i = 0; i < runs + 30000; ++i) input += "w ";
    const auto wrapped = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum));
    for (const std::int64_t stated : {std::int64_t{INT32_MAX}, std::int64_t{wrapped}}) {
      SCOPED_TRACE(std::to_string(runs) + " runs, stated " + std::to_string(stated));
      const std::string output = std::to_string(stated) + report;
      const std::string jury = std::to_string(stated);
      for (const std::size_t read : {kWhole, std::size_t{64}, std::size_t{1000}}) {
        SCOPED_TRACE("reads of " + std::to_string(read));
        UnderEveryImplementation(TestFiles(input, output, jury, read), [&](const Judgement& j) {
          EXPECT_EQ(j.exitStatus, 1);
          EXPECT_EQ(j.comment, harness::kBadSum);
          EXPECT_EQ(j.placeLines,
                    std::vector<std::string>{"the output states " + std::to_string(stated) +
                                             ", and its layout sums to " + std::to_string(sum)});
        });
      }
    }
  }
}

// The words of the input are counted up to a byte 26, which ends its data, and
// the word shown stops there too.
TEST(Locate, CountsTheInputsWordsUpToAByte26) {
  const std::string input = "5\r\nab cd ef\x1a gh ij\r\n", output = "0\r\nab\r\ncd";
  for (const bool pipe : {false, true}) {
    TestFiles test(input, output, "0");
    test.readAgain[kInput] = !pipe;
    const std::vector<std::string> lines = {
        pipe ? "the output has 2 of the report's 3 words, and ends at line 3, column 3; the first "
               "missing word is at byte 9 of the input"
             : "the output has 2 of the report's 3 words, and ends at line 3, column 3; the first "
               "missing word, \"ef\", is at line 2, column 7 of the input"};
    UnderEveryImplementation(test, [&](const Judgement& j) {
      EXPECT_EQ(j.comment, harness::kShorter);
      EXPECT_EQ(
          j.placeLines,
          pipe ? std::vector<
                     std::string>{"the output ends at line 3, column 3; the first missing word "
                                  "is at byte 9 of the input"}
               : lines);
    });
  }
}

// One file that cannot be read again is placed by byte, the other by line and
// column as ever.
TEST(Locate, OnlyTheFileThatCannotBeReadAgainIsPlacedByByte) {
  const std::string input = "5\r\nab cd ef\r\n";
  const struct {
    const char* fault;
    std::string input, output;
    std::vector<std::string> outputPipe, inputPipe;
  } rows[] = {
      {"a changed word",
       input,
       "0\r\nab\r\ncx\r\nef\r\n",
       {"word 2 of the report: the output has \"cx\" at byte 7, the input \"cd\" at line 2, column "
        "4"},
       {"the output has \"cx\" at line 3, column 1, the input \"cd\" at byte 6"}},
      {"the report shorter",
       input,
       "0\r\nab\r\ncd",
       {"the output has 2 of the report's 3 words, and ends at byte 9; the first missing word, "
        "\"ef\", "
        "is at line 2, column 7 of the input"},
       {"the output ends at line 3, column 3; the first missing word is at byte 9 of the input"}},
      {"the report longer",
       input,
       "0\r\nab\r\ncd\r\nef\r\n  gh",
       {"the first word after the report's end is at byte 17 of the output"},
       {"the first word after the report's end, \"gh\", is at line 5, column 3 of the output"}},
      {"a line too long",
       "4\r\nab cd ef\r\n",
       "0\r\nab cd\r\nef\r\n",
       {"the line that ends at byte 8 of the output is 5 characters long, and W is 4"},
       {"line 2 of the output is 5 characters long, and W is 4; it begins \"ab cd\""}},
  };
  for (const auto& row : rows) {
    for (const unsigned pipe : {kOutput, kInput}) {
      SCOPED_TRACE(std::string(row.fault) + (pipe == kOutput ? ", the output" : ", the input") +
                   " a pipe");
      TestFiles test(row.input, row.output, "0");
      test.readAgain[pipe] = false;
      UnderEveryImplementation(test, [&](const Judgement& j) {
        EXPECT_EQ(j.placeLines, pipe == kOutput ? row.outputPipe : row.inputPipe);
      });
    }
  }
}

// A failure in the input names the input, and the comment keeps its first 255
// bytes: cut in the name, at its closing parenthesis, or whole.
TEST(Names, AnInputsNameIsCutWithTheCommentAt255Bytes) {
  const std::string input = "5\r\nab " + std::string(256, 'w') + "\r\n";
  const std::string output = "0\r\nab cd\r\n";
  for (const std::size_t length : {1u, 100u, 212u, 213u, 214u, 215u, 255u}) {
    SCOPED_TRACE("a name of " + std::to_string(length) + " bytes");
    TestFiles test(input, output, "0");
    test.inputName.clear();
    for (std::size_t i = 0; i < length; ++i) test.inputName += static_cast<char>('a' + i % 26);
    const std::string comment = harness::First255(harness::kTooLong + " (" + test.inputName + ")");
    EXPECT_EQ(comment.size() == 255, length >= 213);
    UnderEveryImplementation(test, [&](const Judgement& j) {
      EXPECT_EQ(j.exitStatus, 5);
      EXPECT_EQ(j.comment, comment);
      EXPECT_EQ(j.console, harness::PlainBytes(5, comment));
      EXPECT_EQ(j.placeLines, std::vector<std::string>{"at line 2, column 4 of the input"});
    });
  }
}

}  // namespace
