// Fuzzer inputs that become whole tests: one input decodes into an input file
// and a contestant's output that hold the same words, each side with blanks of
// its own, a width, a stated value and a jury's value near the layout's true
// sum, and now and then one fault. So a mutated input still reaches deep into
// the check, where the implementations differ, instead of stopping at its
// first word.
//
// The form, every field read as 0 once the input runs out:
//   header: the output's read size (2 bytes), width, values, ends, fault, fault
//           place (3 bytes), the width's high byte, the fault's detail, the
//           input's read size (2 bytes), the output's refill and the input's
//           (each a signed offset from the placed word's start), the files'
//           flags (a refill placed, a file that cannot be read again), the
//           input's name length
//   then chunks, each a kind byte and its fields, until the input ends:
//     words:   count, word style, output gaps, input gaps, seed (2 bytes)
//     literal: length, that many bytes of one word (blank bytes made letters)
//     raw gaps: length, the output's next gap; length, the input's; then a word
//     to edge: side, distance: line breaks on that side up to a buffer's edge
//     long run: length and tab (2 bytes): the output's next gap, then a word
// The Encoder writes this form field by field, for the seeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/in_memory.h"

namespace checker::pairs {

/// One decoded test, and how each file is read: at most how many bytes its
/// first read returns (0: as the others) and each later one, and whether it
/// can be read again (a pipe cannot), each of input, output and answer; and
/// the input's name.
struct Pair {
  std::string input, output, answer;
  std::size_t firstRead[3] = {}, readSize[3] = {};
  bool readAgain[3] = {true, true, true};
  std::string inputName;
  /// Whether the checker reading the files whole, as it reads a file, sees this test.
  [[nodiscard]] bool ReadWhole() const;
};

/// The files' order in a Pair's arrays.
enum FileIndex : unsigned { kInputFile, kOutputFile, kAnswerFile };

/// The decoded test as the in-memory judge takes it; it holds views of `pair`.
in_memory::Test TestOf(const Pair& pair);
/// How the files are read, for a report: each one's reads, and which are pipes.
std::string DescribeReads(const Pair& pair);

/// Decodes any bytes at all; the output's report grows to about kMaxReport.
Pair Decode(const unsigned char* data, std::size_t size);
/// The same into `pair`, whose strings keep their room for the next input.
void Decode(const unsigned char* data, std::size_t size, Pair& pair);
inline constexpr std::size_t kMaxReport = 640 * 1024;  // five read buffers

/// Lengths, alphabets and odd bytes of the words a chunk makes. The lengths
/// from k81to199 on straddle the blocks' and the halves' sizes and the limit.
enum class Lengths : std::uint8_t {
  k1to4,
  k1to9,
  k1to12,
  k1to24,
  k1to2,
  k5to16,
  k30to80,
  k200to255,
  k81to199,
  k1to255,
  k24to40,
  k60to68,
  k120to136,
  k1to80,
  k185to200,
  k240to255
};
enum class Alphabet : std::uint8_t { kAscii, kCp866, kMixed, kAnyByte };
/// None; a control byte in one word of 64; that and a byte 26 in one of 4096; a control in one
/// of 8.
enum class Odd : std::uint8_t { kNone, kControls, kControlsAndEnd, kMany };

/// The output's gaps: how many spaces, how often tabs join them, how lines end,
/// and whether lines now and then get trailing spaces, an indent or a blank line after them.
enum class Spaces : std::uint8_t { kOne, kOneToo, k1to2, k1to3, k1to9, k0to3, k60to70, kTabHeavy };
enum class Tabs : std::uint8_t { kNever, kSometimes, kOften, kAlways };
enum class LineEnds : std::uint8_t { kLf, kCrLf, kCr, kMixed };

/// The input's separators, how many words make one of its lines, and its line breaks.
enum class Separators : std::uint8_t { kSpace, kSpaces, kSpacesAndTabs, kBreaks };
enum class PerLine : std::uint8_t { kOne, kThree, kTen, kUnbroken };

/// The planted faults; kinds 0 and 1 plant none. Those that take a side (the
/// detail's Side) plant on it, and find their word by the place in that
/// side's file. The fault's word is the placed word, which the refills are
/// placed from, on both sides (with no fault, the word the place names in the
/// output).
enum class Fault : std::uint8_t {
  kNone = 0,
  kSplitWord = 2,    // a blank (the detail's InGap: space, tab, LF, CR) put into a word (sided)
  kChangedWord = 3,  // one bit of a word's byte flipped (sided; on both, different bits)
  kDroppedWord,      // an output word left out
  kAddedWord,        // a word more in the output
  kWord255,          // a word of 255 bytes in both files
  kWord256,          // a word of 256 bytes: in the output, in the input, or in both
  kLineOverWidth,    // tabs at an output line's end take it one over the width
  kRunOf1290,        // an output run of 1289 to 1292 spaces
  kCutOutput,        // the output cut at a byte
  kCutInput,         // the input cut at a byte
  kEndMark,          // a byte 26 put into the output or the input
  kAppendedByte,     // the detail's byte after a word's last (sided)
  kMergedWords,      // the gap before a word taken out, so that it joins the one before (sided)
  kByteInGap,        // the detail's byte put into the gap before a word, where it says (sided)
};
static_assert(static_cast<unsigned>(Fault::kByteInGap) == 15, "a fault's kind is 4 bits");

/// The fault's detail: the side it plants on, the byte it puts in (one of
/// kOddBytes, none of them a blank or 26) and where in a gap. On both sides a
/// change is the same, which leaves the test valid, but for a changed word's bit.
enum class Side : std::uint8_t { kOutput, kInput, kBoth };
enum class InGap : std::uint8_t { kAfterWord, kMiddle, kBeforeWord, kForMiddleBlank };
inline constexpr char kOddBytes[16] = {'q', '\0',   '\x08', '\x0b', '\x0c', '\x0e', '\x1b', '\x1f',
                                       '!', '\x7f', '\x80', '\x89', '\x8a', '\x8d', '\xa0', '\xff'};
struct Detail {
  Side side = Side::kOutput;
  unsigned byte = 0;  // an index into kOddBytes
  InGap inGap = InGap::kAfterWord;
};

/// The blank a split word gets, by the detail's InGap.
inline constexpr char kSplitBlanks[4] = {' ', '\t', '\n', '\r'};

/// Where a fault or an edge goes: a byte of the file, or near a buffer's edge.
struct Place {
  bool nearEdge = false;
  std::uint32_t value =
      0;  // 23 bits: a byte (taken modulo the size); or edge number and signed offset
};
constexpr Place AtByte(std::uint32_t byte) { return {false, byte & 0x7FFFFF}; }
constexpr Place NearEdge(std::uint32_t edge, std::int8_t offset) {
  return {true, (edge & 0x7FFF) << 8 | static_cast<std::uint8_t>(offset)};
}

/// The styles of a words chunk.
struct Shape {
  Lengths lengths = Lengths::k1to12;
  Alphabet alphabet = Alphabet::kAscii;
  Odd odd = Odd::kNone;
  Spaces spaces = Spaces::k1to3;
  Tabs tabs = Tabs::kSometimes;
  LineEnds ends = LineEnds::kMixed;
  bool extras = false;
  Separators separators = Separators::kSpace;
  PerLine perLine = PerLine::kTen;
  LineEnds inputEnds = LineEnds::kMixed;
  bool inputExtras = false;
};

/// Writes fuzzer inputs in the form Decode reads.
class Encoder {
 public:
  /// readSize 0 reads whole buffers; `width` -1 to 32767; offsets of the
  /// stated and the jury's values 0 to 7: 0 to 4 none, 5 one more, 6 one less, 7 far off.
  Encoder(std::size_t readSize, int width, unsigned statedOffset = 0, unsigned juryOffset = 0);
  Encoder& HexStated();
  /// The stated and the jury's values wrapped to 32 bits, as a count in 32
  /// bits would have them, instead of held at the range's ends.
  Encoder& Wrapped();
  /// The input's reads: whole buffers with 0, else at most `readSize` bytes each.
  Encoder& InputReads(std::size_t readSize);
  /// A refill of the output's or the input's buffer `offset` bytes after the
  /// start of the placed word in that file (before it where negative).
  Encoder& RefillAt(bool output, std::int8_t offset);
  /// The output or the input cannot be read again, as a pipe cannot.
  Encoder& Pipe(bool output);
  /// The input's name, of `length` bytes (1 to 255; 0 for input.txt).
  Encoder& InputName(unsigned length);
  /// The output's blanks after the stated value (0 to 7) and at its end (0 to
  /// 7), and the input's around its report (0 to 3); see the decoder's tables.
  Encoder& Ends(unsigned outputLead, unsigned outputTail, unsigned inputEnds);
  Encoder& Plant(Fault fault, unsigned variant, Place place, Detail detail = {});

  /// About `words` words in this shape, in as many chunks as that takes.
  Encoder& Words(unsigned words, const Shape& shape, std::uint16_t seed);
  Encoder& Literal(std::string_view word);
  /// Blanks before the next word, each side up to 31 of them; the word has the last chunk's style.
  Encoder& RawGaps(std::string_view output, std::string_view input);
  Encoder& ToEdge(bool output, std::int8_t distance);
  /// Up to 32767 spaces, a tab amid them when `tab`.
  Encoder& LongRun(unsigned spaces, bool tab);

  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

/// What is wrong with the places of `judged`'s fault in `pair`'s files, held
/// to the decoder's own bytes: the quotes' lines, columns, texts and carets,
/// and each line and column the place lines tell; empty where nothing is.
[[nodiscard]] std::string MisplacedFault(const Pair& pair, const in_memory::Judgement& judged);

/// The seed corpus: named inputs in the shapes of the benchmark's tests, the
/// test tables' cases and each fault near the buffers' edges.
std::vector<std::pair<std::string, std::string>> Seeds();

}  // namespace checker::pairs
