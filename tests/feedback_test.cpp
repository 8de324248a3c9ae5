// What a jury reads of each of the checker's messages: the Russian line and
// its English meaning, the variable parts and the cut at 255 bytes, and the
// brief line that ejudge's handling leaves as it is.
#include "adapters/feedback/feedback.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "adapters/feedback/kinds.h"
#include "adapters/feedback/place.h"
#include "check/rule/layout_rule.h"
#include "tests/ejudge_comment.h"
#include "tests/messages.h"
#include "tests/support/fixtures.h"
#include "text/contract.h"

namespace {

using namespace harness;

using checker::Facts;
using checker::MessageKind;
namespace m = checker::messages;

struct Row {
  const char* name;
  int code;
  const MessageKind* kind;
  Facts facts;                       // the message's parts
  std::string description, comment;  // code page 866, as the checker decides them
  std::string lines;                 // the jury's lines in UTF-8, each ended by LF
  // The single line for the contestant, in UTF-8 and without a line break. It holds only the
  // Russian words, and may be shortened with "…" where the full lines are not.
  std::string brief;
};

// The facts that a message's parts come from.
Facts Text(std::string_view text, std::string_view testFile = {}) {
  Facts facts;
  facts.text = checker::ShortString(text);
  facts.testFile = checker::ShortString(testFile);
  return facts;
}
Facts InTestFile(std::string_view name) { return Text({}, name); }
Facts Placed(Facts facts, std::int64_t output, std::int64_t input) {
  facts.output = output;
  facts.input = input;
  return facts;
}
Facts Sums(std::int64_t stated, std::int64_t jury) {
  Facts facts;
  facts.stated = stated;
  facts.jury = jury;
  return facts;
}

// GoogleTest finds this overload through the argument's type and prints the parameter with it, so
// a failure shows the row's name and not a dump of the object's bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Code page 866 spends one byte on a letter, so the 255-byte limits in the table count letters
// here, while the UTF-8 constants below spend two bytes on each Russian one. These stand before
// kRows because objects of one source file are initialised in order and the table copies them.
const std::string kWa = C("WA Неверный ответ"), kPe = C("PE Неверный формат вывода"),
                  kError = C("ОШИБКА");
// The first line a jury reads for each verdict, with its LF, so that a row can append its own
// lines directly.
const std::string kWaLine = "WA Неверный ответ (wrong answer)\n";
const std::string kPeLine = "PE Неверный формат вывода (wrong output format)\n";
const std::string kErrorLine = "ОШИБКА (error)\n";
// Long enough to force a cut: after the 46 bytes of kNoNumber and " (", 240 more make 288, of
// which 207 of the x's fit in 255.
const std::string kX240(240, 'x');

// The bytes ejudge would alter, controls, and code page 866 letters, in one token.
const std::string kHostile = std::string("a\"&<>\x01\x7f") + C("жЁ") + "\xff";

// A check's own kind that names the file in its second slot.
using checker::operator""_cp866;
constexpr MessageKind kTokenInFile{checker::FrameworkKind::OwnWords,
                                   "Токен "_cp866,
                                   {checker::Part::Quoted},
                                   " в файле "_cp866,
                                   {checker::Part::FileName}};

// A check's own kinds whose brief lines must be cut: its words alone too long,
// with no space in them, or after a part of the ellipsis's length; its first
// part too long, before its words.
std::string Words(std::string_view word, int times) {
  std::string words;
  for (int i = 0; i < times; ++i) words += word;
  return words;
}
const std::string kUnspacedWords = Words(C("б"), 65), kSpacedWords = Words(" word", 30);
const MessageKind kUnspaced{checker::FrameworkKind::OwnWords, kUnspacedWords},
    kShortTokenFirst{checker::FrameworkKind::OwnWords, {}, {checker::Part::Quoted}, kSpacedWords},
    kTextFirst{checker::FrameworkKind::OwnWords, {}, {checker::Part::Text}, " tail"};

const Row kRows[] = {
    {"ok", 0, &m::kNoComment, {}, "ok", "", "ok\n", "ok"},
    {"partial credit",
     8,
     &m::kNoComment,
     {},
     C("PC2 Частично верный ответ"),
     "",
     "PC2 Частично верный ответ (partially correct)\n",
     "PC2 Частично верный ответ"},
    {"a stated sum above the jury's", 1, &checker::kAbove, Sums(135, -4), kWa, Above("135", "-4"),
     kWaLine + "135 вместо -4 (the stated sum 135 is above the jury's -4)\n", "135 вместо -4"},
    {"a line too long",
     1,
     &checker::kLineTooLong,
     {},
     kWa,
     kLongLine,
     kWaLine + "Длина строки слишком большая (a line is longer than W)\n",
     "Длина строки слишком большая"},
    {"a word changed",
     1,
     &checker::kReportChanged,
     {},
     kWa,
     kChanged,
     kWaLine + "Изменился отчет (a word differs, or words are missing before a final line break)\n",
     "Изменился отчет"},
    {"a report longer",
     1,
     &checker::kReportLonger,
     {},
     kWa,
     kLonger,
     kWaLine + "Отчет удлинился (words after the end of the report)\n",
     "Отчет удлинился"},
    {"a report shorter",
     1,
     &checker::kReportShorter,
     {},
     kWa,
     kShorter,
     kWaLine + "Отчет укоротился (the output ends before the report does)\n",
     "Отчет укоротился"},
    {"a wrong sum",
     1,
     &checker::kWrongSum,
     {},
     kWa,
     kBadSum,
     kWaLine + "Неправильно подсчитана сумма кубов пустот (the stated sum is not the sum of the "
               "layout)\n",
     "Неправильно подсчитана сумма кубов пустот"},
    {"no output file", 2, &m::kMissingFile, Text("/run/out put"), kPe, kMissing + "/run/out put",
     kPeLine + "Отсутствует файл /run/out put (no output file)\n", "Отсутствует файл /run/out put"},
    {"no stated sum",
     2,
     &m::kNoNumber,
     {},
     kPe,
     kNoNumber,
     kPeLine + "Неожиданный конец файла, ожидалось целое число (no stated sum)\n",
     "Неожиданный конец файла, ожидалось целое число"},
    {"a token that is no number", 2, &m::kNotANumber, Text("1.5"), kPe, NotANumber("1.5"),
     kPeLine + "Вместо \"1.5\" ожидалось целое число (“1.5” is not an integer)\n",
     "Вместо «1.5» ожидалось целое число"},
    {"a hostile token", 2, &m::kNotANumber, Text(kHostile), kPe, NotANumber(kHostile),
     kPeLine + "Вместо \"a\"&<>??жЁ\u00a0\" ожидалось целое число (“a\"&<>??жЁ\u00a0” is not an "
               "integer)\n",
     "Вместо «a??????жЁ\u00a0» ожидалось целое число"},
    // The message keeps 255 bytes: the token's end and the message's tail are lost.
    {"a token cut at 255 bytes", 2, &m::kNotANumber, Text(kX240 + kX240), kPe,
     NotANumber(kX240 + kX240),
     kPeLine + "Вместо \"" + std::string(247, 'x') + " (“" + std::string(247, 'x') +
         "” is not an integer; the message was cut at 255 bytes)\n",
     "Вместо «" + std::string(59, 'x') + "…» ожидалось целое число"},
    {"a token cut inside the message's tail", 2, &m::kNotANumber, Text(std::string(228, 'y')), kPe,
     NotANumber(std::string(228, 'y')),
     kPeLine + "Вместо \"" + std::string(228, 'y') + "\" ожидалось целое ч (“" +
         std::string(228, 'y') + "” is not an integer; the message was cut at 255 bytes)\n",
     "Вместо «" + std::string(59, 'y') + "…» ожидалось целое число"},
    {"a word over 255 bytes",
     2,
     &m::kTokenTooLong,
     {},
     kPe,
     kTooLong,
     kPeLine + "Слишком длинная строка во входном файле (a word longer than 255 bytes)\n",
     "Слишком длинная строка во входном файле"},
    {"more after the output",
     2,
     &m::kExtraOutput,
     {},
     kPe,
     C("Лишняя информация в выходном файле"),
     kPeLine +
         "Лишняя информация в выходном файле (more than blanks after the end of the output)\n",
     "Лишняя информация в выходном файле"},
    {"the jury beaten",
     5,
     &checker::kBrokenTest,
     {},
     kError,
     C(" Неправильный тест"),
     kErrorLine + " Неправильный тест (wrong test: a valid layout sums below the jury's answer)\n" +
         "Правильная раскладка в выводе даёт сумму меньше ответа жюри: ответ жюри не минимален по "
         "правилам этой проверки, жюри следует проверить тест (the output's valid layout sums "
         "below the jury's answer: the jury's answer is not the minimum under this checker's "
         "rules, and the jury should look at the test)\n",
     "Неправильный тест"},
    {"no answer file", 5, &m::kMissingFile, Text("tests/01.a", "tests/01.a"), kError,
     kMissing + "tests/01.a",
     kErrorLine + "Отсутствует файл tests/01.a (the input or answer file is missing)\n",
     "Отсутствует файл tests/01.a"},
    {"a file that will not open", 5, &m::kOpenFailed, Text("tests/01", "tests/01"), kError,
     C("Ошибка открытия файла ") + "tests/01",
     kErrorLine + "Ошибка открытия файла tests/01 (a file that exists but cannot be opened)\n",
     "Ошибка открытия файла tests/01"},
    {"a read error in the output",
     5,
     &m::kReadError,
     {},
     kError,
     kReadError,
     kErrorLine + "Ошибка чтения файла (a read error)\n",
     "Ошибка чтения файла"},
    {"a read error in a test's file", 5, &m::kReadError, InTestFile("tests/01"), kError,
     kReadError + " (tests/01)",
     kErrorLine + "Ошибка чтения файла (tests/01) (a read error in the test's file)\n",
     "Ошибка чтения файла (tests/01)"},
    {"no jury's sum", 5, &m::kNoNumber, InTestFile("tests/01.a"), kError,
     kNoNumber + " (tests/01.a)",
     kErrorLine +
         "Неожиданный конец файла, ожидалось целое число (tests/01.a) (the test's file ends "
         "before W or the jury's sum)\n",
     "Неожиданный конец файла, ожидалось целое число (tests/01.a)"},
    {"a jury's token that is no number", 5, &m::kNotANumber, Text("zz", "tests/01.a"), kError,
     NotANumber("zz") + " (tests/01.a)",
     kErrorLine + "Вместо \"zz\" ожидалось целое число (tests/01.a) (“zz” is not an integer in the "
                  "test's file)\n",
     "Вместо «zz» ожидалось целое число (tests/01.a)"},
    {"a word of the input over 255 bytes", 5, &m::kTokenTooLong, InTestFile("in"), kError,
     kTooLong + " (in)",
     kErrorLine + "Слишком длинная строка во входном файле (in) (a word or number longer than 255 "
                  "bytes in the "
                  "test's file)\n",
     "Слишком длинная строка во входном файле (in)"},
    {"a width out of range", 5, &m::kTooBig, InTestFile("in"), kError, kInteger + " (in)",
     kErrorLine + "Слишком большое число (ожидалось Integer) (in) (W is outside -32768 to 32767)\n",
     "Слишком большое число (ожидалось Integer) (in)"},
    {"a read past the end", 5, &m::kReadPastEnd, InTestFile("in"), kError,
     C("Чтение после конца файла (in)"),
     kErrorLine + "Чтение после конца файла (in) (a read past the end of the test's file)\n",
     "Чтение после конца файла (in)"},
    // A name cut at 255 bytes loses its closing parenthesis, which the brief line gives back.
    {"a test's file name cut at 255 bytes", 5, &m::kNoNumber, InTestFile(kX240), kError,
     kNoNumber + " (" + kX240,
     kErrorLine + "Неожиданный конец файла, ожидалось целое число (" +
         std::string(255 - kNoNumber.size() - 2, 'x') +
         " (the test's file ends before W or the jury's sum; the message was cut at 255 bytes)\n",
     "Неожиданный конец файла, ожидалось целое число (" + std::string(28, 'x') + "…)"},
    // The comment ends at 255 bytes with the name's parenthesis, or just before it: a
    // part cut away whole is a cut like any other.
    {"a test's file name whose parenthesis ends the comment at 255 bytes", 5, &m::kNoNumber,
     InTestFile(std::string(255 - kNoNumber.size() - 3, 'x')), kError,
     kNoNumber + " (" + std::string(255 - kNoNumber.size() - 3, 'x') + ")",
     kErrorLine + "Неожиданный конец файла, ожидалось целое число (" +
         std::string(255 - kNoNumber.size() - 3, 'x') +
         ") (the test's file ends before W or the jury's sum)\n",
     "Неожиданный конец файла, ожидалось целое число (" + std::string(28, 'x') + "…)"},
    {"a test's file name that ends the comment at 255 bytes, its parenthesis cut", 5, &m::kNoNumber,
     InTestFile(std::string(255 - kNoNumber.size() - 2, 'x')), kError,
     kNoNumber + " (" + std::string(255 - kNoNumber.size() - 2, 'x'),
     kErrorLine + "Неожиданный конец файла, ожидалось целое число (" +
         std::string(255 - kNoNumber.size() - 2, 'x') +
         " (the test's file ends before W or the jury's sum; the message was cut at 255 bytes)\n",
     "Неожиданный конец файла, ожидалось целое число (" + std::string(28, 'x') + "…)"},
    {"no result file", 5, &m::kNoResultFile, Text("result.txt"), kError, kNoResult + "result.txt",
     kErrorLine +
         "Невозможно создать файл с результатом проверки result.txt (the result file cannot be "
         "written, or is one of the files read)\n",
     "Невозможно создать файл с результатом проверки result.txt"},
    {"an invalid code",
     5,
     &m::kBadCode,
     {},
     kError,
     C("Неверный код результата проверки"),
     kErrorLine + "Неверный код результата проверки (an invalid verdict code)\n",
     "Неверный код результата проверки"},
    // The message's own words alone are longer than the brief line.
    {"the usage", 5, &m::kUsage, Text("checker <input file> <output file>"), kError,
     kUsage + "\r\nchecker <input file> <output file>",
     kErrorLine + "Тестирующая программа должна вызываться со следующими параметрами: (wrong "
                  "arguments; the usage follows)\nchecker <input file> <output file>\n",
     "Тестирующая программа должна вызываться со следующими…"},
    {"controls in a file's name", 5, &m::kMissingFile, Text("a\nb\tc\x1b", "a\nb\tc\x1b"), kError,
     kMissing + "a\nb\tc\x1b",
     kErrorLine + "Отсутствует файл a?b?c? (the input or answer file is missing)\n",
     "Отсутствует файл a?b?c?"},
    {"a comment that is none of the checker's", 5, &m::kOwnWords, Text("<b>"), kError, "<b>",
     kErrorLine + "<b>\n", "?b?"},
    // A kind that names a file gets no test file's name after it, whichever slot names it.
    {"a kind that names its file in its second slot", 5, &kTokenInFile, Text("in", "in"), kError,
     C("Токен \"in\" в файле in"), kErrorLine + "Токен \"in\" в файле in\n",
     "Токен «in» в файле in"},
    // A file saved with a UTF-8 byte order mark: the contestant's slip, or the jury's.
    {"a byte order mark at the output's start", 2, &m::kNotANumber,
     Placed(Text("\xEF\xBB\xBF"
                 "0"),
            0, -1),
     kPe,
     NotANumber("\xEF\xBB\xBF"
                "0"),
     kPeLine + "Вместо \"я╗┐0\" ожидалось целое число (“я╗┐0” is not an integer: the output begins "
               "with a "
               "UTF-8 byte order mark (EF BB BF))\n",
     "Вместо «я╗┐0» ожидалось целое число"},
    {"a byte order mark at the input's start", 5, &m::kNotANumber,
     Placed(Text("\xEF\xBB\xBF"
                 "12",
                 "in"),
            -1, 0),
     kError,
     NotANumber("\xEF\xBB\xBF"
                "12") +
         " (in)",
     kErrorLine +
         "Вместо \"я╗┐12\" ожидалось целое число (in) (“я╗┐12” is not an integer in the test's "
         "file: the file begins with a UTF-8 byte order mark (EF BB BF), which the jury should "
         "remove)\n",
     "Вместо «я╗┐12» ожидалось целое число (in)"},
    // The same bytes further on, even by one byte, are a token like any other:
    // no file begins with them.
    {"a byte order mark past the output's start", 2, &m::kNotANumber,
     Placed(Text("\xEF\xBB\xBF"
                 "0"),
            1, -1),
     kPe,
     NotANumber("\xEF\xBB\xBF"
                "0"),
     kPeLine + "Вместо \"я╗┐0\" ожидалось целое число (“я╗┐0” is not an integer)\n",
     "Вместо «я╗┐0» ожидалось целое число"},
    {"a byte order mark past the input's start", 5, &m::kNotANumber,
     Placed(Text("\xEF\xBB\xBF"
                 "12",
                 "in"),
            -1, 1),
     kError,
     NotANumber("\xEF\xBB\xBF"
                "12") +
         " (in)",
     kErrorLine + "Вместо \"я╗┐12\" ожидалось целое число (in) (“я╗┐12” is not an integer in the "
                  "test's file)\n",
     "Вместо «я╗┐12» ожидалось целое число (in)"},
    // The brief line cuts a letter of two bytes only whole.
    {"a token of letters cut in the brief line", 2, &m::kNotANumber, Text(Repeat(C("ж"), 100)), kPe,
     NotANumber(Repeat(C("ж"), 100)),
     kPeLine + "Вместо \"" + Repeat("ж", 100) + "\" ожидалось целое число (“" + Repeat("ж", 100) +
         "” is not an integer)\n",
     "Вместо «" + Repeat("ж", 29) + "…» ожидалось целое число"},
    // Two parts too long for the brief line: the longer is cut first, to
    // nothing where that is not enough, and then the other.
    {"a jury's token and file name both cut in the brief line", 5, &m::kNotANumber,
     Text(std::string(60, 'x'), std::string(100, 'y')), kError,
     NotANumber(std::string(60, 'x')) + " (" + std::string(100, 'y') + ")",
     kErrorLine + "Вместо \"" + std::string(60, 'x') + "\" ожидалось целое число (" +
         std::string(100, 'y') + ") (“" + std::string(60, 'x') +
         "” is not an integer in the test's file)\n",
     "Вместо «" + std::string(53, 'x') + "…» ожидалось целое число (…)"},
    {"a jury's long token before a shorter file name", 5, &m::kNotANumber,
     Text(std::string(100, 'x'), std::string(60, 'y')), kError,
     NotANumber(std::string(100, 'x')) + " (" + std::string(60, 'y') + ")",
     kErrorLine + "Вместо \"" + std::string(100, 'x') + "\" ожидалось целое число (" +
         std::string(60, 'y') + ") (“" + std::string(100, 'x') +
         "” is not an integer in the test's file)\n",
     "Вместо «…» ожидалось целое число (" + std::string(53, 'y') + "…)"},
    // Words with no space are cut inside them, and only between letters.
    {"a check's own words with no space, cut in the brief line",
     5,
     &kUnspaced,
     {},
     kError,
     kUnspacedWords,
     kErrorLine + Words("б", 65) + "\n",
     Words("б", 58) + "…"},
    {"a part as long as the ellipsis, before words too long", 5, &kShortTokenFirst, Text("abc"),
     kError, "\"abc\"" + kSpacedWords, kErrorLine + "\"abc\"" + kSpacedWords + "\n",
     "«abc»" + Words(" word", 22) + "…"},
    {"a first part too long, before the words", 5, &kTextFirst, Text(std::string(200, 'x')), kError,
     std::string(200, 'x') + " tail", kErrorLine + std::string(200, 'x') + " tail\n",
     std::string(112, 'x') + "… tail"},
    // A part no longer than the ellipsis is left whole.
    {"a jury's token of one byte and a long file name", 5, &m::kNotANumber,
     Text("1", std::string(150, 'y')), kError, NotANumber("1") + " (" + std::string(150, 'y') + ")",
     kErrorLine + "Вместо \"1\" ожидалось целое число (" + std::string(150, 'y') +
         ") (“1” is not an integer in the test's file)\n",
     "Вместо «1» ожидалось целое число (" + std::string(55, 'y') + "…)"},
};

// The verdict as Quit decides it from the row's message.
checker::Verdict VerdictOf(const Row& row) {
  return checker::Decide(static_cast<checker::ResultCode>(row.code), *row.kind, row.facts, {});
}

// The parameterised tests are registered as Messages/Feedback, so the plain TESTs named Feedback
// below form a separate suite and do not clash with this fixture.
class Feedback : public testing::TestWithParam<Row> {};

TEST_P(Feedback, TheCommentIsRenderedFromTheMessagesKindAndParts) {
  const checker::Verdict verdict = VerdictOf(GetParam());
  EXPECT_EQ(verdict.description.View(), GetParam().description);
  EXPECT_EQ(verdict.comment.View(), First255(GetParam().comment));
}

TEST_P(Feedback, EachRussianLineIsFollowedByItsEnglishMeaning) {
  std::string lines;
  // JuryLines returns lines without their LF. Adding one to each and comparing the whole text also
  // catches a missing, extra or reordered line.
  for (const std::string& line : checker::feedback::JuryLines(VerdictOf(GetParam())))
    lines += line + "\n";
  EXPECT_EQ(lines, GetParam().lines);
}

// ejudge makes the comment of OK, WA and PE from the start of the checker's
// log: the brief line begins it, and ejudge's handling leaves it as it is.
TEST_P(Feedback, TheBriefLineKeepsTheMessagesWordsThroughEjudgesHandling) {
  const std::string brief = checker::feedback::BriefLine(VerdictOf(GetParam()));
  EXPECT_EQ(brief, GetParam().brief);
  EXPECT_LE(brief.size(), checker::feedback::kBriefBytes);
  EXPECT_EQ(EjudgeComment(0, brief + "\n"), brief);
  const std::string more(200, 'm');
  EXPECT_EQ(EjudgeComment(0, brief + "\n" + more + "\n")->substr(0, brief.size()), brief);
}

// Several rows share code 5 and the same description, so this holds JuryBeaten to telling them
// apart by more than the verdict code.
TEST(Feedback, OnlyTheFailureOfABeatenJuryIsTheJuryBeaten) {
  for (const Row& row : kRows)
    EXPECT_EQ(checker::feedback::JuryBeaten(VerdictOf(row)),
              std::string(row.name) == "the jury beaten")
        << row.name;
}

// CMS's characters: what a judge refuses is "?", in the variable parts as anywhere.
TEST(Feedback, ARefusedCharacterIsShownAsAQuestionMark) {
  const Row& hostile = kRows[11];
  ASSERT_EQ(std::string(hostile.name), "a hostile token");
  const auto lines = checker::feedback::JuryLines(
      VerdictOf(hostile), [](char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0xBF); });
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1],
            "Вместо \"a\"&<>??жЁ?\" ожидалось целое число (“a\"&<>??жЁ?” is not an integer)");
}

