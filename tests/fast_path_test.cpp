// The buffered fast paths against their plain forms: the byte masks on every
// byte value, and whole verdicts of the checker, and of a build of it for each
// implementation, against the reference checker that reads byte by byte, on
// random tests that cross buffer boundaries.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

#include "text/byte_scan.h"
#include "tests/verdicts.h"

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

// Random tests built around valid layouts, then bent in the ways that matter to
// the scans: odd bytes, long words and runs, line breaks, ends and buffer edges.
struct Generator {
  std::mt19937_64 random;
  bool longRun = false;
  unsigned Below(unsigned n) { return static_cast<unsigned>(random() % n); }

  std::string Word() {
    static const char kOdd[] = {'\0', '\x01', '\x1a', '\x1b', '\x7f', '\xff', '\x0b', '\x0c'};
    std::string w(1 + (Below(300) ? Below(14) : 250 + Below(10)), 'a');
    for (char& c : w) c = Below(30) ? static_cast<char>('a' + Below(4)) : kOdd[Below(8)];
    return w;
  }

  std::string Blanks(bool output) {
    static const char* kPieces[] = {" ", " ", " ", "  ", "\t", "\n", "\r\n", "\r", "   "};
    std::string b;
    do b += kPieces[Below(9)];
    while (Below(3) == 0);
    if (output && !longRun && Below(300) == 0) {  // one long run, its cube still in 32 bits
      b += std::string(100 + Below(1100), ' ');
      longRun = true;
    }
    return b;
  }

  harness::Case Make() {
    const int words = static_cast<int>(Below(12) ? Below(40) : 2000 + Below(12000));
    longRun = false;
    const int width = Below(2) ? 32767 : static_cast<int>(Below(100)) - 5;
    std::string input = std::to_string(width) + Blanks(false);
    std::string report;
    long long sum = 0;
    for (int i = 0; i < words; ++i) {
      std::string w = Word(), gap = Blanks(true);
      input += w + Blanks(false);
      report += gap + w;
      for (std::size_t at = 0; at < gap.size();) {  // this test's own gap sum
        std::size_t spaces = 0;
        for (; at < gap.size() && (gap[at] == ' ' || gap[at] == '\t'); ++at) spaces += gap[at] == ' ';
        sum += static_cast<long long>(spaces * spaces * spaces);
        while (at < gap.size() && (gap[at] == '\n' || gap[at] == '\r')) ++at;
      }
    }
    std::string tail = Below(2) ? Blanks(true) : "";
    std::string output = std::to_string(sum) + report + tail;
    // Bend it: one byte changed, dropped or added, a word made too long, or the end cut.
    switch (Below(8)) {
      case 0: if (!output.empty()) output[Below(static_cast<unsigned>(output.size()))] = static_cast<char>(Below(256)); break;
      case 1: if (!output.empty()) output.erase(Below(static_cast<unsigned>(output.size())), 1); break;
      case 2: output.insert(Below(static_cast<unsigned>(output.size()) + 1), 1, " \n\t\x1a"[Below(4)]); break;
      case 3: output.resize(Below(static_cast<unsigned>(output.size()) + 1)); break;
      case 4: output.insert(Below(static_cast<unsigned>(output.size()) + 1), 256, 'a'); break;
      default: break;
    }
    return {"random", input, output, std::to_string(sum), 0, ""};
  }
};

// The checker as shipped, and a build of it for each of its implementations;
// one that this processor cannot run ends at once with status 77.
struct Checker {
  const char* name;
  const char* path;
};

void PrintTo(const Checker& checker, std::ostream* out) { *out << checker.name; }

const Checker kCheckers[] = {
    {"Shipped", CHECKER_EXE},
    {"SixteenBytes", SIXTEEN_EXE},
    {"PlainStretches", PLAIN_STRETCHES_EXE},
    {"Avx2Stretches", AVX2_STRETCHES_EXE},
};

class FastPath : public ::testing::TestWithParam<Checker> {
 protected:
  void SetUp() override {
    harness::Workspace ws;
    const std::string empty = ws.Write("empty", "");
    if (harness::Launch(GetParam().path, {empty, empty, empty}).exitStatus == 77)
      GTEST_SKIP() << "this processor does not run " << GetParam().name;
  }

  // Runs the checker and the reference on `count` tests made by `generate`; both
  // must show the same bytes and end with the same status. Counts the verdicts.
  template <class Generate>
  void ExpectTheReferenceVerdicts(Generate& generate, int count, int (&verdicts)[6]) {
    for (int n = 0; n < count; ++n) {
      harness::Case c = generate.Make();
      harness::Workspace ws;
      std::string in = ws.Write("in", c.input), out = ws.Write("out", c.output),
                  ans = ws.Write("ans", c.answer);
      harness::Outcome fast = harness::Launch(GetParam().path, {in, out, ans});
      harness::Outcome reference = harness::Launch(BYTE_BY_BYTE_EXE, {in, out, ans});
      ASSERT_EQ(fast.exitStatus, reference.exitStatus) << "case " << n << " in " << ws.Dir();
      ASSERT_EQ(fast.console, reference.console) << "case " << n;
      if (fast.exitStatus >= 0 && fast.exitStatus < 6) ++verdicts[fast.exitStatus];
    }
  }
};

