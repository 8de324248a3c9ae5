// Decoding fuzzer inputs into tests, and writing the seeds in the same form.
#include "fuzz/pairs.h"

#include <algorithm>
#include <cstdio>

#include "framework/in_stream.h"
#include "tests/support/layout.h"
#include "tests/support/random.h"

namespace checker::pairs {

namespace {

// The stated value takes a field of fixed size, so that the output's bytes lie
// where the decoder put them whatever the sum turns out to be.
constexpr std::size_t kStatedField = 12;

// The kind byte of a chunk, modulo 8; 0 to 3 are all words.
constexpr unsigned kWordsChunk = 0, kLiteralChunk = 4, kRawGapsChunk = 5, kEdgeChunk = 6,
                   kLongRunChunk = 7;
constexpr unsigned kLongestRun = 0x7FFF;  // a long run's length field, below its tab bit
// The header's read size: below kShortReads whole buffers, from there on reads
// of 1 to kShortestReadsSpan bytes.
constexpr std::uint16_t kWholeBuffers = 0;
constexpr std::uint16_t kShortReads = 0xA000;
constexpr unsigned kShortestReadsSpan = 8192;
// The header's flags of the files.
constexpr unsigned kOutputRefill = 1, kInputRefill = 2, kOutputPipe = 4, kInputPipe = 8;
constexpr std::size_t kHeaderSize = 17;

// A chunk's words and gaps come from its own generator, seeded by the chunk.
using support::SplitMix64;

class Reader {
 public:
  Reader(const unsigned char* data, std::size_t size) : p_(data), left_(size) {}
  bool Empty() const { return left_ == 0; }
  unsigned U8() { return left_ ? (--left_, *p_++) : 0; }
  unsigned U16() { return U8() | U8() << 8; }
  std::uint32_t U24() { return U16() | U8() << 16; }
  std::string Bytes(std::size_t n) {
    n = std::min(n, left_);
    std::string bytes(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    left_ -= n;
    return bytes;
  }

 private:
  const unsigned char* p_;
  std::size_t left_;
};

constexpr bool IsBlank(unsigned char b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; }

// A byte that may stand in a word: no blank, and a 26 only where it is wanted.
char WordByte(unsigned b) {
  const auto byte = static_cast<unsigned char>(b);
  return static_cast<char>(IsBlank(byte) || byte == 26 ? byte ^ 0x40 : byte);
}

static_assert(
    [] {
      for (const char c : kOddBytes)
        if (IsBlank(static_cast<unsigned char>(c)) || c == 26) return false;
      return true;
    }(),
    "a planted byte is no blank and no end mark, so that it stands in a word");

// The width by its code and high byte: with a high byte of 0, the common and
// boundary widths, then 0 to 247 (most mutations leave it so); an odd one
// gives 248 to 503, an even one the width's own high byte (256 to 32767).
int WidthOf(unsigned code, unsigned high) {
  static constexpr int kCoded[8] = {80, 16, 255, 32767, 60, 40, -1, 0};
  if (high & 1) return 248 + static_cast<int>(code);
  if (high != 0) return static_cast<int>((high >> 1) << 8 | code);
  return code < 8 ? kCoded[code] : static_cast<int>(code) - 8;
}

// The styles of a words chunk, as its bytes give them.
struct WordStyle {
  Lengths lengths;
  Alphabet alphabet;
  Odd odd;
  explicit WordStyle(unsigned b)
      : lengths(static_cast<Lengths>((b & 7) | (b >> 4 & 8))),
        alphabet(static_cast<Alphabet>(b >> 3 & 3)),
        odd(static_cast<Odd>(b >> 5 & 3)) {}
};

struct OutputStyle {
  Spaces spaces;
  Tabs tabs;
  LineEnds ends;
  bool extras;
  explicit OutputStyle(unsigned b)
      : spaces(static_cast<Spaces>(b & 7)),
        tabs(static_cast<Tabs>(b >> 3 & 3)),
        ends(static_cast<LineEnds>(b >> 5 & 3)),
        extras(b >> 7 & 1) {}
};

struct InputStyle {
  Separators separators;
  PerLine perLine;
  LineEnds ends;
  bool extras;
  explicit InputStyle(unsigned b)
      : separators(static_cast<Separators>(b & 3)),
        perLine(static_cast<PerLine>(b >> 2 & 3)),
        ends(static_cast<LineEnds>(b >> 4 & 3)),
        extras(b >> 6 & 1) {}
};

// The functions that make words and gaps fill a string the caller keeps, as
// they run once for each word of reports up to a megabyte long.
void Word(SplitMix64& random, const WordStyle& style, std::string& word) {
  static constexpr unsigned kLengths[16][2] = {
      {1, 4},    {1, 9},   {1, 12},  {1, 24},  {1, 2},     {5, 16}, {30, 80},   {200, 255},
      {81, 199}, {1, 255}, {24, 40}, {60, 68}, {120, 136}, {1, 80}, {185, 200}, {240, 255}};
  const auto& range = kLengths[static_cast<unsigned>(style.lengths)];
  word.assign(random.Between(range[0], range[1]), 'a');
  switch (style.alphabet) {
    case Alphabet::kAscii:
      for (char& c : word) c = static_cast<char>('a' + random.Small(26));
      break;
    case Alphabet::kCp866:  // А to п, then р to ё
      for (char& c : word) {
        const unsigned letter = random.Small(66);
        c = static_cast<char>(letter < 48 ? 0x80 + letter : 0xE0 + letter - 48);
      }
      break;
    case Alphabet::kMixed:  // A to z and what lies between, or a byte of 128 and above
      for (char& c : word) {
        const unsigned letter = random.Small(186);
        c = static_cast<char>(letter < 58 ? 'A' + letter : 0x80 + letter - 58);
      }
      break;
    case Alphabet::kAnyByte:
      for (char& c : word) c = WordByte(random.Small(256));
      break;
  }
  static constexpr char kControls[] = {'\0',   '\x01', '\x08', '\x0b',
                                       '\x0c', '\x1b', '\x7f', '\xff'};
  const bool control = (style.odd == Odd::kControls || style.odd == Odd::kControlsAndEnd)
                           ? random.OneIn(64)
                           : style.odd == Odd::kMany && random.OneIn(8);
  if (control) word[random.Below(static_cast<unsigned>(word.size()))] = kControls[random.Below(8)];
  if (style.odd == Odd::kControlsAndEnd && random.OneIn(4096))
    word[random.Below(static_cast<unsigned>(word.size()))] = 26;
}

std::string_view LineEnd(SplitMix64& random, LineEnds ends) {
  static const char* const kMixed[] = {"\n", "\r\n", "\r", "\n\n"};
  switch (ends) {
    case LineEnds::kLf:
      return "\n";
    case LineEnds::kCrLf:
      return "\r\n";
    case LineEnds::kCr:
      return "\r";
    case LineEnds::kMixed:
      break;
  }
  return kMixed[random.Below(4)];
}

// The spaces and tabs of one output gap between two words on a line.
void OutputGap(SplitMix64& random, const OutputStyle& style, std::string& gap) {
  unsigned spaces = 1;
  switch (style.spaces) {
    case Spaces::kOne:
    case Spaces::kOneToo:
      break;
    case Spaces::k1to2:
      spaces = random.Between(1, 2);
      break;
    case Spaces::k1to3:
    case Spaces::kTabHeavy:
      spaces = random.Between(1, 3);
      break;
    case Spaces::k1to9:
      spaces = random.Between(1, 9);
      break;
    case Spaces::k0to3:
      spaces = random.Between(0, 3);
      break;
    case Spaces::k60to70:
      spaces = random.Between(60, 70);
      break;
  }
  gap.assign(spaces, ' ');
  unsigned tabs = 0;
  switch (style.tabs) {
    case Tabs::kNever:
      break;
    case Tabs::kSometimes:
      tabs = random.OneIn(16);
      break;
    case Tabs::kOften:
      tabs = random.OneIn(4);
      break;
    case Tabs::kAlways:
      tabs = random.Between(1, 2);
      break;
  }
  if (style.spaces == Spaces::kTabHeavy) tabs += random.Between(1, 3);
  if (gap.empty() && tabs == 0) tabs = 1;
  for (unsigned i = 0; i < tabs; ++i)
    gap.insert(random.Below(static_cast<unsigned>(gap.size()) + 1), 1, '\t');
}

// Where a word lies in a file.
struct Span {
  std::size_t start, size;
};

// The two files as they are built: the words go to both, each with its own
// blanks. The output starts with room for the stated value.
class Builder {
 public:
  Builder(int width, std::string_view outputLead, std::string_view inputLead, Pair& pair)
      : output_(pair.output), input_(pair.input), width_(width) {
    // The files' strings, and the words' places, keep their room from one input to the next.
    static std::vector<Span> outputWords, inputWords;
    outputWords.clear();
    inputWords.clear();
    outputWords_ = &outputWords;
    inputWords_ = &inputWords;
    output_.assign(kStatedField, '0');
    input_ = std::to_string(width);
    input_ += inputLead;
    Blanks(outputLead);
  }