// A part the files brought is shown whole up to its most bytes, and past
// them cut there and marked, in the Russian and in the English alike.
TEST(Feedback, APartLongerThanItsMostIsCutThereAndMarked) {
  const struct {
    const char* token;
    std::size_t most;
    const char* shown;
  } rows[] = {
      {"abcd", 5, "abcd"}, {"abcde", 5, "abcde"}, {"abcdef", 5, "abcde…"},
      {"abcdef", 1, "a…"}, {"a", 0, "…"},         {"abcdef", SIZE_MAX, "abcdef"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.token) + " in " + std::to_string(row.most));
    const auto lines = checker::feedback::JuryLines(
        checker::Decide(checker::PresentationError, checker::messages::kNotANumber, Text(row.token),
                        {}),
        checker::feedback::IsControl, row.most);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], std::string("Вместо \"") + row.shown + "\" ожидалось целое число (“" +
                            row.shown + "” is not an integer)");
  }
}

// A brief line too long cuts the longest part the files brought, the first
// of two as long, as far as it must; then the next, just enough to fit.
TEST(Feedback, ABriefLineCutsTheFirstLongestPartFirstAndNoMoreThanItMust) {
  // Both of the kind's parts are the token.
  const std::string line = checker::feedback::BriefLine(
      checker::Decide(checker::Fail, kTokenInFile, Text(std::string(100, 'a')), {}));
  const std::string words = "Токен «…» в файле ";
  EXPECT_EQ(line,
            words + std::string(checker::feedback::kBriefBytes - words.size() - 3, 'a') + "…");
}