TEST_P(FastPath, GivesTheReferenceVerdictOnRandomTests) {
  Generator generate{std::mt19937_64(2024)};
  int verdicts[6] = {};
  ExpectTheReferenceVerdicts(generate, 600, verdicts);
  // The cases must reach every verdict, or they prove little.
  EXPECT_GT(verdicts[0], 20);
  EXPECT_GT(verdicts[1], 20);
  EXPECT_GT(verdicts[2], 5);
  EXPECT_GE(verdicts[5], 3);
}

// Long, mostly clean reports, which the checker takes in whole stretches of words
// at once, each bent in one place: where it goes wrong must not change the verdict.
struct StretchGenerator {
  std::mt19937_64 random;
  bool longWords = false;  // now and then 60 to 259 bytes, where the lines are wide enough
  unsigned Below(unsigned n) { return static_cast<unsigned>(random() % n); }

  std::string Word() {
    std::string w(1 + (!longWords || Below(400) ? Below(12) : 60 + Below(200)), 'a');
    for (char& c : w) c = static_cast<char>(Below(2) ? 'a' + Below(3) : 0x80 + Below(128));
    return w;
  }

  harness::Case Make() {
    const unsigned kind = Below(3);
    const int width = kind == 0 ? static_cast<int>(Below(8) ? 12 + Below(40) : Below(80)) - 2 : kind == 1 ? 80 + static_cast<int>(Below(40)) : 400;
    longWords = kind == 2;
    const unsigned words = 2000 + Below(30000);
    std::string input = std::to_string(width) + "\r\n", report;
    long long sum = 0;
    int lineLength = 0;
    for (unsigned i = 0; i < words; ++i) {
      const std::string w = Word();
      input += w;
      input += Below(10) ? " " : Below(2) ? "\n" : Below(2) ? "\r\n" : " \t\r\n  ";
      // The output: a gap of spaces, now and then with tabs, or of 64 blanks or more.
      std::string gap(Below(8) ? 1 + Below(3) : Below(4) ? 1 + Below(9) : 60 + Below(40), ' ');
      if (Below(10) == 0) gap.insert(Below(static_cast<unsigned>(gap.size()) + 1), Below(3) ? "\t" : "\t\t");
      if (i > 0 && lineLength + static_cast<int>(gap.size() + w.size()) > width) {
        report += Below(2) ? "\n" : "\r\n";
        lineLength = 0;
        gap.resize(Below(2));  // the next line's indent, if any
      }
      std::size_t spaces = 0;
      for (char c : gap) spaces += c == ' ';
      sum += static_cast<long long>(spaces * spaces * spaces);
      report += gap;
      lineLength += static_cast<int>(gap.size());
      report += w;
      lineLength += static_cast<int>(w.size());
    }
    report += "\r\n";
    std::string output = std::to_string(sum) + report;
    // One bend: a byte changed, dropped or added, the end cut, a line made too long.
    const unsigned at = Below(static_cast<unsigned>(output.size()));
    switch (Below(10)) {
      case 0: output[at] = static_cast<char>(output[at] + 1 + Below(3)); break;
      case 1: output.erase(at, 1); break;
      case 2: output.insert(at, 1, " \n\t\x1a\x01"[Below(5)]); break;
      case 3: output.resize(at); break;
      case 4: output.insert(at, std::string(90 + Below(100), 'q')); break;
      case 5: input.insert(input.size() - Below(static_cast<unsigned>(input.size() / 2)), "x"); break;
      case 6: output.insert(at, std::string(256 + Below(20), 'q')); break;
      case 7: {  // two lines joined into one, too long even where the width is short
        const std::size_t lf = output.find('\n', at);
        if (lf != std::string::npos) output[lf] = ' ';
        break;
      }
      default: break;
    }
    return {"stretch", input, output, std::to_string(sum), 0, ""};
  }
};

TEST_P(FastPath, GivesTheReferenceVerdictOnLongReportsBentInOnePlace) {
  StretchGenerator generate{std::mt19937_64(77)};
  int verdicts[6] = {};
  ExpectTheReferenceVerdicts(generate, 300, verdicts);
  EXPECT_GT(verdicts[0], 30);
  EXPECT_GT(verdicts[1], 100);
  EXPECT_GT(verdicts[2], 2);
}

INSTANTIATE_TEST_SUITE_P(Implementations, FastPath, ::testing::ValuesIn(kCheckers),
                         [](const ::testing::TestParamInfo<Checker>& info) {
                           return info.param.name;
                         });

}  // namespace