  bool Full() const { return output_.size() - kStatedField >= kMaxReport; }

  // A word with gaps made by the styles: the output's lines are broken where
  // the next word would take them past the width, the input's after so many words.
  void StyledWord(SplitMix64& random, const std::string& word, const OutputStyle& out,
                  const InputStyle& in) {
    std::string& outGap = outGap_;
    std::string& inGap = inGap_;
    outGap.clear();
    inGap.clear();
    if (words_ > 0) {
      OutputGap(random, out, outGap);
      if (lineLength_ > 0 &&
          lineLength_ + static_cast<long>(outGap.size() + word.size()) > width_) {
        outGap.clear();
        if (out.extras && random.OneIn(8) && lineLength_ + 2 <= width_)
          outGap.append(random.Between(1, 2), ' ');
        outGap += LineEnd(random, out.ends);
        if (out.extras && random.OneIn(16)) outGap += LineEnd(random, out.ends);
        if (out.extras && random.OneIn(8)) {
          const unsigned indent = random.Between(1, 3);
          if (static_cast<long>(indent + word.size()) <= width_) outGap.append(indent, ' ');
        }
      }
      InputGap(random, in, inGap);
    }
    Add(word, outGap, inGap);
  }

  // A word with the gaps given.
  void Add(const std::string& word, std::string_view outGap, std::string_view inGap) {
    Blanks(outGap);
    input_ += inGap;
    outputWords_->push_back({output_.size(), word.size()});
    inputWords_->push_back({input_.size(), word.size()});
    output_ += word;
    input_ += word;
    lineLength_ += static_cast<long>(word.size());
    ++words_;
  }

