// Where the fault is: for each comment of a contestant's verdict, and for the
// beaten jury, the place the jury is told, exactly, and the same under every
// implementation of the check, whose console line and exit status it leaves
// as they are. A file that cannot be read again still gets what is known.
#include "adapters/feedback/place.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "check/fast/implementation.h"
#include "check/rule/layout_rule.h"
#include "framework/run.h"
#include "framework/verdict.h"
#include "fuzz/in_memory.h"
#include "platform/in_memory.h"

namespace {

using checker::Implementation;
using checker::in_memory::Judge;
using checker::in_memory::Judgement;
using TestFiles = checker::in_memory::Test;

struct Row {
  const char* comment;  // as the table of the verdicts names it
  std::string input, output, answer;
  int exitStatus;
  std::vector<std::string> place;  // the jury's lines of the place
  // The same when the files cannot be read again, as from a pipe.
  std::vector<std::string> placeFromAPipe;
  // The lines the place names, quoted with carets; none from a pipe.
  std::vector<std::string> quotes = {};
};

const std::string kInput = "5\r\nab cd ef\r\n";
// Nine words of four letters on a line: 44 characters.
const std::string kNineWords = "cdef cdef cdef cdef cdef cdef cdef cdef cdef";
// Eight words on a line of 40 characters, as many as a quote shows.
const std::string kForty = "cdef cdef cdef cdef cdef cdef cdef cdefg";

const Row kRows[] = {
    {"S вместо J",
     kInput,
     "\r\n 7\r\nab\r\ncd\r\nef\r\n",
     "3",
     1,
     {"the stated sum is at line 2, column 2 of the output"},
     {"the stated sum is at byte 3 of the output"},
     {"output:2:2", " 2 |  7", "   |  ^"}},
    {"S вместо J, at the output's first byte",
     kInput,
     "7\r\nab\r\ncd\r\nef\r\n",
     "3",
     1,
     {"the stated sum is at line 1, column 1 of the output"},
     // Where the first byte is, no read again needs telling.
     {"the stated sum is at line 1, column 1 of the output"},
     {"output:1:1", " 1 | 7", "   | ^"}},
    {"Длина строки слишком большая",
     "4\r\nab cd ef\r\n",
     "0\r\nab\r\ncd ef\r\n",
     "0",
     1,
     {"line 3 of the output is 5 characters long, and W is 4; it begins \"cd ef\""},
     {"the line that ends at byte 12 of the output is 5 characters long, and W is 4"},
     {"output:3:5", " 3 | cd ef", "   |     ^"}},
    {"Длина строки слишком большая, on the last line with no break",
     "5\nab\ncdefgh\n",
     "0\nab\ncdefgh",
     "0",
     1,
     {"line 3 of the output is 6 characters long, and W is 5; it begins \"cdefgh\""},
     {"the line that ends at byte 11 of the output is 6 characters long, and W is 5"},
     {"output:3:6", " 3 | cdefgh", "   |      ^"}},
    // The report's first line follows the stated sum on the output's first line.
    {"Длина строки слишком большая, after the stated sum",
     "3\r\nabcdef\r\n",
     "0 abcdef\r\n",
     "0",
     1,
     {"line 1 of the output, after the stated sum, is 7 characters long, and W is 3; it begins "
      "\" abcdef\""},
     {"the line that ends at byte 8 of the output is 7 characters long, and W is 3"},
     {"output:1:5", " 1 | 0 abcdef", "   |     ^~~~"}},
    // A W below 0: no line fits, not even the empty one after the stated sum.
    {"Длина строки слишком большая, with W 0",
     "0\r\nab\r\n",
     "0\r\nab\r\n",
     "0",
     1,
     {"line 2 of the output is 2 characters long, and W is 0; it begins \"ab\""},
     {"the line that ends at byte 5 of the output is 2 characters long, and W is 0"},
     {"output:2:1", " 2 | ab", "   | ^~"}},
    {"Длина строки слишком большая, with W below 0",
     "-1\r\nab\r\n",
     "0\r\nab\r\n",
     "0",
     1,
     {"W is -1, below 0: no line fits, not even an empty one; the first line ends at line 1 of "
      "the output"},
     {"W is -1, below 0: no line fits, not even an empty one"},
     {"output:1:2", " 1 | 0", "   |  ^"}},
    // A tab shows as an arrow in the line's beginning as in its quote.
    {"Длина строки слишком большая, with a tab",
     "4\r\nab cd\r\n",
     "0\r\nab\tcd\r\n",
     "0",
     1,
     {"line 2 of the output is 5 characters long, and W is 4; it begins \"ab→cd\""},
     {"the line that ends at byte 8 of the output is 5 characters long, and W is 4"},
     {"output:2:5", " 2 | ab→cd", "   |     ^"}},
    // After a lone CR that an LF follows later; the line's start is quoted up
    // to kShownBytes, with "…" for the rest.
    {"Длина строки слишком большая, past a lone CR, on a line longer than its quote",
     "40\nab " + kNineWords + "\n",
     "0\rab\n" + kNineWords + "\n",
     "0",
     1,
     {"line 3 of the output is 44 characters long, and W is 40; it begins \"" +
      kNineWords.substr(0, 40) + "…\""},
     {"the line that ends at byte 49 of the output is 44 characters long, and W is 40"},
     {"output:3:41", " 3 | " + kNineWords, "   | " + std::string(40, ' ') + "^~~~"}},
    {"Длина строки слишком большая, on a line exactly as long as its quote",
     "39\nab " + kForty + "\n",
     "0\rab\n" + kForty + "\n",
     "0",
     1,
     {"line 3 of the output is 40 characters long, and W is 39; it begins \"" + kForty + "\""},
     {"the line that ends at byte 45 of the output is 40 characters long, and W is 39"},
     {"output:3:40", " 3 | " + kForty, "   | " + std::string(39, ' ') + "^"}},
    {"Изменился отчет",
     kInput,
     "0\r\nab\r\ncx\r\nef\r\n",
     "0",
     1,
     {"word 2 of the report: the output has \"cx\" at line 3, column 1, the input \"cd\" at line "
      "2, column 4"},
     {"the output has \"cx\" at byte 7, the input \"cd\" at byte 6"},
     {"output:3:1", " 3 | cx", "   | ^~", "input:2:4", " 2 | ab cd ef", "   |    ^~"}},
    // A tab before the fault, a code page 866 letter and a control byte in the word.
    {"Изменился отчет, in a word of letters and a control byte",
     "20\r\nab cd\r\n",
     "0\r\nab\t\xa6\x01\x64\r\n",
     "0",
     1,
     {"word 2 of the report: the output has \"ж?d\" at line 2, column 4, the input \"cd\" at line "
      "2, "
      "column 4"},
     {"the output has \"ж?d\" at byte 6, the input \"cd\" at byte 7"},
     {"output:2:4", " 2 | ab→ж?d", "   |    ^~~", "input:2:4", " 2 | ab cd", "   |    ^~"}},
    // A long line is cut around the fault, with "…" at each cut end.
    {"Изменился отчет, far into a long line",
     "300\r\n" + std::string(80, 'a') + " " + std::string(80, 'b') + " " + std::string(80, 'c') +
         "\r\n",
     "0\r\n" + std::string(80, 'a') + " " + std::string(80, 'b') + " x" + std::string(79, 'c') +
         "\r\n",
     "0",
     1,
     {"word 3 of the report: the output has \"x" + std::string(39, 'c') +
      "…\" at line 2, column 163, the input \"" + std::string(40, 'c') +
      "…\" at line 2, column 163"},
     {"the output has \"x" + std::string(39, 'c') + "…\" at byte 165, the input \"" +
      std::string(40, 'c') + "…\" at byte 167"},
     {"output:2:163", " 2 | …" + std::string(39, 'b') + " x" + std::string(59, 'c') + "…",
      "   |  " + std::string(40, ' ') + "^" + std::string(59, '~'), "input:2:163",
      " 2 | …" + std::string(39, 'b') + " " + std::string(60, 'c') + "…",
      "   |  " + std::string(40, ' ') + "^" + std::string(59, '~')}},
    {"Изменился отчет, with words missing before a final line break",
     kInput,
     "0\r\nab\r\ncd\r\n",
     "0",
     1,
     {"word 3 of the report: the output ends at line 4, column 1, where the input has \"ef\" at "
      "line 2, column 7"},
     {"the output ends at byte 11, where the input has \"ef\" at byte 9"},
     {"output:4:1", " 4 | ", "   | ^", "input:2:7", " 2 | ab cd ef", "   |       ^~"}},
    {"Отчет удлинился",
     kInput,
     "0\r\nab\r\ncd\r\nef\r\n  gh",
     "0",
     1,
     {"the first word after the report's end, \"gh\", is at line 5, column 3 of the output"},
     {"the first word after the report's end is at byte 17 of the output"},
     {"output:5:3", " 5 |   gh", "   |   ^~"}},
    {"Отчет укоротился",
     kInput,
     "0\r\nab\r\ncd",
     "0",
     1,
     {"the output has 2 of the report's 3 words, and ends at line 3, column 3; the first missing "
      "word, "
      "\"ef\", is at line 2, column 7 of the input"},
     {"the output ends at byte 9; the first missing word is at byte 9 of the input"},
     {"output:3:3", " 3 | cd", "   |   ^", "input:2:7", " 2 | ab cd ef", "   |       ^~"}},
    {"Неправильно подсчитана сумма кубов пустот",
     "9\r\nab cd ef\r\n",
     "9\r\nab  cd\r\nef\r\n",
     "9",
     1,
     {"the output states 9, and its layout sums to 8"},
     {"the output states 9, and its layout sums to 8"},
     {"output:1:1", " 1 | 9", "   | ^"}},
    // A gap of sixteen spaces fills a whole look of sixteen bytes.
    {"Неправильно подсчитана сумма кубов пустот, with a gap of sixteen spaces",
     "20\r\nab cd\r\n",
     "9\r\nab" + std::string(16, ' ') + "cd\r\n",
     "9",
     1,
     {"the output states 9, and its layout sums to 4096"},
     {"the output states 9, and its layout sums to 4096"},
     {"output:1:1", " 1 | 9", "   | ^"}},
    {"Неожиданный конец файла, ожидалось целое число",
     kInput,
     " \r\n\t",
     "0",
     2,
     {"the output ends at line 2, column 2"},
     {"the output ends at byte 4"},
     {"output:2:2", " 2 | →", "   |  ^"}},
    {"Вместо \"...\" ожидалось целое число",
     kInput,
     "\r\n  1x2\r\nab\r\n",
     "0",
     2,
     {"the token is at line 2, column 3 of the output"},
     {"the token is at byte 4 of the output"},
     {"output:2:3", " 2 |   1x2", "   |   ^~~"}},
    {"Слишком длинная строка во входном файле",
     kInput,
     "0\r\nab\r\n  " + std::string(256, 'w') + "\r\n",
     "0",
     2,
     {"the word begins at line 3, column 3 of the output"},
     {"the word begins at byte 9 of the output"},
     {"output:3:3", " 3 |   " + std::string(98, 'w') + "…", "   |   ^" + std::string(97, '~')}},
    {"Неправильный тест",
     kInput,
     "0\r\nab\r\ncd\r\nef\r\n",
     "4",
     5,
     {"the output states 0, its layout sums to 0 as well, and the jury's answer is 4"},
     {"the output states 0, its layout sums to 0 as well, and the jury's answer is 4"},
     {"output:1:1", " 1 | 0", "   | ^"}},
    {"ok, which has no place", kInput, "0\r\nab\r\ncd\r\nef\r\n", "0", 0, {}, {}},
};

class Place : public testing::TestWithParam<Row> {};

// The place is the verdict's: each implementation finds the same facts and
// tells the same lines, in whole buffers and in reads of a few bytes.
TEST_P(Place, IsTheSameUnderEveryImplementation) {
  const Row& row = GetParam();
  for (const bool readAgain : {true, false}) {
    SCOPED_TRACE(readAgain ? "files that can be read again" : "files that cannot be read again");
    TestFiles test(row.input, row.output, row.answer);
    test.ReadAgain(readAgain);
    const Judgement reference = Judge(test, Implementation::ByteByByte);
    EXPECT_EQ(reference.exitStatus, row.exitStatus) << reference.console;
    EXPECT_EQ(reference.placeLines, readAgain ? row.place : row.placeFromAPipe);
    EXPECT_EQ(reference.quoteLines, readAgain ? row.quotes : std::vector<std::string>{});
    for (const Implementation implementation : checker::kImplementations) {
      if (!checker::Runs(implementation)) continue;
      for (const std::size_t read : {checker::InStream::kBufferSize, std::size_t{3}}) {
        SCOPED_TRACE(std::string(checker::NameOf(implementation)) + ", reads of " +
                     std::to_string(read));
        TestFiles again = test;
        again.ReadEach(read);
        const Judgement judged = Judge(again, implementation);
        EXPECT_EQ(judged, reference) << checker::in_memory::Describe(judged) << "instead of\n"
                                     << checker::in_memory::Describe(reference);
      }
    }
  }
}

// The facts behind the lines, spelled out for two faults.
TEST(PlaceFacts, AreTheOffsetsTheWordsAndTheSums) {
  const Judgement changed =
      Judge(TestFiles(kInput, "0\r\nab\r\ncx\r\nef\r\n", "0"), Implementation::ByteByByte);
  EXPECT_EQ(changed.facts.output, 7);
  EXPECT_EQ(changed.facts.input, 6);
  ASSERT_TRUE(changed.facts.outputText && changed.facts.inputText);
  EXPECT_EQ(changed.facts.outputText->View(), "cx");
  EXPECT_EQ(changed.facts.inputText->View(), "cd");
}

// A finder that stopped before telling every fact, and the output's rest that
// only the framework places: the jury is told what is known and no more,
// never a place or figure that was not told.
TEST(PlaceLines, TellOnlyTheFactsThatWereTold) {
  using checker::Facts;
  auto facts = [](std::int64_t output, std::int64_t input,
                  std::initializer_list<std::pair<checker::Figure, std::int64_t>> figures) {
    Facts f;
    f.output = output;
    f.input = input;
    for (const auto& [figure, value] : figures) f.*figure = value;
    return f;
  };
  struct Partial {
    const char* name;
    checker::Verdict verdict;
    std::vector<std::string> place, quotes;
  };
  const auto told = [](checker::ResultCode code, const checker::MessageKind& kind, Facts f) {
    return checker::Decide(code, kind, f, {});
  };
  using checker::WrongAnswer;
  const std::vector<std::string> word = {"output:3:1", " 3 | cx", "   | ^~"};
  const Partial rows[] = {
      {"a line too long without its length",
       told(WrongAnswer, checker::kLineTooLong, facts(9, -1, {{&Facts::limit, 1}})),
       {},
       {"output:3:2", " 3 | cx", "   |  ^"}},
      {"a line too long without W",
       told(WrongAnswer, checker::kLineTooLong, facts(7, -1, {{&Facts::length, 9}})),
       {},
       word},
      {"a line too long without its place",
       told(WrongAnswer, checker::kLineTooLong,
            facts(-1, -1, {{&Facts::length, 9}, {&Facts::limit, 4}})),
       {},
       {}},
      {"a word changed without the input's place",
       told(WrongAnswer, checker::kReportChanged, facts(7, -1, {})),
       {},
       word},
      {"a word changed without the output's place",
       told(WrongAnswer, checker::kReportChanged, facts(-1, 6, {})),
       {},
       {"input:2:4", " 2 | ab cd ef", "   |    ^~"}},
      {"a report longer without its place",
       told(WrongAnswer, checker::kReportLonger, facts(-1, -1, {})),
       {},
       {}},
      {"a report shorter without its places",
       told(WrongAnswer, checker::kReportShorter, facts(-1, -1, {})),
       {},
       {}},
      {"a wrong sum without the measured sum",
       told(WrongAnswer, checker::kWrongSum, facts(0, -1, {{&Facts::stated, 9}})),
       {},
       {"output:1:1", " 1 | 0", "   | ^"}},
      {"a wrong sum without the stated sum",
       told(WrongAnswer, checker::kWrongSum, facts(-1, -1, {{&Facts::measured, 9}})),
       {},
       {}},
      {"a beaten jury without the jury's sum",
       told(checker::Fail, checker::kBrokenTest,
            facts(-1, -1, {{&Facts::stated, 0}, {&Facts::measured, 0}})),
       {},
       {}},
      {"a beaten jury without the measured sum",
       told(checker::Fail, checker::kBrokenTest,
            facts(-1, -1, {{&Facts::stated, 0}, {&Facts::jury, 4}})),
       {},
       {}},
      {"a beaten jury without the stated sum",
       told(checker::Fail, checker::kBrokenTest,
            facts(-1, -1, {{&Facts::measured, 0}, {&Facts::jury, 4}})),
       {},
       {}},
      {"a stated sum above the jury's without its place",
       told(WrongAnswer, checker::kAbove, facts(-1, -1, {{&Facts::stated, 5}, {&Facts::jury, 4}})),
       {},
       {}},
      // A check that ends "ok" before the output's end: the framework places its rest.
      {"more after the output",
       checker::Decide(checker::Ok, checker::messages::kNoComment, {},
                       {.absent = false, .blanksOnly = false, .restAt = 7, .name = {}}),
       {"what is left begins at line 3, column 1 of the output"},
       word},
  };
  // The run's input and output open on the files of the places.
  checker::platform::in_memory::Files files;
  files.names[0] = "input.txt";
  files.names[1] = "output.txt";
  files.contents[0] = kInput;
  files.contents[1] = "0\r\nab\r\ncx\r\nef\r\n";
  files.readSize[0] = files.readSize[1] = checker::InStream::kBufferSize;
  checker::platform::in_memory::Load(files);
  checker::run.Reset();
  checker::run.inputFile.Open("input.txt", checker::StreamKind::Input);
  checker::run.outputFile.Open("output.txt", checker::StreamKind::Output);
  for (const Partial& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(checker::feedback::PlaceLines(row.verdict, checker::run), row.place);
    EXPECT_EQ(checker::feedback::QuoteLines(row.verdict, checker::run), row.quotes);
  }
  checker::run.Reset();
}

INSTANTIATE_TEST_SUITE_P(Comments, Place, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) {
                           std::string name = "comment_" + std::to_string(info.index);
                           return name;
                         });

}  // namespace
