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
#include "tests/support/random.h"

namespace {

using std::string;
using std::string_view;
using support::SplitMix64;

// --- The model ---------------------------------------------------------------

bool IsBreak(char c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || IsBreak(c); }

// The file's data: everything before its first byte 26.
string_view DataOf(string_view file) { return file.substr(0, file.find('\x1a')); }

struct Place {
  std::int64_t line, column, lineStart, wordsBefore;
};

// Byte `at` of `data`: one line more for each CR and each LF once every CR LF
// is read as one LF; the line begins after the last CR or LF before it.
Place ModelPlace(string_view data, std::size_t at) {
  string before(data.substr(0, at));
  for (std::size_t crlf = 0; (crlf = before.find("\r\n", crlf)) != string::npos;)
    before.replace(crlf, 2, "\n");
  const auto breaks = std::count_if(before.begin(), before.end(), IsBreak);
  const std::size_t lastBreak = data.substr(0, at).find_last_of("\r\n");
  const std::size_t lineStart = lastBreak == string::npos ? 0 : lastBreak + 1;
  std::int64_t words = 0;
  for (std::size_t i = 0; i < at; ++i)
    words += !IsBlank(data[i]) && (i == 0 || IsBlank(data[i - 1]));
  return {1 + breaks, static_cast<std::int64_t>(at - lineStart + 1),
          static_cast<std::int64_t>(lineStart), words};
}

// The bytes from `at` that are no blank, at most 255.
string ModelWord(string_view data, std::size_t at) {
  string word;
  while (at < data.size() && !IsBlank(data[at]) && word.size() < 255) word += data[at++];
  return word;
}

// The bytes from `at` before the next line break, at most `most`.
string ModelLine(string_view data, std::size_t at, std::size_t most) {
  string line;
  while (at < data.size() && !IsBreak(data[at]) && line.size() < most) line += data[at++];
  return line;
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

// The three quote lines of a word of `length` bytes at `at`: at most 40
// bytes of its line before it, 100 in all, each cut end marked with "…", the
// caret under its first byte and a tilde under each other.
std::vector<string> ModelQuote(const char* file, string_view data, std::size_t at,
                               std::size_t length) {
  const Place place = ModelPlace(data, at);
  const auto lineStart = static_cast<std::size_t>(place.lineStart);
  const std::size_t start = at - lineStart > 40 ? at - 40 : lineStart;
  const string rest = ModelLine(data, start, string::npos);
  const bool cutBefore = start > lineStart, cutAfter = rest.size() > 100;
  const string number = std::to_string(place.line);
  const std::size_t caret = at - start + (cutBefore ? 1 : 0);
  return {string(file) + ":" + number + ":" + std::to_string(place.column),
          " " + number + " | " + (cutBefore ? "…" : "") + Shown(rest.substr(0, 100)) +
              (cutAfter ? "…" : ""),
          " " + string(number.size(), ' ') + " | " + string(caret, ' ') + "^" +
              string(length - 1, '~')};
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
      EXPECT_EQ(found->lineStart, model.lineStart);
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