// --- The table of messages (docs/messages.md) -----------------------------

struct TableRow {
  std::string verdict, comment, meaning, inTestFile;
};

// The table's rows by kind, each cell as it is written.
std::map<std::string, TableRow> TableOfMessages() {
  std::string text;
  EXPECT_TRUE(ReadFile(CHECKER_SOURCE_DIR "/docs/messages.md", text));
  std::map<std::string, TableRow> rows;
  bool inTable = false;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = text.substr(at, end - at);
    if (line.rfind("| Kind |", 0) == 0) inTable = true;
    if (!inTable || line.rfind("| `", 0) != 0) continue;
    // The cells between the bars, each without the spaces around it.
    std::vector<std::string> cells;
    for (std::size_t from = 1, bar; (bar = line.find('|', from)) != std::string::npos;
         from = bar + 1) {
      std::string cell = line.substr(from, bar - from);
      cell.erase(0, cell.find_first_not_of(' '));
      cell.erase(cell.find_last_not_of(' ') + 1);
      cells.push_back(cell);
    }
    EXPECT_EQ(cells.size(), 5u) << line;
    cells.resize(5);
    const std::string kind = support::Replace(cells[0], "`", "");
    EXPECT_FALSE(rows.contains(kind)) << kind << " has two rows";
    rows[kind] = {cells[1], cells[2], cells[3], cells[4]};
  }
  return rows;
}