  // Line breaks on one side until its next byte is `distance` before an edge of the buffers.
  void ToEdge(bool output, int distance, std::size_t readSize) {
    const std::size_t at = output ? output_.size() : input_.size();
    std::size_t edge = (at / readSize + 1) * readSize;
    while (static_cast<long long>(edge) - distance < static_cast<long long>(at)) edge += readSize;
    const std::size_t breaks =
        static_cast<std::size_t>(static_cast<long long>(edge) - distance) - at;
    if (output) {
      output_.append(breaks, '\n');
      if (breaks > 0) lineLength_ = 0;
    } else {
      input_.append(breaks, '\n');
    }
  }

  void Tails(std::string_view output, std::string_view input) {
    Blanks(output);
    input_ += input;
  }

  std::string& output_;
  std::string& input_;
  std::vector<Span>* outputWords_;
  std::vector<Span>* inputWords_;
  int width_;

 private:
  void InputGap(SplitMix64& random, const InputStyle& style, std::string& gap) {
    static const char* const kMixedBreaks[] = {"\n", "\r\n", "\r", " \t\r\n  "};
    const unsigned perLine[] = {1, 3, 10, 0};
    const unsigned limit = perLine[static_cast<unsigned>(style.perLine)];
    if (style.separators == Separators::kBreaks || (limit && ++wordsOnInputLine_ >= limit)) {
      wordsOnInputLine_ = 0;
      gap = style.ends == LineEnds::kMixed ? std::string_view(kMixedBreaks[random.Below(4)])
                                           : LineEnd(random, style.ends);
      if (style.extras && random.OneIn(8)) gap += gap;
      if (style.extras && random.OneIn(4)) gap.append(random.Between(1, 4), ' ');
      return;
    }
    switch (style.separators) {
      case Separators::kSpace:
        gap = " ";
        return;
      case Separators::kSpaces:
        gap.assign(random.Between(1, 3), ' ');
        return;
      case Separators::kSpacesAndTabs:
        for (unsigned n = random.Between(1, 4); n > 0; --n) gap += random.OneIn(2) ? ' ' : '\t';
        return;
      case Separators::kBreaks:
        break;
    }
  }

  // Blanks on the output's side, the line's length kept as the check keeps it.
  void Blanks(std::string_view blanks) {
    for (char c : blanks) lineLength_ = c == '\n' || c == '\r' ? 0 : lineLength_ + 1;
    output_ += blanks;
  }

