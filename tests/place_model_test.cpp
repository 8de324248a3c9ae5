// Places held to a model of their own: random files that mix CR, LF, CR LF,
// byte 26 and tabs, every byte's line, column and words before it against a
// few lines that state the README's rule (every CR and LF is a line break, a
// CR LF is one, a byte 26 ends the file), and the jury's place and quotes of a
// changed word against the same model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/feedback/place.h"
#include "check/fast/implementation.h"
#include "framework/framework.h"
#include "fuzz/in_memory.h"
#include "platform/in_memory.h"
#include "tests/support/places.h"
#include "tests/support/random.h"

namespace {

using std::string;
using std::string_view;
using support::SplitMix64;

// --- The model (tests/support/places.h), and the quote's text in full --------------

using support::DataOf;
using Place = support::TextPlace;
Place ModelPlace(string_view data, std::size_t at) { return support::PlaceOf(data, at); }
string ModelWord(string_view data, std::size_t at) { return support::WordFrom(data, at); }
string ModelLine(string_view data, std::size_t at, std::size_t most) {
  return support::LineBytesFrom(data, at, most);
}

// A quoted line as the jury reads it: a tab as an arrow, a control byte as
// "?", and the one code page 866 letter the files here hold in UTF-8.
string Shown(string_view bytes) {
  string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += c == '\t'   ? string("→")
           : b == 0xA6 ? string("ж")
           : b < 0x20  ? string("?")
                       : string(1, c);
  }
  return out;
}

// The three quote lines of a word of `length` bytes at `at`.
std::vector<string> ModelQuote(const char* file, string_view data, std::size_t at,
                               std::size_t length) {
  const support::Quoted q = support::QuoteOf(file, data, at, length);
  return {
      q.header,
      " " + q.number + " | " + (q.cutBefore ? "…" : "") + Shown(q.bytes) + (q.cutAfter ? "…" : ""),
      support::CaretLine(q)};
}

// --- Random files ----------------------------------------------------------------

// A file of words, blanks and every kind of line break, a byte 26 now and then.
string RandomFile(SplitMix64& random) {
  static const std::vector<string> pieces = {"a",  "b",    "\xA6", " ",    "\t", "\r",
                                             "\n", "\r\n", "\n\r", "\x01", "xyz"};
  string file;
  const unsigned n = random.Between(0, 120);
  for (unsigned i = 0; i < n; ++i) file += random.OneIn(80) ? string("\x1a") : random.Pick(pieces);
  return file;
}

// The run's input stream opened on `file`, read `readSize` bytes at a time.
class OpenedInput {
 public:
  OpenedInput(const string& file, std::size_t readSize) : file_(file) {
    files_.names[0] = "input.txt";
    files_.contents[0] = file_;
    files_.readSize[0] = readSize;
    checker::platform::in_memory::Load(files_);
    checker::run.Reset();
    checker::run.inputFile.Open("input.txt", checker::StreamKind::Input);
  }
  ~OpenedInput() { checker::run.Reset(); }
  OpenedInput(const OpenedInput&) = delete;
  OpenedInput& operator=(const OpenedInput&) = delete;
  [[nodiscard]] const checker::InStream& Stream() const { return checker::run.inputFile; }

 private:
  string file_;
  checker::platform::in_memory::Files files_;
};

string Escaped(string_view bytes) {
  string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      static const char hex[] = "0123456789abcdef";
      out += string("\\x") + hex[b >> 4] + hex[b & 15];
    }
  }
  return out;
}

// --- The tests ---------------------------------------------------------------------

// Every byte of the data and its end: the line, the column, where the line
// begins and the words before it; the word and the line from there; and the
// words of the whole file.
TEST(PlaceModel, LocatesEveryByteOfFilesThatMixEveryLineEnd) {
  SplitMix64 random(0x9ace5);
  for (int round = 0; round < 2000; ++round) {
    const string file = RandomFile(random);
    const string_view data = DataOf(file);
    SCOPED_TRACE("file \"" + Escaped(file) + "\"");
    const OpenedInput opened(file, random.Between(1, 70));
    const checker::InStream& stream = opened.Stream();
    for (std::size_t at = 0; at <= data.size(); ++at) {
      SCOPED_TRACE("byte " + std::to_string(at));
      const Place model = ModelPlace(data, at);
      const std::optional<checker::Location> found = checker::Locate(stream, std::int64_t(at));
      ASSERT_TRUE(found);
      EXPECT_EQ(found->line, model.line);
      EXPECT_EQ(found->column, model.column);
      EXPECT_EQ(found->lineStart, std::int64_t(model.lineStart));
      EXPECT_EQ(found->wordsBefore, model.wordsBefore);
      const std::optional<checker::ShortString> word = checker::WordAt(stream, std::int64_t(at));
      ASSERT_TRUE(word);
      EXPECT_EQ(string(word->View()), ModelWord(data, at));
      const std::size_t most = random.Between(0, 300);
      EXPECT_EQ(checker::LineFrom(stream, std::int64_t(at), most), ModelLine(data, at, most))
          << "at most " << most;
    }
    const Place end = ModelPlace(data, data.size());
    EXPECT_EQ(checker::WordsIn(stream), end.wordsBefore);
  }
}