// A part of a message as the table writes it: as it stands in the comment,
// or named in a meaning.
std::string Placeholder(const MessageKind::Slot& slot, bool inComment) {
  using checker::Part;
  switch (slot.part) {
    case Part::None:
      return "";
    case Part::Text:
      return "*text*";
    case Part::FileName:
      return "*name*";
    case Part::Quoted:
      return inComment ? "\"*token*\"" : "*token*";
    case Part::OwnLine:
      return inComment ? " ⏎ *synopsis*" : "*synopsis*";
    case Part::Figure:
      break;
  }
  const std::pair<checker::Figure, const char*> values[] = {{&Facts::stated, "*S*"},
                                                            {&Facts::jury, "*J*"},
                                                            {&Facts::measured, "*M*"},
                                                            {&Facts::length, "*L*"},
                                                            {&Facts::limit, "*W*"}};
  for (const auto& [figure, shown] : values)
    if (slot.figure == figure) return shown;
  ADD_FAILURE() << "a value the table has no name for";
  return "*?*";
}

// A kind's comment as the table writes it: its words in code spans, the
// spaces between them and the parts outside, the parts in italics.
std::string CommentCell(const MessageKind& kind) {
  struct Piece {
    std::string_view words;
    const MessageKind::Slot* slot;
  };
  std::vector<Piece> pieces;
  for (const Piece& piece :
       {Piece{kind.before, nullptr}, Piece{{}, &kind.first}, Piece{kind.between, nullptr},
        Piece{{}, &kind.second}, Piece{kind.after, nullptr}})
    if (piece.slot ? piece.slot->part != checker::Part::None : !piece.words.empty())
      pieces.push_back(piece);
  std::string cell;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].slot) {
      cell += Placeholder(*pieces[i].slot, true);
      continue;
    }
    std::string words = Utf8OfCp866(pieces[i].words), before, after;
    while (i > 0 && words.starts_with(' ')) before += ' ', words.erase(0, 1);
    while (i + 1 < pieces.size() && words.ends_with(' ')) after += ' ', words.pop_back();
    cell += before + "`" + words + "`" + after;
  }
  return cell;
}

