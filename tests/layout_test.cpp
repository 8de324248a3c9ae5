// The layout check end to end: the gap scan's sums and widths, the driver's
// verdicts in their order, and the faults mended in both.
#include <gtest/gtest.h>

#include <string>

#include "framework/in_stream.h"
#include "tests/messages.h"
#include "tests/verdicts.h"

namespace {

using namespace harness;  // the messages and helpers of tests/messages.h

// The gap scan: which blanks are cubed, and what makes a line too long.
const Case kGapCases[] = {
    {"two spaces make 8", "80\na b\n", "8\na  b\n", "8", 0, ""},
    {"space tab space is a gap of 2", "80\na b\n", "8\na \t b\n", "8", 0, ""},
    {"a tab adds no gap", "80\na b\n", "0\na\tb\n", "0", 0, ""},
    {"runs do not cross line breaks", "80\na b\n", "9\na \r\n  b\n", "9", 0, ""},
    {"leading and trailing spaces are cubed", "80\na b\n", "2\n a\nb \n", "2", 0, ""},
    {"a space after the stated value adds 1", "80\na\n", "1 a\n", "1", 0, ""},
    {"CR-only line ends", "3\nab cd ef\n", "0\rab\rcd\ref\r", "0", 0, ""},
    {"blanks before the stated value count nothing", "1\na\n", "\r\n\r\n   0\na\n", "0", 0, ""},
    {"a line as long as the width passes", "4\nab c\n", "1\nab c\n", "1", 0, ""},
    {"a line one longer than the width fails", "3\nab c\n", "1\nab c\n", "1", 1, kLongLine},
    {"tabs count towards the width", "4\nab c\n", "0\nab\t\tc\n", "0", 1, kLongLine},
    {"spaces after the stated value count towards the width", "1\na\n", "1 a\n", "1", 1, kLongLine},
    {"words are compared before the next line break checks the width", "1\nab\n", "0\nabc\n", "0",
     1, kChanged},
    {"CR LF checks the line once", "2\nab cd\n", "0\r\nab\r\ncd\r\n", "0", 0, ""},
    {"a negative width fails at the first line break", "-1\na\n", "0\na\n", "0", 1, kLongLine},
    {"a run of 1290 spaces is the largest 32-bit cube", "32767\na b\n",
     "2146689000\na" + Repeat(" ", 1290) + "b", "2146689000", 0, ""},
};

// Mended: only the contestant's own line breaks measure its lines, the last
// line is measured too, and no count wraps around.
const Case kMendedCases[] = {
    {"the input's line breaks do not reset the output's line", "5\na\nb\nc\nd\ne\nf\n",
     "5\na b c d e f\n", "5", 1, kLongLine},
    {"an over-long last line without a line break fails", "4\na b c", "2\na b c", "2", 1,
     kLongLine},
    {"a last line as long as the width passes", "5\na b c\n", "2\na b c", "2", 0, ""},
    {"a tab on an unfinished last line counts towards the width", "3\nab cd\n", "0\nab\tcd", "0", 1,
     kLongLine},
    {"a negative width fails even without a line break", "-1\na\n", "1 a", "1", 1, kLongLine},
    {"a 1291-space cube does not wrap to its 32-bit remainder", "32767\na b\n",
     "-2143282125\na" + Repeat(" ", 1291) + "b", "-2143282125", 1, kBadSum},
    {"a sum past 32 bits does not wrap to its remainder", "32767\na b c\n",
     "-1589296\na" + Repeat(" ", 1290) + "b\n" + Repeat(" ", 1290) + "c", "-1589296", 1, kBadSum},
    {"a line of 32768 does not wrap below the width", "32767\na b\n",
     "32767\na" + Repeat(" ", 32767) + "\nb", "32767", 1, kLongLine},
    {"a line of 65537 tabs does not wrap below the width", "32767\na b\n",
     "0\na" + Repeat("\t", 65535) + "b\n", "0", 1, kLongLine},
};

// The driver's verdicts, in the order in which they can arise.
const Case kDriverCases[] = {
    {"a valid layout", "10\nthe quick brown fox\n", "2\nthe quick\nbrown fox\n", "2", 0, ""},
    {"stated above the jury's: the report is never read", "10\n" + Repeat("w", 256) + "\n",
     "30\nwords\n", "27", 1, "30" + C(" вместо ") + "27"},
    {"negative values in the comment", "1\na\n", "-5\na\n", "-7", 1, "-5" + C(" вместо ") + "-7"},
    {"stated below the jury's with a valid layout: the test is wrong", "80\na b\n", "16\na  b  \n",
     "27", 5, C(" Неправильный тест")},
    {"stated below the jury's, layout summing to the jury's", "80\na b\n", "20\na   b\n", "27", 1,
     kBadSum},
    {"a wrong sum", "80\na b\n", "2\na  b\n", "2", 1, kBadSum},
    {"words differ", "80\na b\n", "1\na c\n", "1", 1, kChanged},
    {"words differ in length", "80\na b\n", "1\na bb\n", "1", 1, kChanged},
    {"words differ in case", "80\nWord\n", "0\nword\n", "0", 1, kChanged},
    {"words are compared as raw bytes", B("80\n\x8F\xE0\xA8\xA2\xA5\xE2 a\0b\n"),
     B("1\n\x8F\xE0\xA8\xA2\xA5\xE2 a\0b\n"), "1", 0, ""},
    {"a NUL byte is part of a word", "80\nab\n", B("0\na\0b\n"), "0", 1, kChanged},
    {"missing last words before a line break", "80\na b c\n", "1\na b\n", "1", 1, kChanged},
    {"missing last words right after a word", "80\na b c\n", "1\na b", "1", 1, kShorter},
    {"only the stated value", "80\na\n", "0", "0", 1, kShorter},
    {"extra words", "80\na b\n", "2\na b c\n", "2", 1, kLonger},
    {"an empty report and only blanks", "10\n", "1 \r\n", "1", 0, ""},
    {"an empty report and a word", "10\n", "0 x\n", "0", 1, kLonger},
    {"an empty report: a line break fails the width before the extra word", "-1\n", "0\nx", "0", 1,
     kLongLine},
    {"the report's end is checked before the sum", "80\na b\n", "5\na b c\n", "5", 1, kLonger},
    {"the sum is checked before the jury's value", "80\na b\n", "0\na b\n", "1", 1, kBadSum},
    {"a byte 26 ends the output", "80\na b\n", "1\na b\x1a junk", "1", 0, ""},
    {"a byte 26 cuts the output short", "80\na b\n", "0\na\x1a b\n", "0", 1, kShorter},
    {"a byte 26 ends the input", "80\na\x1a b\n", "0\na\n", "0", 0, ""},
    {"words of 255 bytes", "80\n" + Repeat("w", 255) + "\n", "0\n" + Repeat("w", 255) + "\n", "0",
     1, kLongLine},
    {"words of 255 bytes within the width", "255\n" + Repeat("w", 255) + "\n",
     "0\n" + Repeat("w", 255) + "\n", "0", 0, ""},
    {"an input word of 256 bytes is the checker's failure", "300\n" + Repeat("w", 256) + "\n",
     "0\n" + Repeat("w", 256) + "\n", "0", 5, kTooLong + " ({in})"},
    {"an output word of 256 bytes", "300\n" + Repeat("w", 255) + "\n",
     "0\n" + Repeat("w", 256) + "\n", "0", 2, kTooLong},
    {"no width", "", "0\n", "0", 5, kNoNumber + " ({in})"},
    {"a malformed width", "w\na\n", "0\na\n", "0", 5, NotANumber("w") + " ({in})"},
    {"a width above 16 bits", "32768\na\n", "0\na\n", "0", 5,
     C("Слишком большое число (ожидалось Integer)") + " ({in})"},
    {"the largest width", "32767\na\n", "0\na\n", "0", 0, ""},
    {"the smallest width", "-32768\n", "0", "0", 1, kLongLine},
    {"a hexadecimal width", "$A\nabcdefghij\n", "0\nabcdefghij\n", "0", 0, ""},
    {"no stated value", "80\na\n", "", "0", 2, kNoNumber},
    {"only blanks for a stated value", "80\na\n", " \t\r\n", "0", 2, kNoNumber},
    {"a malformed stated value", "80\na\n", "12abc\na\n", "0", 2, NotANumber("12abc")},
    {"a stated value past 32 bits", "80\na\n", "2147483648\na\n", "0", 2, NotANumber("2147483648")},
    {"a stated value of 256 bytes", "80\na\n", Repeat("1", 256), "0", 2, kTooLong},
    {"a stated value of 255 bytes cuts the comment", "80\na\n", Repeat("9", 255), "0", 2,
     harness::First255(NotANumber(Repeat("9", 255)))},
    {"no jury's value", "80\na\n", "0\na\n", "", 5, kNoNumber + " ({ans})"},
    {"the answer is read before the output", "80\na\n", "x\na\n", "y", 5,
     NotANumber("y") + " ({ans})"},
    {"the answer is read before the input", "w\na\n", "0\na\n", "y", 5,
     NotANumber("y") + " ({ans})"},
    // A broken input fails the test whatever the output states.
    {"the width is read before the stated value", "w\na\n", "x\na\n", "0", 5,
     NotANumber("w") + " ({in})"},
    {"a width above 16 bits fails before a stated value above the jury's", "40000\nab cd\n",
     "5\nab cd\n", "2", 5, kInteger + " ({in})"},
    {"no width fails before a stated value above the jury's", "", "5\nab cd\n", "2", 5,
     kNoNumber + " ({in})"},
    {"anything after the jury's value is never read", "80\na\n", "0\na\n", "0 trailing junk", 0,
     ""},
    {"a hexadecimal jury's value", "80\na\n", "2147483647\na\n", "$FFFFFFFF", 1,
     "2147483647" + C(" вместо ") + "-1"},
};

// The fixture holds no state; it only gives the table a suite of its own. TEST_P and
// INSTANTIATE_TEST_SUITE_P are tied together by the class name, so every test body written for a
// fixture runs on each row of each table instantiated for it. One class per table keeps the three
// groups apart and lets a filter run one alone.
class GapScan : public testing::TestWithParam<Case> {};
// Runs once for each row: input, output, answer, then the exit status and the comment expected. In
// "runs do not cross line breaks" the output states 9: one space before the CR LF gives 1 and two
// after it give 2 cubed, 8. Joined across the break they would be a gap of 3 and give 27. The
// largest row stays just inside 32 bits: 1290 cubed is 2146689000, below 2147483647.
TEST_P(GapScan, Judges) { harness::ExpectJudged(GetParam()); }
// gtest takes only letters, digits and underscores in a parameterized test's name, while the rows'
// names are phrases with spaces and punctuation, so each goes through CaseName. Two rows of one
// table must not come out with the same name, since gtest refuses duplicates within a suite.
INSTANTIATE_TEST_SUITE_P(Layout, GapScan, testing::ValuesIn(kGapCases),
                         [](const auto& info) { return harness::CaseName(info.param.name); });

// These rows sit where a narrower counter would give a different verdict. 1291 cubed is
// 2151685171, which less 2^32 is -2143282125, the very sum that row states. A line of 65537
// characters would count as 1 in 16 bits, and one of 32768 as -32768, both within a width of
// 32767.
class Mended : public testing::TestWithParam<Case> {};
// In the two rows on wrapped sums the stated value and the jury's both equal the wrapped
// remainder. A sum that wrapped would therefore agree with both and pass, so the expected kBadSum
// is what shows that the full sum was kept.
TEST_P(Mended, Judges) { harness::ExpectJudged(GetParam()); }
// The prefix Layout may be shared by the three suites, because gtest needs it to differ only
// between instantiations of the same fixture.
INSTANTIATE_TEST_SUITE_P(Layout, Mended, testing::ValuesIn(kMendedCases),
                         [](const auto& info) { return harness::CaseName(info.param.name); });

// Many rows here carry two faults at once, and the one reported pins the order of the checks. The
// output "5\na b c\n" against the words "a b" has a word too many and also a wrong sum, since its
// two gaps make 2; kLonger is expected, so the end of the report is checked first. A change to the
// order of the checks shows up in such rows.
class Driver : public testing::TestWithParam<Case> {};
// A stated value below the jury's gives two outcomes. With 16 stated, "a  b  " sums to 8 + 8 = 16,
// so the layout is valid and beats the jury's 27: the test itself is at fault, status 5. With 20
// stated, "a   b" sums to 27, so the output is wrong, status 1, although its layout matches the
// jury's.
TEST_P(Driver, Judges) { harness::ExpectJudged(GetParam()); }
// Tests named after their rows keep their names when a row is inserted; gtest's default is the
// row's index, which would shift for all rows after it.
INSTANTIATE_TEST_SUITE_P(Layout, Driver, testing::ValuesIn(kDriverCases),
                         [](const auto& info) { return harness::CaseName(info.param.name); });

// The blanks after the width belong to the input's part too: a read error
// among them fails the test before the stated value is judged. The blanks
// after the width fill the first buffer and run on into the second read.
TEST(DriverOrder, TheBlanksAfterTheWidthAreReadBeforeTheStatedValue) {
  // Stands before any setup because the first judgement below depends on a read that is made to
  // fail.
  NEEDS_FAULTS();
  harness::Workspace ws;
  // The width's two digits and kBufferSize line breaks are two bytes more than one buffer holds.
  // The last two breaks and the words are thus left for the second read, whatever size the buffer
  // has.
  std::string in =
      ws.Write("input.txt", "10" + Repeat("\n", checker::InStream::kBufferSize) + "ab cd\n");
  // The stated 5 is above the jury's 2, so this output is a wrong answer by itself. That gives the
  // failing read a rival verdict: were the stated value judged before the blanks were finished,
  // status 1 would come out instead of 5.
  std::string out = ws.Write("output.txt", "5\nab cd\n"), ans = ws.Write("answer.txt", "2");
  // The first read goes through, so the width is known, and the failure falls among the blanks
  // after it. The comment must name the input file.
  harness::ExpectJudgedFiles(in, out, ans, 5, kReadError + " (" + in + ")", ws.Path("r"),
                             harness::FailingCall(in, "read", 1));
  // The same files without the fault: the stated value now decides. This shows that the status 5
  // above came from the failed read and not from the files' contents.
  harness::ExpectJudgedFiles(in, out, ans, 1, Above("5", "2"), ws.Path("r"));
}

// The bundled example is a valid test.
TEST(Example, IsJudgedOk) {
  // CHECKER_SOURCE_DIR must be a string literal, as it is joined to the next one at compile time.
  // The closing slash is needed because the file names are appended directly.
  const std::string dir = CHECKER_SOURCE_DIR "/examples/";
  harness::Workspace ws;
  // The three files are read in place from the source tree, while the result goes to the
  // workspace, so the run leaves no result file among the examples.
  harness::ExpectJudgedFiles(dir + "input.txt", dir + "output.txt", dir + "answer.txt", 0, "",
                             ws.Path("result.txt"));
}

}  // namespace
