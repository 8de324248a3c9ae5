// The pure pieces: the number syntax at every limit, the code page 866 table,
// short-string truncation and the saturating counts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "check/rule/layout_rule.h"
#include "framework/messages.h"
#include "framework/number.h"
#include "tests/harness.h"
#include "text/cp866.h"
#include "text/short_string.h"

namespace {

using checker::ParseNumber;

// A token held as a C string ends at its first NUL, so a token with a NUL inside cannot be a row
// here and has a test of its own below.
struct NumberRow {
  const char* token;
  // Empty means the token must be rejected, which keeps a refusal apart from a parsed 0.
  std::optional<std::int32_t> value;
};

// Decimal tokens are limited by value, with the sign counted: 2147483648 is refused while
// -2147483648 is accepted. Hexadecimal ones are 32-bit patterns, so $FFFFFFFF is -1, and a minus
// then negates that value: -$FFFFFFFF gives 1, and -$80000000 wraps back to INT32_MIN. Leading
// zeros do not count towards either limit.
const NumberRow kNumbers[] = {
    {"0", 0},
    {"007", 7},
    {"+5", 5},
    {"-0", 0},
    {"2147483647", 2147483647},
    {"2147483648", std::nullopt},
    {"-2147483648", INT32_MIN},
    {"-2147483649", std::nullopt},
    {"00000000000000000000002147483647", 2147483647},
    {"99999999999", std::nullopt},
    {"18446744073709551616", std::nullopt},  // would wrap a 64-bit accumulator to 0
    {"9", 9},
    {"$1F", 31},
    {"$09afAF", 0x09AFAF},
    {"$1f", 31},
    {"$7FFFFFFF", INT32_MAX},
    {"$80000000", INT32_MIN},
    {"$FFFFFFFF", -1},
    {"$100000000", std::nullopt},
    {"$0000000000FFFFFFFF", -1},
    {"-$1", -1},
    {"-$FFFFFFFF", 1},
    {"-$80000000", INT32_MIN},
    {"+$a", 10},
    {"$", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {"-$", std::nullopt},
    {"", std::nullopt},
    {"1e5", std::nullopt},
    {"12abc", std::nullopt},
    {"$G", std::nullopt},
    {"$g", std::nullopt},
    {"$@", std::nullopt},  // the bytes beside each range of digits
    {"$`", std::nullopt},
    {"$/", std::nullopt},
    {"$:", std::nullopt},
    {"/", std::nullopt},
    {":", std::nullopt},
    {"$-1", std::nullopt},
    {"--1", std::nullopt},
    {"+-1", std::nullopt},
    {"1-", std::nullopt},
    {"0x10", std::nullopt},
    {"1 ", std::nullopt},
    {"١", std::nullopt},
};

TEST(ParseNumber, FollowsTheSyntaxAtEveryLimit) {
  for (const NumberRow& row : kNumbers) {
    EXPECT_EQ(ParseNumber(row.token), row.value) << "token \"" << row.token << '"';
  }
}

// A token is a view into a longer buffer: what follows it is never read.
TEST(ParseNumber, ReadsNothingPastItsToken) {
  // Each slice below is followed by bytes that would complete or change the number, so a parser
  // that looked beyond the view would return a value instead of nothing: "+" would become +$7, and
  // "-" would become -5.
  const std::string_view bytes = "+$7 -5";
  EXPECT_EQ(ParseNumber(bytes.substr(0, 0)), std::nullopt);  // an empty one before a sign
  EXPECT_EQ(ParseNumber(bytes.substr(0, 1)), std::nullopt);  // a sign before a "$"
  EXPECT_EQ(ParseNumber(bytes.substr(0, 3)), 7);
  EXPECT_EQ(ParseNumber(bytes.substr(4, 1)), std::nullopt);  // a sign before a digit
}

TEST(ParseNumber, RejectsANulByte) {
  // The explicit length 3 carries the NUL and the 2 into the view; without it the view would end
  // after "1", a valid number. The literal is split because "\02" would be read as a single octal
  // escape.
  EXPECT_EQ(ParseNumber(std::string_view("1\0"
                                         "2",
                                         3)),
            std::nullopt);
}

using namespace checker;

TEST(Cp866, LiteralsBecomeDosCyrillicBytes) {
  EXPECT_EQ("ОШИБКА"_cp866, "\x8E\x98\x88\x81\x8A\x80");
  EXPECT_EQ("ok"_cp866, "ok");
  // The page breaks the lower-case alphabet into A0-AF and E0-EF and puts Ё and ё apart at F0 and
  // F1, so an offset from one base letter would fail here.
  EXPECT_EQ("Ёё ая"_cp866, "\xF0\xF1 \xA0\xEF");
}

// The table is the code page itself; the system's converter is the reference.
TEST(Cp866, TableMatchesTheSystemConverter) {
  std::string high;
  // Only the upper half is built, since kCp866High is indexed by the byte minus 128.
  for (int i = 0; i < 128; ++i) high += static_cast<char>(128 + i);
  harness::Workspace ws;
  const std::string path = ws.Write("high.bin", high);
  harness::RunOptions options;
  options.terminal = false;
  // The shell takes the first argument after the command string as $0, which passes the path
  // without pasting it into the script. With exec, the exit status is iconv's own. Naming the byte
  // order, UTF-32LE, keeps a byte order mark out of the output.
  const harness::Outcome run =
      harness::Launch("/bin/sh", {"-c", "exec iconv -f CP866 -t UTF-32LE \"$0\"", path}, options);
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  // This must stop the test on a mismatch, because the memcpy below reads 512 bytes, 128
  // characters of 4, whatever the output holds.
  ASSERT_EQ(run.standardOutput.size(), 128 * sizeof(char32_t));
  char32_t decoded[128] = {};
  std::memcpy(decoded, run.standardOutput.data(), sizeof decoded);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(decoded[i], kCp866High[i]) << "byte " << 128 + i;
}

TEST(ShortString, KeepsTheFirst255Bytes) {
  std::string long_text(300, 'x');
  ShortString s(long_text);
  EXPECT_EQ(s.Length(), 255u);
  EXPECT_TRUE(s.Full());
  // Appending to a full string changes nothing, and the calls can still be chained.
  s.Append('y').Append("zz");
  EXPECT_EQ(s.View(), std::string(255, 'x'));
  const std::string a250(250, 'a');
  // 250 + 7 bytes is two too many, so the last piece loses "gh" and is not dropped whole.
  EXPECT_EQ(Concat(a250, "bcdefgh").View(), a250 + "bcdef");
  EXPECT_EQ(Concat("a", ShortString("b"), std::string_view("c")).View(), "abc");
}

// A kind's words and slots in their order, each piece cut where the comment's
// 255 bytes end and every later piece empty, whatever kinds the checks define.
TEST(Compose, KeepsEveryPartInOrderAndCutsEachWhereTheCommentEnds) {
  using checker::MessageKind;
  using checker::Part;
  // One set of facts serves every row: jury stays -7, while text and testFile are set again for
  // each row in the loop.
  checker::Facts facts;
  facts.jury = -7;
  // w250 leaves room for exactly five more bytes, and w500 overruns the limit within a single
  // piece.
  const std::string w250(250, 'w'), w500(500, 'w'), t10(10, 't');
  struct Row {
    MessageKind kind;
    std::string text, testFile, comment;
    std::vector<std::size_t> kept;  // each piece's length as the comment keeps it
  };
  // Quoted yields three pieces, the quotes being pieces of their own, and an empty part yields
  // none. A test file adds " (", its name and ")" at the end, but not in the row whose kind
  // already has a FileName part. In the cut rows, 250 + 10 leaves 5 bytes of the text and 0 of
  // "after", while 250 + 4 leaves room for its "a".
  const Row rows[] = {
      {{checker::FrameworkKind::OwnWords,
        "a",
        {Part::Text},
        "b",
        {Part::Figure, &checker::Facts::jury},
        "c"},
       "X",
       "",
       "aXb-7c",
       {1, 1, 1, 2, 1}},
      {{checker::FrameworkKind::OwnWords, "a", {Part::Quoted}, "b"},
       "X",
       "",
       "a\"X\"b",
       {1, 1, 1, 1, 1}},
      {{checker::FrameworkKind::OwnWords, "a", {}, {}, {}, "c"},
       "",
       "t",
       "ac (t)",
       {1, 1, 2, 1, 1}},
      {{checker::FrameworkKind::OwnWords, "a", {Part::FileName}, "c"}, "f", "t", "afc", {1, 1, 1}},
      {{checker::FrameworkKind::OwnWords, w250, {Part::Text}, "after"},
       t10,
       "",
       w250 + "ttttt",
       {250, 5, 0}},
      {{checker::FrameworkKind::OwnWords, w250, {Part::Text}, "after"},
       "tttt",
       "",
       w250 + "tttta",
       {250, 4, 1}},
      {{checker::FrameworkKind::OwnWords, w250, {Part::Text}},
       "ttttt",
       "",
       w250 + "ttttt",
       {250, 5}},
      {{checker::FrameworkKind::OwnWords, w250, {Part::Text}},
       "tttttt",
       "",
       w250 + "ttttt",
       {250, 5}},
      {{checker::FrameworkKind::OwnWords, w500}, "", "", std::string(255, 'w'), {255}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.comment);
    facts.text = ShortString(row.text);
    facts.testFile = ShortString(row.testFile);
    // Kept shortens the pieces, while Comment gets the whole ones and must reach the same cut by
    // itself.
    const checker::Pieces whole = checker::Compose(row.kind, facts), kept = checker::Kept(whole);
    EXPECT_EQ(checker::Comment(whole).View(), row.comment);
    // The loop indexes row.kept and whole.piece by kept.count, so both counts must match before it
    // starts. A piece cut to nothing still counts: {250, 5, 0} is three pieces.
    ASSERT_EQ(kept.count, row.kept.size());
    ASSERT_EQ(whole.count, kept.count);
    for (std::size_t i = 0; i < kept.count; ++i) {
      EXPECT_EQ(kept.piece[i].bytes.Length(), row.kept[i]) << "piece " << i;
      EXPECT_EQ(kept.piece[i].role, whole.piece[i].role);
      // An empty piece is a prefix of anything, so for that case the length check above does the
      // work.
      EXPECT_TRUE(whole.piece[i].bytes.View().starts_with(kept.piece[i].bytes.View()));
    }
  }
}

TEST(Decimal, WritesSignedDecimal) {
  EXPECT_EQ(Decimal(0).View(), "0");
  EXPECT_EQ(Decimal(-7).View(), "-7");
  // The two minimums have no positive counterpart in their own type, so writing a minus and then
  // negating the value would overflow.
  EXPECT_EQ(Decimal(INT32_MIN).View(), "-2147483648");
  EXPECT_EQ(Decimal(INT64_MIN).View(), "-9223372036854775808");
}

TEST(Saturating, StopsAtTheTopInsteadOfWrapping) {
  EXPECT_EQ(SaturatingCube(0), 0);
  // 1290 is the largest number whose cube still fits in 32 bits.
  EXPECT_EQ(SaturatingCube(1290), 2146689000);
  // 2097151 is 2^21 - 1, the last number whose cube fits in 63 bits; the LL makes the expected
  // product 64-bit from its first factor.
  EXPECT_EQ(SaturatingCube(2097151), 2097151LL * 2097151 * 2097151);
  EXPECT_EQ(SaturatingCube(2097152), INT64_MAX);  // 2^63 does not fit
  // 10^21 wrapped to 64 bits would be 3875820019684212736, which is positive, so looking for a
  // negative result would not detect this overflow.
  EXPECT_EQ(SaturatingCube(10'000'000), INT64_MAX);
  EXPECT_EQ(SaturatingCube(INT64_MAX), INT64_MAX);
  // This sum reaches the maximum exactly, without overflow; the next one is the first that has to
  // be capped.
  EXPECT_EQ(SaturatingAdd(INT64_MAX - 1, 1), INT64_MAX);
  EXPECT_EQ(SaturatingAdd(INT64_MAX, 1), INT64_MAX);
  EXPECT_EQ(SaturatingAdd(INT64_MAX, INT64_MAX), INT64_MAX);
}

}  // namespace