// A meaning as the table writes it: its parts named.
std::string MeaningCell(std::string_view english, const MessageKind& kind) {
  std::string cell(english);
  cell = support::Replace(cell, "%1", Placeholder(kind.first, false));
  return support::Replace(cell, "%2", Placeholder(kind.second, false));
}

// Every kind has its row in the table, with its Russian words and its English
// meanings, and every row of the table is some kind's.
TEST(TableOfMessages, HoldsEveryKindsRowAndNoOther) {
  std::map<std::string, TableRow> table = TableOfMessages();
  ASSERT_FALSE(table.empty()) << "no rows found in docs/messages.md";
  for (const checker::feedback::KindRow& row : checker::feedback::EveryRow()) {
    const auto found = table.find(std::string(row.name));
    if (found == table.end()) {
      ADD_FAILURE() << "docs/messages.md has no row for " << row.name;
      continue;
    }
    EXPECT_EQ(found->second.comment, CommentCell(*row.kind)) << row.name;
    EXPECT_EQ(found->second.meaning, MeaningCell(row.english, *row.kind)) << row.name;
    EXPECT_EQ(found->second.inTestFile, MeaningCell(row.inTestFile, *row.kind)) << row.name;
    table.erase(found);
  }
  for (const auto& [kind, row] : table) ADD_FAILURE() << "a row for " << kind << ", no kind's";
}