  std::string outGap_, inGap_;
  long lineLength_ = 0;
  unsigned wordsOnInputLine_ = 0;
  std::size_t words_ = 0;
};

long long Offset(unsigned code, long long far) {
  static constexpr long long kSmall[7] = {0, 0, 0, 0, 0, 1, -1};
  return code < 7 ? kSmall[code] : far;
}

// A value past the 32-bit range held at its end, or wrapped as a 32-bit count wraps.
std::int32_t Valued(long long value, bool wrapped) {
  if (wrapped) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  return static_cast<std::int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// The stated value in its field: zeros lead, after any sign.
std::string StatedField(std::int32_t value, bool hex) {
  static_assert(kStatedField == 12, "the formats below fill the field");
  char text[32];
  if (hex) {
    std::snprintf(text, sizeof text, "$%011X", static_cast<unsigned>(value));
  } else if (value < 0) {
    std::snprintf(text, sizeof text, "-%011lld", -static_cast<long long>(value));
  } else {
    std::snprintf(text, sizeof text, "%012d", value);
  }
  return text;
}

// The byte a place names in a file of `size` bytes read `readSize` at a time.
std::size_t ByteAt(std::uint32_t place, std::size_t size, std::size_t readSize) {
  if (size == 0) return 0;
  const std::uint32_t value = place & 0x7FFFFF;
  if (!(place >> 23)) return value % size;
  const std::size_t edges = size / readSize + 1;
  const long long at = static_cast<long long>((value >> 8) % edges * readSize) +
                       static_cast<std::int8_t>(value & 0xFF);
  return static_cast<std::size_t>(std::clamp<long long>(at, 0, static_cast<long long>(size) - 1));
}

// The first word that starts at or after `at`, else the last one.
std::size_t WordAt(const std::vector<Span>& words, std::size_t at) {
  const auto it = std::lower_bound(words.begin(), words.end(), at,
                                   [](const Span& w, std::size_t a) { return w.start < a; });
  return it == words.end() ? words.size() - 1 : static_cast<std::size_t>(it - words.begin());
}

std::string LongWord(std::size_t size) {
  std::string word(size, 'a');
  for (std::size_t i = 0; i < size; ++i) word[i] = static_cast<char>('a' + i % 26);
  return word;
}

// The fault's detail byte: the side, the planted byte, where in the gap.
Detail DetailOf(unsigned b) {
  const unsigned side = b & 3;
  return {side == 3 ? Side::kOutput : static_cast<Side>(side), b >> 2 & 15,
          static_cast<InGap>(b >> 6 & 3)};
}

constexpr bool IsSided(Fault fault) {
  return fault == Fault::kSplitWord || fault == Fault::kChangedWord ||
         fault >= Fault::kAppendedByte;
}

// The sided faults on one file: the word at `index`, whose gap before it is
// the one after the word before (the first word has none that is a gap).
// Returns how far the word's start moved.
std::ptrdiff_t PlantOnSide(std::string& file, const std::vector<Span>& words, std::size_t index,
                           Fault fault, unsigned variant, const Detail& detail, unsigned bit) {
  const Span word = words[index];
  const char odd = kOddBytes[detail.byte];
  const std::size_t gapStart = index > 0 ? words[index - 1].start + words[index - 1].size : 0;
  const std::size_t gap = word.start - gapStart;
  switch (fault) {
    case Fault::kSplitWord:
      // After 1 to all but one of its bytes; a word of one byte gets the blank before it.
      file.insert(word.start + (word.size > 1 ? 1 + variant % (word.size - 1) : 0), 1,
                  kSplitBlanks[static_cast<unsigned>(detail.inGap)]);
      return word.size > 1 ? 0 : 1;
    case Fault::kChangedWord:
      file[word.start + variant % word.size] ^= static_cast<char>(1 << bit);
      return 0;
    case Fault::kAppendedByte:
      file.insert(word.start + word.size, 1, odd);
      return 0;
    case Fault::kMergedWords:
      if (index == 0) return 0;
      file.erase(gapStart, gap);
      return -static_cast<std::ptrdiff_t>(gap);
    case Fault::kByteInGap: {
      if (index == 0) return 0;
      const std::size_t middle = gapStart + gap / 2;
      switch (detail.inGap) {
        case InGap::kAfterWord:
          file.insert(gapStart, 1, odd);
          return 1;
        case InGap::kMiddle:
          file.insert(middle, 1, odd);
          return 1;
        case InGap::kBeforeWord:
          file.insert(word.start, 1, odd);
          return 1;
        case InGap::kForMiddleBlank:
          if (gap > 0) file[middle] = odd;
          return 0;
      }
      return 0;
    }
    default:
      return 0;
  }
}

// The placed word's start in each file, once the report's fault is in.
struct Placed {
  std::size_t start[2] = {};  // by FileIndex: input, output
};

// The faults that change the report before its sum is taken; returns where the placed word is.
Placed PlantInReport(Builder& b, Fault fault, unsigned variant, const Detail& detail,
                     std::uint32_t place, std::size_t readSize) {
  std::string& report = b.output_;
  Placed placed;
  placed.start[kOutputFile] = report.size();
  placed.start[kInputFile] = b.input_.size();
  if (b.outputWords_->empty()) {
    if (fault == Fault::kAddedWord) report += " extra";
    return placed;
  }
  auto placeAt = [&](std::size_t index, std::ptrdiff_t outputShift, std::ptrdiff_t inputShift) {
    placed.start[kOutputFile] = (*b.outputWords_)[index].start + outputShift;
    placed.start[kInputFile] = (*b.inputWords_)[index].start + inputShift;
  };
  if (IsSided(fault)) {
    // The place names a byte of the side's own file, so that an input's buffer edge is reachable.
    const bool inputOnly = detail.side == Side::kInput;
    const std::string& file = inputOnly ? b.input_ : report;
    const std::vector<Span>& words = inputOnly ? *b.inputWords_ : *b.outputWords_;
    const std::size_t at = ByteAt(place, file.size(), readSize);
    std::size_t index = WordAt(words, inputOnly ? at : std::max(at, kStatedField));
    // A gap's faults need a word before: the first one's blanks follow the number.
    if (fault >= Fault::kMergedWords && index == 0 && words.size() > 1) index = 1;
    const unsigned bit = variant & 7;
    std::ptrdiff_t outputShift = 0, inputShift = 0;
    if (detail.side != Side::kInput)
      outputShift = PlantOnSide(report, *b.outputWords_, index, fault, variant, detail, bit);
    // On both sides a changed word's bits differ, or there were no fault.
    if (detail.side != Side::kOutput)
      inputShift = PlantOnSide(b.input_, *b.inputWords_, index, fault, variant, detail,
                               detail.side == Side::kBoth ? (bit + 1) & 7 : bit);
    placeAt(index, outputShift, inputShift);
    return placed;
  }
  const std::size_t at = std::max(ByteAt(place, report.size(), readSize), kStatedField);
  const std::size_t index = WordAt(*b.outputWords_, at);
  const Span word = (*b.outputWords_)[index];
  const Span inputWord = (*b.inputWords_)[index];
  placeAt(index, 0, 0);
  switch (fault) {
    case Fault::kDroppedWord:
      report.erase(word.start, word.size);
      break;
    case Fault::kAddedWord:
      report.insert(word.start, std::string(1 + variant % 9, 'x') + " ");
      placeAt(index, 2 + variant % 9, 0);
      break;
    case Fault::kWord255:
      report.replace(word.start, word.size, LongWord(255));
      b.input_.replace(inputWord.start, inputWord.size, LongWord(255));
      break;
    case Fault::kWord256:
      // In the output, in the input, or in both.
      if (variant % 3 != 1) report.replace(word.start, word.size, LongWord(256));
      if (variant % 3 != 0) b.input_.replace(inputWord.start, inputWord.size, LongWord(256));
      break;
    case Fault::kLineOverWidth: {
      // The line that holds the word: its length as the check counts it.
      const std::size_t begin = report.find_last_of("\r\n", word.start);
      const std::size_t start = begin == std::string::npos ? kStatedField : begin + 1;
      std::size_t end = report.find_first_of("\r\n", word.start);
      if (end == std::string::npos) end = report.size();
      const long long over =
          static_cast<long long>(b.width_) + 1 - static_cast<long long>(end - start);
      if (over > 0 && over <= 40000) report.insert(end, static_cast<std::size_t>(over), '\t');
      break;
    }
    case Fault::kRunOf1290: {
      // The run in front of the word becomes so many spaces (the stated value's field ends any
      // run).
      const std::size_t start = report.find_last_not_of(" \t", word.start - 1) + 1;
      report.replace(start, word.start - start, 1289 + variant % 4, ' ');
      placeAt(index,
              static_cast<std::ptrdiff_t>(1289 + variant % 4) -
                  static_cast<std::ptrdiff_t>(word.start - start),
              0);
      break;
    }
    default:
      break;
  }
  return placed;
}

// The faults that change the files once they are written.
void PlantInFiles(Pair& pair, Fault fault, unsigned variant, std::uint32_t place, Placed& placed) {
  const bool input = fault == Fault::kCutInput || (fault == Fault::kEndMark && variant & 1);
  const unsigned side = input ? kInputFile : kOutputFile;
  std::string& file = input ? pair.input : pair.output;
  const std::size_t at = ByteAt(place, file.size(), pair.readSize[side]);
  switch (fault) {
    case Fault::kCutOutput:
    case Fault::kCutInput:
      file.resize(at);
      break;
    case Fault::kEndMark:
      if (variant & 2) {
        file.insert(at, 1, '\x1a');
        if (at <= placed.start[side]) ++placed.start[side];
      } else if (at < file.size()) {
        file[at] = '\x1a';
      }
      break;
    default:
      break;
  }
}

// The read size a header's field gives: whole buffers, or reads of 1 to kShortestReadsSpan bytes.
std::size_t ReadSizeOf(unsigned field) {
  return field < kShortReads ? InStream::kBufferSize
                             : 1 + (field - kShortReads) % kShortestReadsSpan;
}

// A first read that puts a refill of `file`, read `readSize` bytes at a time,
// `offset` bytes after `start` (clamped to the file), as every later refill
// comes a read size after the one before.
std::size_t FirstReadFor(std::size_t start, int offset, std::size_t size, std::size_t readSize) {
  const long long at = std::clamp<long long>(static_cast<long long>(start) + offset, 1,
                                             static_cast<long long>(size));
  return static_cast<std::size_t>(at) % readSize;
}

}  // namespace

Pair Decode(const unsigned char* data, std::size_t size) {
  Pair pair;
  Decode(data, size, pair);
  return pair;
}

in_memory::Test TestOf(const Pair& pair) {
  in_memory::Test test(pair.input, pair.output, pair.answer);
  test.inputName = pair.inputName;
  for (unsigned file = 0; file < 3; ++file) {
    test.firstRead[file] = pair.firstRead[file];
    test.readSize[file] = pair.readSize[file];
    test.readAgain[file] = pair.readAgain[file];
  }
  return test;
}

std::string DescribeReads(const Pair& pair) {
  static const char* const kNames[3] = {"input", "output", "answer"};
  std::string text;
  for (unsigned file = 0; file < 3; ++file) {
    text += std::string(file ? ", " : "") + kNames[file] + " in reads of " +
            std::to_string(pair.readSize[file]);
    if (pair.firstRead[file]) text += " after one of " + std::to_string(pair.firstRead[file]);
    if (!pair.readAgain[file]) text += ", a pipe";
  }
  return text;
}

bool Pair::ReadWhole() const {
  for (unsigned file = 0; file < 3; ++file)
    if (firstRead[file] != 0 || readSize[file] != InStream::kBufferSize || !readAgain[file])
      return false;
  return true;
}

void Decode(const unsigned char* data, std::size_t size, Pair& pair) {
  Reader reader(data, size);
  pair.readSize[kOutputFile] = pair.readSize[kAnswerFile] = ReadSizeOf(reader.U16());
  const unsigned widthCode = reader.U8();
  const unsigned values = reader.U8(), ends = reader.U8(), faultByte = reader.U8();
  const std::uint32_t place = reader.U24();
  const int width = WidthOf(widthCode, reader.U8());
  const Detail detail = DetailOf(reader.U8());
  pair.readSize[kInputFile] = ReadSizeOf(reader.U16());
  const auto outputRefill = static_cast<std::int8_t>(reader.U8());
  const auto inputRefill = static_cast<std::int8_t>(reader.U8());
  const unsigned flags = reader.U8(), nameLength = reader.U8();
  pair.inputName = nameLength == 0 ? "input.txt" : LongWord(nameLength);
  for (unsigned file = 0; file < 3; ++file) pair.firstRead[file] = 0;
  pair.readAgain[kOutputFile] = !(flags & kOutputPipe);
  pair.readAgain[kInputFile] = !(flags & kInputPipe);
  pair.readAgain[kAnswerFile] = true;

  static const char* const kOutputLeads[8] = {"\r\n",     "\n",      " ",  "\t",
                                              "\r\n\r\n", " \t\r\n", "\r", "  "};
  static const char* const kOutputTails[8] = {"",   "\r\n", "\n",       " \r\n",
                                              "\r", "  ",   "\r\n\r\n", "\t"};
  static const char* const kInputEnds[4][2] = {
      {"\r\n", "\r\n"}, {"\n", ""}, {" ", "\n"}, {"\r", " \t"}};
  Builder b(width, kOutputLeads[ends & 7], kInputEnds[ends >> 6][0], pair);

  // The styles last from one chunk to the next, so that literal words and raw gaps fit in.
  WordStyle wordStyle(0);
  OutputStyle outputStyle(0);
  InputStyle inputStyle(0);
  SplitMix64 random(0);
  std::string word;
  for (unsigned chunk = 0; !reader.Empty() && !b.Full(); ++chunk) {
    switch (reader.U8() % 8) {
      case kLiteralChunk: {
        word = reader.Bytes(reader.U8() % 64 + 1);
        for (char& c : word) c = c == 26 ? c : WordByte(static_cast<unsigned char>(c));
        if (word.empty()) word = "w";
        b.StyledWord(random, word, outputStyle, inputStyle);
        break;
      }
      case kRawGapsChunk: {
        auto gap = [&] {
          std::string blanks = reader.Bytes(reader.U8() % 32);
          for (char& c : blanks) c = " \t\n\r"[static_cast<unsigned char>(c) & 3];
          return blanks.empty() ? std::string(" ") : blanks;
        };
        const std::string outGap = gap(), inGap = gap();
        Word(random, wordStyle, word);
        b.Add(word, outGap, inGap);
        break;
      }
      case kEdgeChunk: {
        const bool output = reader.U8() & 1;
        b.ToEdge(output, static_cast<std::int8_t>(reader.U8()),
                 pair.readSize[output ? kOutputFile : kInputFile]);
        break;
      }
      case kLongRunChunk: {
        const unsigned run = reader.U16();
        std::string gap(run & kLongestRun, ' ');
        if (run >> 15) gap.insert(gap.size() / 2, 1, '\t');
        Word(random, wordStyle, word);
        b.Add(word, gap.empty() ? "\t" : gap, " ");
        break;
      }
      default: {  // kinds 0 to 3: words
        const unsigned count = reader.U8();
        wordStyle = WordStyle(reader.U8());
        outputStyle = OutputStyle(reader.U8());
        inputStyle = InputStyle(reader.U8());
        random = SplitMix64(reader.U16() | std::uint64_t{chunk} << 16);
        const unsigned words = count < 192 ? count + 1 : (count - 191) * 600;
        for (unsigned i = 0; i < words && !b.Full(); ++i) {
          Word(random, wordStyle, word);
          b.StyledWord(random, word, outputStyle, inputStyle);
        }
        break;
      }
    }
  }
  b.Tails(kOutputTails[ends >> 3 & 7], kInputEnds[ends >> 6][1]);

  const auto fault = static_cast<Fault>(faultByte & 15);
  const unsigned variant = faultByte >> 4;
  const std::size_t sidesRead =
      pair.readSize[IsSided(fault) && detail.side == Side::kInput ? kInputFile : kOutputFile];
  Placed placed = PlantInReport(b, fault, variant, detail, place, sidesRead);
  const long long sum = support::GapCubes(std::string_view(pair.output).substr(kStatedField));
  const bool wrapped = values >> 7;
  const std::int32_t stated = Valued(sum + Offset(values & 7, 999983), wrapped);
  const std::int32_t jury = Valued(sum + Offset(values >> 3 & 7, -1000003), wrapped);
  pair.output.replace(0, kStatedField, StatedField(stated, values >> 6 & 1));
  pair.answer = std::to_string(jury) + "\r\n";
  PlantInFiles(pair, fault, variant, place, placed);
  if (flags & kOutputRefill)
    pair.firstRead[kOutputFile] = FirstReadFor(placed.start[kOutputFile], outputRefill,
                                               pair.output.size(), pair.readSize[kOutputFile]);
  if (flags & kInputRefill)
    pair.firstRead[kInputFile] = FirstReadFor(placed.start[kInputFile], inputRefill,
                                              pair.input.size(), pair.readSize[kInputFile]);
}

namespace {

// The width's code and high byte, the common form wherever there is one.
std::pair<std::uint8_t, std::uint8_t> WidthCode(int width) {
  for (unsigned code = 0; code < 8; ++code)
    if (WidthOf(code, 0) == width) return {static_cast<std::uint8_t>(code), 0};
  width = std::clamp(width, 0, 32767);
  if (width < 248) return {static_cast<std::uint8_t>(width + 8), 0};
  if (width < 256) return {static_cast<std::uint8_t>(width - 248), 1};
  return {static_cast<std::uint8_t>(width & 0xFF), static_cast<std::uint8_t>(width >> 8 << 1)};
}

}  // namespace

Encoder::Encoder(std::size_t readSize, int width, unsigned statedOffset, unsigned juryOffset) {
  std::uint16_t read = kWholeBuffers;
  if (readSize != 0 && readSize != InStream::kBufferSize)
    read = static_cast<std::uint16_t>(kShortReads + (readSize - 1) % kShortestReadsSpan);
  const auto [code, high] = WidthCode(width);
  bytes_.assign(kHeaderSize, '\0');
  bytes_[0] = static_cast<char>(read & 0xFF);
  bytes_[1] = static_cast<char>(read >> 8);
  bytes_[2] = static_cast<char>(code);
  bytes_[3] = static_cast<char>((statedOffset & 7) | (juryOffset & 7) << 3);
  bytes_[9] = static_cast<char>(high);
  // The input's reads as the output's.
  bytes_[11] = bytes_[0];
  bytes_[12] = bytes_[1];
}

Encoder& Encoder::HexStated() {
  bytes_[3] = static_cast<char>(bytes_[3] | 0x40);
  return *this;
}

Encoder& Encoder::Wrapped() {
  bytes_[3] = static_cast<char>(bytes_[3] | 0x80);
  return *this;
}

Encoder& Encoder::InputReads(std::size_t readSize) {
  std::uint16_t read = kWholeBuffers;
  if (readSize != 0 && readSize != InStream::kBufferSize)
    read = static_cast<std::uint16_t>(kShortReads + (readSize - 1) % kShortestReadsSpan);
  bytes_[11] = static_cast<char>(read & 0xFF);
  bytes_[12] = static_cast<char>(read >> 8);
  return *this;
}

Encoder& Encoder::RefillAt(bool output, std::int8_t offset) {
  bytes_[output ? 13 : 14] = static_cast<char>(offset);
  bytes_[15] = static_cast<char>(bytes_[15] | (output ? kOutputRefill : kInputRefill));
  return *this;
}

Encoder& Encoder::Pipe(bool output) {
  bytes_[15] = static_cast<char>(bytes_[15] | (output ? kOutputPipe : kInputPipe));
  return *this;
}

Encoder& Encoder::InputName(unsigned length) {
  bytes_[16] = static_cast<char>(length);
  return *this;
}

Encoder& Encoder::Ends(unsigned outputLead, unsigned outputTail, unsigned inputEnds) {
  bytes_[4] = static_cast<char>((outputLead & 7) | (outputTail & 7) << 3 | (inputEnds & 3) << 6);
  return *this;
}

Encoder& Encoder::Plant(Fault fault, unsigned variant, Place place, Detail detail) {
  bytes_[5] = static_cast<char>(static_cast<unsigned>(fault) | (variant & 15) << 4);
  const std::uint32_t where = place.value | std::uint32_t{place.nearEdge} << 23;
  bytes_[6] = static_cast<char>(where & 0xFF);
  bytes_[7] = static_cast<char>(where >> 8 & 0xFF);
  bytes_[8] = static_cast<char>(where >> 16);
  bytes_[10] = static_cast<char>(static_cast<unsigned>(detail.side) | (detail.byte & 15) << 2 |
                                 static_cast<unsigned>(detail.inGap) << 6);
  return *this;
}

Encoder& Encoder::Words(unsigned words, const Shape& shape, std::uint16_t seed) {
  const unsigned lengths = static_cast<unsigned>(shape.lengths);
  const unsigned word = (lengths & 7) | (lengths & 8) << 4 |
                        static_cast<unsigned>(shape.alphabet) << 3 |
                        static_cast<unsigned>(shape.odd) << 5;
  const unsigned output = static_cast<unsigned>(shape.spaces) |
                          static_cast<unsigned>(shape.tabs) << 3 |
                          static_cast<unsigned>(shape.ends) << 5 | unsigned{shape.extras} << 7;
  const unsigned input =
      static_cast<unsigned>(shape.separators) | static_cast<unsigned>(shape.perLine) << 2 |
      static_cast<unsigned>(shape.inputEnds) << 4 | unsigned{shape.inputExtras} << 6;
  while (words > 0) {
    // 1 to 192 words a chunk by their number, more in steps of 600.
    const unsigned count = words <= 192 ? words - 1 : std::min(191 + words / 600, 255u);
    const unsigned made = count < 192 ? count + 1 : (count - 191) * 600;
    for (unsigned b : {kWordsChunk, count, word, output, input, seed & 0xFFu, unsigned{seed} >> 8})
      bytes_ += static_cast<char>(b);
    words -= std::min(made, words);
    ++seed;
  }
  return *this;
}

Encoder& Encoder::Literal(std::string_view word) {
  bytes_ += static_cast<char>(kLiteralChunk);
  bytes_ += static_cast<char>((word.size() - 1) % 64);
  bytes_ += word.substr(0, 64);
  return *this;
}

Encoder& Encoder::RawGaps(std::string_view output, std::string_view input) {
  auto coded = [](std::string_view blanks) {
    std::string bytes(1, static_cast<char>(blanks.size() % 32));
    for (char c : blanks.substr(0, 31))
      bytes += static_cast<char>(c == ' ' ? 0 : c == '\t' ? 1 : c == '\n' ? 2 : 3);
    return bytes;
  };
  bytes_ += static_cast<char>(kRawGapsChunk);
  bytes_ += coded(output) + coded(input);
  return *this;
}

Encoder& Encoder::ToEdge(bool output, std::int8_t distance) {
  bytes_ += static_cast<char>(kEdgeChunk);
  bytes_ += static_cast<char>(output);
  bytes_ += static_cast<char>(distance);
  return *this;
}

Encoder& Encoder::LongRun(unsigned spaces, bool tab) {
  const unsigned run = std::min(spaces, kLongestRun) | unsigned{tab} << 15;
  bytes_ += static_cast<char>(kLongRunChunk);
  bytes_ += static_cast<char>(run & 0xFF);
  bytes_ += static_cast<char>(run >> 8);
  return *this;
}

}  // namespace checker::pairs