// A word and a line as long as a place may take: 255 bytes of a word, and a
// line's bytes however many are asked for.
TEST(PlaceModel, TakesTheLongestWordAndLine) {
  for (const std::size_t length : {254u, 255u, 256u, 300u, 600u}) {
    SCOPED_TRACE(length);
    const string file = "\r\n" + string(length, 'w') + "\r\n";
    const OpenedInput opened(file, checker::InStream::kBufferSize);
    EXPECT_EQ(string(checker::WordAt(opened.Stream(), 2)->View()), ModelWord(file, 2));
    for (const std::size_t most : {length - 1, length, length + 1})
      EXPECT_EQ(checker::LineFrom(opened.Stream(), 2, most), ModelLine(file, 2, most))
          << "at most " << most;
  }
}

// A random report with every kind of separator, laid out one to a few words
// a line with every kind of line break and gaps of spaces and tabs, its k-th
// word changed: the place and both quotes, against the model.
TEST(PlaceModel, TellsAndQuotesAChangedWordAfterEveryLineEnd) {
  static const std::vector<string> breaks = {"\r", "\n", "\r\n", "\n\r", "\r\r\n"};
  static const std::vector<string> inputBlanks = {" ", "\t", "\r", "\n", "\r\n", " \r", "\n\n"};
  static const std::vector<string> gaps = {" ", "\t", "  ", " \t"};
  static const std::vector<string> letters = {"a", "b", "\xA6"};
  SplitMix64 random(0x71ace);
  for (int round = 0; round < 2000; ++round) {
    // Lines of a word or two to lines that the quote cuts at both ends.
    const unsigned count = random.Between(1, 40), wordsPerBreak = random.Between(1, 30);
    std::vector<string> words(count);
    for (string& word : words)
      for (unsigned n = random.Between(1, 8); n > 0; --n) word += random.Pick(letters);
    const unsigned changed = random.Below(count);
    const string wrong = "z" + words[changed];
    string input = "1000", output = "0";
    std::size_t inputAt = 0, outputAt = 0;
    for (unsigned i = 0; i < count; ++i) {
      input += random.Pick(inputBlanks);
      if (i == changed) inputAt = input.size();
      input += words[i];
      output += i == 0 || random.OneIn(wordsPerBreak) ? random.Pick(breaks) : random.Pick(gaps);
      if (random.OneIn(6)) output += random.Pick(gaps);
      if (i == changed) outputAt = output.size();
      output += i == changed ? wrong : words[i];
    }
    if (random.OneIn(3)) input += "\x1a trailing";
    output += random.Pick(breaks);
    if (random.OneIn(3)) output += "\x1a\r\nmore";
    SCOPED_TRACE("input \"" + Escaped(input) + "\", output \"" + Escaped(output) + "\"");
    const checker::in_memory::Judgement judged = checker::in_memory::Judge(
        checker::in_memory::Test(input, output, "0"), checker::WidestImplementation());
    ASSERT_EQ(judged.exitStatus, 1);
    const Place in = ModelPlace(DataOf(input), inputAt), out = ModelPlace(DataOf(output), outputAt);
    auto at = [](const Place& p) {
      return "line " + std::to_string(p.line) + ", column " + std::to_string(p.column);
    };
    EXPECT_EQ(judged.placeLines,
              std::vector<string>{"word " + std::to_string(changed + 1) +
                                  " of the report: the output has \"" + Shown(wrong) + "\" at " +
                                  at(out) + ", the input \"" + Shown(words[changed]) + "\" at " +
                                  at(in)});
    std::vector<string> quotes = ModelQuote("output", DataOf(output), outputAt, wrong.size());
    const std::vector<string> inputQuote =
        ModelQuote("input", DataOf(input), inputAt, words[changed].size());
    quotes.insert(quotes.end(), inputQuote.begin(), inputQuote.end());
    EXPECT_EQ(judged.quoteLines, quotes);
  }
}

}  // namespace