// Each row is its own kind's: the name the table lists it by, and the object
// whose words the comment is made of.
TEST(TableOfMessages, EachRowIsItsOwnKinds) {
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < checker::kFrameworkKinds; ++i) {
    const auto kind = static_cast<checker::FrameworkKind>(i);
    const checker::feedback::KindRow row = checker::feedback::RowOf(kind);
    EXPECT_EQ(row.kind, &checker::KindOf(kind)) << row.name;
    EXPECT_TRUE(row.kind->id == checker::KindId(kind)) << row.name;
    EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
  }
  for (std::size_t i = 0; i < checker::kCheckKinds; ++i) {
    const auto kind = static_cast<checker::CheckKind>(i);
    const checker::feedback::KindRow row = checker::feedback::RowOf(kind);
    EXPECT_EQ(row.kind, &checker::KindOf(kind)) << row.name;
    EXPECT_TRUE(row.kind->id == checker::KindId(kind)) << row.name;
    EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
  }
}

// The table and the jury's lines say the same: each row's comment, with
// sample parts, is the line the jury reads, followed by the row's meaning,
// for the contestant's output and for a test's file.
TEST(TableOfMessages, EachMeaningIsTheOneTheJuryReads) {
  const std::pair<std::string, std::string> parts[] = {
      {"`", ""},           {" ⏎ *synopsis*", ""}, {"*S*", "12"},  {"*J*", "7"},
      {"*name*", "f.txt"}, {"*token*", "1.5"},    {"*text*", "t"}};
  auto filled = [&](std::string cell) {
    for (const auto& [from, to] : parts) cell = support::Replace(cell, from, to);
    return cell;
  };
  const std::map<std::string, TableRow> table = TableOfMessages();
  for (const checker::feedback::KindRow& row : checker::feedback::EveryRow()) {
    const auto found = table.find(std::string(row.name));
    if (found == table.end() || found->second.meaning.empty()) continue;
    const TableRow& cells = found->second;
    for (const bool inTestFile : {false, true}) {
      Facts facts = Text("1.5");
      if (cells.comment.find("*name*") != std::string::npos)
        facts.text = checker::ShortString("f.txt");
      facts.stated = 12;
      facts.jury = 7;
      std::string comment = filled(cells.comment);
      if (inTestFile) {
        facts.testFile = checker::ShortString("f.txt");
        // The file's name ends the message: on its last line, the first unless the usage follows.
        if (cells.comment.find("*name*") == std::string::npos &&
            cells.comment.find("⏎") == std::string::npos)
          comment += " (f.txt)";
      }
      const std::string meaning =
          filled(inTestFile && !cells.inTestFile.empty() ? cells.inTestFile : cells.meaning);
      const auto lines =
          checker::feedback::JuryLines(checker::Decide(checker::Fail, *row.kind, facts, {}));
      ASSERT_GE(lines.size(), 2u) << row.name;
      EXPECT_EQ(lines[1], comment + " (" + meaning + ")") << row.name;
    }
  }
}

// A sum past 64 bits stops at the count's ceiling, which the line says: no
// test of a size a machine holds reaches it, so the verdict is made here.
TEST(PlaceLines, SaySoWhenTheSumSaturated) {
  Facts facts;
  facts.stated = 7;
  facts.measured = INT64_MAX;
  EXPECT_EQ(checker::feedback::PlaceLines(
                checker::Decide(checker::WrongAnswer, checker::kWrongSum, facts, {}), checker::run),
            std::vector<std::string>{"the output states 7, and its layout sums to at least "
                                     "9223372036854775807 (the count stops there)"});
  facts.measured = 8;
  EXPECT_EQ(checker::feedback::PlaceLines(
                checker::Decide(checker::WrongAnswer, checker::kWrongSum, facts, {}), checker::run),
            std::vector<std::string>{"the output states 7, and its layout sums to 8"});
}

// The place finder reads the run's files again: a place in a file that is
// closed stops a checked build (asan, fuzz) at the call itself.
TEST(PlaceLines, WantTheFilesOfThePlacesOpen) {
  if (!checker::kContractsChecked)
    GTEST_SKIP() << "contracts are checked only in the asan and fuzz builds";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Facts facts;
  facts.output = 0;
  const checker::Verdict verdict =
      checker::Decide(checker::WrongAnswer, checker::kReportChanged, facts, {});
  ASSERT_FALSE(checker::run.outputFile.IsOpen());
  EXPECT_DEATH((void)checker::feedback::PlaceLines(verdict, checker::run), "contract broken");
  EXPECT_DEATH((void)checker::feedback::QuoteLines(verdict, checker::run), "contract broken");
}

// GoogleTest wants unique names of letters, digits and underscores, while the rows' names have
// spaces and apostrophes, hence CaseName.
INSTANTIATE_TEST_SUITE_P(Messages, Feedback, testing::ValuesIn(kRows),
                         [](const auto& info) { return CaseName(info.param.name); });

}  // namespace
