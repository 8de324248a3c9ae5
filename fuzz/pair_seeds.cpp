// The seeds: the benchmark's shapes of text, the cases of the test tables, and
// each fault and each awkward blank where the buffers end.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/pairs.h"

namespace checker::pairs {

namespace {

// Words enough for about five buffers of 128 KiB, and for about two.
constexpr unsigned kManyWords = 76800, kSomeWords = 30000;

// Where the first word of the output that ends at or after byte `at` of what
// `e` decodes into ends, for a fault put right after a word.
std::uint32_t AfterAWord(const Encoder& e, std::size_t at) {
  const Pair pair =
      Decode(reinterpret_cast<const unsigned char*>(e.Bytes().data()), e.Bytes().size());
  auto blank = [&](std::size_t i) {
    return std::string_view(" \t\r\n").find(pair.output[i]) != std::string_view::npos;
  };
  while (at < pair.output.size() && blank(at)) ++at;
  while (at < pair.output.size() && !blank(at)) ++at;
  return static_cast<std::uint32_t>(at);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> Seeds() {
  std::vector<std::pair<std::string, std::string>> seeds;
  auto add = [&](const char* name, const Encoder& e) { seeds.emplace_back(name, e.Bytes()); };

  // The benchmark's test: width 80, words of 1 to 12 letters, gaps of 1 to 3
  // with a tab now and then, LF and CR LF, ten words to an input line.
  const Shape bench{};
  add("bench", Encoder(0, 80).Words(kManyWords, bench, 1));

  // The shapes the fast path's speed is measured on.
  Shape s;
  s = {.lengths = Lengths::k1to4,
       .spaces = Spaces::kOne,
       .tabs = Tabs::kNever,
       .ends = LineEnds::kLf};
  add("words-1-4-single-lf", Encoder(0, 80).Words(kSomeWords, s, 2));
  s = {.lengths = Lengths::k1to9,
       .spaces = Spaces::kOne,
       .tabs = Tabs::kNever,
       .ends = LineEnds::kCr};
  add("width-16-cr", Encoder(0, 16).Words(kSomeWords, s, 3));
  s = {.lengths = Lengths::k1to9,
       .spaces = Spaces::kOne,
       .tabs = Tabs::kNever,
       .ends = LineEnds::kLf};
  add("words-1-9-single-lf", Encoder(0, 80).Words(kSomeWords, s, 4));
  s.ends = LineEnds::kCrLf;
  add("words-1-9-single-crlf", Encoder(0, 80).Words(kSomeWords, s, 5));
  s = {.lengths = Lengths::k1to12,
       .spaces = Spaces::k1to3,
       .tabs = Tabs::kNever,
       .ends = LineEnds::kCrLf};
  add("gaps-1-3-crlf", Encoder(0, 80).Words(kSomeWords, s, 6));
  s = {.lengths = Lengths::k1to9,
       .alphabet = Alphabet::kCp866,
       .spaces = Spaces::k1to2,
       .ends = LineEnds::kCrLf};
  add("cp866-gaps-1-2-crlf", Encoder(0, 80).Words(kSomeWords, s, 7));
  s = {.lengths = Lengths::k1to9, .spaces = Spaces::kTabHeavy, .tabs = Tabs::kOften};
  add("tab-heavy", Encoder(0, 80).Words(kSomeWords, s, 8));
  s = {.lengths = Lengths::k1to24, .perLine = PerLine::kUnbroken};
  add("width-255-words-1-24-one-input-line", Encoder(0, 255).Words(kSomeWords, s, 9));
  s = {.lengths = Lengths::k1to12, .separators = Separators::kBreaks, .inputEnds = LineEnds::kCr};
  add("input-a-word-a-line", Encoder(0, 80).Words(kSomeWords, s, 10));

  // The random tests of the fast path: short reports of words with odd bytes,
  // blanks of every kind, widths from below zero up, a long run now and then.
  s = {.lengths = Lengths::k1to12,
       .odd = Odd::kMany,
       .spaces = Spaces::k0to3,
       .tabs = Tabs::kOften,
       .extras = true,
       .separators = Separators::kSpacesAndTabs,
       .perLine = PerLine::kThree,
       .inputExtras = true};
  add("odd-bytes", Encoder(0, 40).Words(40, s, 11));
  add("odd-bytes-negative-width", Encoder(0, -1).Words(30, s, 12));
  add("odd-bytes-long-run",
      Encoder(0, 32767).Words(20, s, 13).LongRun(700, false).Words(20, s, 14));
  s = {.lengths = Lengths::k200to255, .alphabet = Alphabet::kAnyByte};
  add("long-words-any-byte", Encoder(0, 255).Words(600, s, 15));
  // The long tests: thousands of words, narrow, common and wide lines, gaps
  // of 60 blanks or more among short ones, words of 30 to 80 bytes.
  Shape narrow{.lengths = Lengths::k1to12, .alphabet = Alphabet::kMixed, .extras = true};
  Shape wide = narrow;
  wide.spaces = Spaces::k60to70;
  add("stretch-narrow",
      Encoder(0, 30).Words(8000, narrow, 16).Words(40, wide, 17).Words(8000, narrow, 18));
  add("stretch-wide-runs",
      Encoder(0, 120).Words(5000, narrow, 19).Words(300, wide, 20).Words(5000, narrow, 21));
  s = {.lengths = Lengths::k30to80, .alphabet = Alphabet::kMixed};
  add("stretch-long-words", Encoder(0, 255).Words(4000, s, 22));

  // The rules' own small cases.
  add("empty-report", Encoder(0, 80).Ends(7, 5, 0));
  add("two-spaces", Encoder(0, 80).Literal("a").RawGaps("  ", " "));
  add("space-tab-space", Encoder(0, 80).Literal("a").RawGaps(" \t ", " "));
  add("space-cr-lf-space-space", Encoder(0, 80).Literal("a").RawGaps(" \r\n  ", "\n"));
  add("line-at-width", Encoder(0, 5).Ends(0, 0, 1).Literal("abcde").Literal("fghij"));
  add("line-one-over-width",
      Encoder(0, 5).Literal("abcde").Plant(Fault::kLineOverWidth, 0, AtByte(0)));
  add("stated-above-jury", Encoder(0, 80, 5, 0).Words(100, bench, 23));
  add("jury-beaten", Encoder(0, 80, 0, 5).Words(100, bench, 24));
  add("stated-below-sum", Encoder(0, 80, 6, 6).Words(100, bench, 25));
  add("far-off", Encoder(0, 80, 7, 0).HexStated().Words(100, bench, 26));
  add("run-of-1290",
      Encoder(0, 32767).Words(50, bench, 27).Plant(Fault::kRunOf1290, 1, AtByte(200)));
  add("first-line-spaces", Encoder(0, 80).Ends(7, 3, 2).Words(50, bench, 28));

  // Each fault where a buffer ends; a sided one's edge is its side's.
  const struct {
    const char* name;
    Fault fault;
    unsigned variant;
    Place place;
    Detail detail = {};
  } kFaults[] = {
      {"changed-word-at-edge", Fault::kChangedWord, 3, NearEdge(1, 0)},
      {"dropped-word-at-edge", Fault::kDroppedWord, 0, NearEdge(1, -3)},
      {"added-word-at-edge", Fault::kAddedWord, 2, NearEdge(1, 2)},
      {"word-255-across-edge", Fault::kWord255, 0, NearEdge(1, -100)},
      {"word-256-output-at-edge", Fault::kWord256, 0, NearEdge(1, -128)},
      {"word-256-input-at-edge", Fault::kWord256, 1, NearEdge(1, -60)},
      {"line-over-width-at-edge", Fault::kLineOverWidth, 0, NearEdge(1, -20)},
      {"run-of-1291-across-edge", Fault::kRunOf1290, 2, NearEdge(1, -120)},
      {"output-cut-at-edge", Fault::kCutOutput, 0, NearEdge(1, 0)},
      {"output-cut-before-edge", Fault::kCutOutput, 0, NearEdge(1, -1)},
      {"input-cut-at-edge", Fault::kCutInput, 0, NearEdge(1, 1)},
      {"end-mark-last-in-buffer", Fault::kEndMark, 0, NearEdge(1, -1)},
      {"end-mark-first-in-buffer", Fault::kEndMark, 2, NearEdge(1, 0)},
      {"input-end-mark-at-edge", Fault::kEndMark, 1, NearEdge(1, -1)},
      {"input-changed-word-at-edge", Fault::kChangedWord, 2, NearEdge(1, 0), {Side::kInput}},
      {"both-changed-word-at-edge", Fault::kChangedWord, 5, NearEdge(1, -2), {Side::kBoth}},
      {"byte-appended-at-edge", Fault::kAppendedByte, 0, NearEdge(1, -1), {.byte = 0}},
      {"input-byte-appended-at-edge", Fault::kAppendedByte, 0, NearEdge(1, 0), {Side::kInput, 10}},
      {"words-merged-at-edge", Fault::kMergedWords, 0, NearEdge(1, 0)},
      {"input-words-merged-at-edge", Fault::kMergedWords, 0, NearEdge(1, 1), {Side::kInput}},
  };
  for (const auto& f : kFaults)
    add(f.name,
        Encoder(0, 80).Words(kSomeWords, bench, 29).Plant(f.fault, f.variant, f.place, f.detail));

  // A byte put into a gap at each of its places; 0x8A and 0xA0 are a blank with the top bit set.
  const struct {
    const char* name;
    Side side;
    InGap where;
    unsigned byte;  // of kOddBytes
    std::int8_t offset;
  } kInGaps[] = {
      {"byte-after-word-at-edge", Side::kOutput, InGap::kAfterWord, 3, 0},
      {"byte-amid-gap-at-edge", Side::kOutput, InGap::kMiddle, 14, -1},
      {"byte-before-word-at-edge", Side::kOutput, InGap::kBeforeWord, 11, 0},
      {"byte-for-blank-at-edge", Side::kOutput, InGap::kForMiddleBlank, 1, 0},
      {"input-byte-amid-gap-at-edge", Side::kInput, InGap::kMiddle, 4, 0},
  };
  for (const auto& g : kInGaps)
    add(g.name, Encoder(0, 80)
                    .Words(kSomeWords, bench, 29)
                    .Plant(Fault::kByteInGap, 0, NearEdge(1, g.offset), {g.side, g.byte, g.where}));

  // Widths past a byte, words from 81 to 199 bytes, and runs of thousands of spaces.
  s = {.lengths = Lengths::k81to199, .alphabet = Alphabet::kMixed, .perLine = PerLine::kThree};
  add("width-248-words-81-199", Encoder(0, 248).Words(3000, s, 42));
  add("width-254-word-appended", Encoder(0, 254)
                                     .Words(3000, s, 43)
                                     .Plant(Fault::kAppendedByte, 0, AtByte(90000), {.byte = 8}));
  s = {.lengths = Lengths::k240to255, .alphabet = Alphabet::kAnyByte};
  add("width-256-words-240-255", Encoder(0, 256).Words(600, s, 44));
  s = {.lengths = Lengths::k1to80, .spaces = Spaces::k1to9, .extras = true};
  add("width-1000", Encoder(0, 1000).Words(5000, s, 45));
  add("width-32766-runs-past-3000", Encoder(0, 32766)
                                        .Words(200, bench, 46)
                                        .LongRun(3000, false)
                                        .Words(200, bench, 47)
                                        .LongRun(3001, true)
                                        .Words(20, bench, 48)
                                        .LongRun(20000, false)
                                        .Words(20, bench, 49));
  add("run-of-32767-over-width", Encoder(0, 32767).Words(20, bench, 50).LongRun(32767, false));
  s = {.lengths = Lengths::k60to68, .spaces = Spaces::kOne, .tabs = Tabs::kNever};
  add("words-around-a-block", Encoder(0, 200).Words(kSomeWords / 4, s, 51));
  s.lengths = Lengths::k120to136;
  add("words-around-two-blocks", Encoder(0, 255).Words(kSomeWords / 8, s, 52));

  // Blanks split by a buffer's edge: CR LF, a long run, a word of 255, a tab.
  add("output-cr-lf-split", Encoder(0, 80)
                                .Words(kSomeWords, bench, 30)
                                .ToEdge(true, 1)
                                .RawGaps("\r\n", " ")
                                .Words(200, bench, 31));
  add("input-cr-lf-split", Encoder(0, 80)
                               .Words(kSomeWords, bench, 32)
                               .ToEdge(false, 1)
                               .RawGaps(" ", "\r\n")
                               .Words(200, bench, 33));
  add("run-across-edge", Encoder(0, 32767)
                             .Words(kSomeWords, bench, 34)
                             .ToEdge(true, 40)
                             .LongRun(100, true)
                             .Words(200, bench, 35));
  s = {.lengths = Lengths::k200to255};
  add("long-word-across-edge", Encoder(0, 255)
                                   .Words(kSomeWords, bench, 36)
                                   .ToEdge(true, 100)
                                   .Words(3, s, 37)
                                   .Words(100, bench, 38));
  add("word-ends-at-edge", Encoder(0, 80)
                               .Words(kSomeWords, bench, 39)
                               .ToEdge(true, -1)
                               .Literal("edge")
                               .Words(100, bench, 40));

  // Short reads, as from a pipe: the edges come every few bytes.
  for (const std::size_t read : {4096u, 333u, 64u, 17u, 1u}) {
    std::string name = "reads-of-" + std::to_string(read);
    add(name.c_str(),
        Encoder(read, 80).Words(read < 64 ? 300 : 3000, bench, static_cast<std::uint16_t>(read)));
  }
  s = {.lengths = Lengths::k1to4, .spaces = Spaces::k60to70, .tabs = Tabs::kOften};
  add("reads-of-4096-long-gaps",
      Encoder(4096, 32767).Words(2000, s, 41).Plant(Fault::kChangedWord, 1, NearEdge(3, 5)));

  // A refill of one file inside a word where the other file has a blank in
  // it: the output's word split by each blank where the input's refill splits
  // it (and the converse), after 1 to 3 of its bytes, in whole buffers and in
  // reads of 64; the refill also just before the word and in its gap.
  static const char* const kBlankNames[4] = {"space", "tab", "lf", "cr"};
  s = {.lengths = Lengths::k5to16, .spaces = Spaces::k1to3, .tabs = Tabs::kSometimes};
  for (const bool outputSplit : {true, false}) {
    for (unsigned blank = 0; blank < 4; ++blank) {
      for (const std::int8_t split : {1, 2, 3}) {
        const std::string name = std::string(outputSplit ? "output" : "input") + "-" +
                                 kBlankNames[blank] + "-where-a-refill-splits-the-word-after-" +
                                 std::to_string(split);
        const Detail detail{outputSplit ? Side::kOutput : Side::kInput, 0,
                            static_cast<InGap>(blank)};
        Encoder e(split == 2 ? 64 : 0, 80);
        e.Words(3000, s, static_cast<std::uint16_t>(60 + blank))
            .Plant(Fault::kSplitWord, static_cast<unsigned>(split - 1), AtByte(9000 + 700u * blank),
                   detail)
            .RefillAt(!outputSplit, split);
        add(name.c_str(), e);
      }
    }
  }
  for (const std::int8_t offset : {0, -1, -2}) {
    const std::string name =
        "output-blank-where-the-input-refills-" + std::to_string(-offset) + "-before-the-word";
    add(name.c_str(), Encoder(0, 80)
                          .Words(3000, s, 64)
                          .Plant(Fault::kSplitWord, 0, AtByte(20000))
                          .RefillAt(false, offset)
                          .RefillAt(true, static_cast<std::int8_t>(offset + 1)));
  }
  add("both-split-where-both-refill", Encoder(0, 80)
                                          .Words(3000, s, 65)
                                          .Plant(Fault::kSplitWord, 1, AtByte(15000), {Side::kBoth})
                                          .RefillAt(true, 2)
                                          .RefillAt(false, 2));

  // Faults placed just after a refill of each file, so that their offsets
  // count the buffers before; in whole buffers, in reads of 333 and 100, and
  // with the output or the input a pipe, which is placed by byte offset.
  const struct {
    const char* name;
    Fault fault;
    unsigned variant;
    Detail detail = {};
  } kPlaced[] = {
      {"changed-word", Fault::kChangedWord, 2},
      {"input-changed-word", Fault::kChangedWord, 2, {Side::kInput}},
      {"line-over-width", Fault::kLineOverWidth, 0},
      {"dropped-word", Fault::kDroppedWord, 0},
      {"added-word", Fault::kAddedWord, 1},
      {"output-cut", Fault::kCutOutput, 0},
      {"word-256-output", Fault::kWord256, 0},
      {"word-256-input", Fault::kWord256, 1},
      {"byte-in-gap", Fault::kByteInGap, 0, {Side::kOutput, 4, InGap::kMiddle}},
  };
  for (const auto& f : kPlaced) {
    for (const unsigned way : {0u, 1u, 2u, 3u}) {
      static const char* const kWays[4] = {"", "-reads-of-333", "-output-pipe", "-input-pipe"};
      const std::string name = std::string(f.name) + "-after-refills" + kWays[way];
      Encoder e(way == 1 ? 333 : 0, 60);
      if (way == 1) e.InputReads(100);
      e.Words(kSomeWords / 4, bench, 66).Plant(f.fault, f.variant, AtByte(40000), f.detail);
      e.RefillAt(true, -2).RefillAt(false, -3);
      if (way >= 2) e.Pipe(way == 2);
      add(name.c_str(), e);
    }
  }

  // A line too long whose tabs, at its end, a refill splits.
  for (const std::size_t read : {2u, 3u})
    add(("line-over-width-tabs-in-reads-of-" + std::to_string(read)).c_str(),
        Encoder(read, 80).Words(400, bench, 78).Plant(Fault::kLineOverWidth, 0, AtByte(1500)));

  // Sums past 2^31 through the sixteen-byte passes: a run of 1290 spaces
  // (whose cube is just below it) and then thousands of gaps of up to nine;
  // and sums past 2^32 with the values wrapped, as a count in 32 bits would have them.
  s = {.lengths = Lengths::k1to9, .spaces = Spaces::k1to9, .tabs = Tabs::kNever};
  add("sum-crosses-2-31-in-the-sixteen-byte-passes",
      Encoder(0, 32767).LongRun(1290, false).Words(kSomeWords, s, 67));
  add("sum-crosses-2-31-in-reads-of-100",
      Encoder(100, 32767).LongRun(1290, false).Words(kSomeWords, s, 68));
  Encoder wrapped(0, 32767);
  wrapped.Wrapped();
  for (int run = 0; run < 3; ++run) wrapped.LongRun(1290, run == 1).Words(1000, s, 69);
  add("sum-wraps-32-bits-stated-as-wrapped", wrapped);
  add("sum-wraps-32-bits-jury-beaten-as-wrapped", Encoder(0, 32767, 0, 5)
                                                      .Wrapped()
                                                      .LongRun(1290, false)
                                                      .Words(50, s, 70)
                                                      .LongRun(1290, false)
                                                      .Words(50, s, 71)
                                                      .LongRun(1290, false)
                                                      .Words(2000, s, 72));

  // A failure placed in the input, by its line or, from a pipe, its byte; and
  // the report shorter where the input's data ends at a byte 26 in a word,
  // which the count of its words stops at.
  add("input-word-256-split-by-a-refill", Encoder(0, 80)
                                              .Words(3000, bench, 73)
                                              .Plant(Fault::kWord256, 1, AtByte(9000))
                                              .RefillAt(false, 100));
  add("input-word-256-in-a-pipe",
      Encoder(0, 80).Words(3000, bench, 74).Plant(Fault::kWord256, 1, AtByte(9000)).Pipe(false));
  Encoder shorter(0, 80);
  shorter.Words(200, bench, 75)
      .Literal(
          "en\x1a"
          "d")
      .Words(200, bench, 76);
  add("report-shorter-input-ends-at-26",
      shorter.Plant(Fault::kEndMark, 2, AtByte(AfterAWord(shorter, 600))));

  // Faults placed after every mix of line ends on both sides, so that the
  // places are held to the decoded files where a line count goes wrong: a
  // lone CR that an LF follows later, CR CR LF, LF CR.
  const std::pair<const char*, Fault> afterMixedEnds[] = {
      {"changed-word", Fault::kChangedWord}, {"split-word", Fault::kSplitWord},
      {"dropped-word", Fault::kDroppedWord}, {"line-over-width", Fault::kLineOverWidth},
      {"cut-output", Fault::kCutOutput},     {"appended-byte", Fault::kAppendedByte},
  };
  for (const auto& [fault, kind] : afterMixedEnds) {
    Encoder mixed(0, 80);
    mixed.Words(30, bench, 90)
        .RawGaps("\r", "\r")
        .Words(3, bench, 91)
        .RawGaps("\r\r\n", "\n\r")
        .Words(3, bench, 92)
        .RawGaps("\n\r", "\r\r\n")
        .Words(30, bench, 93);
    const std::string name = std::string("mixed-line-ends-then-") + fault;
    add(name.c_str(), mixed.Plant(kind, 0, AtByte(AfterAWord(mixed, 400)), {.side = Side::kBoth}));
  }

  // The input's name where the failure's comment reaches its 255 bytes: cut
  // in the name, at its closing parenthesis, and just short of it.
  for (const unsigned length : {100u, 212u, 213u, 214u, 215u, 255u}) {
    const std::string name = "input-named-" + std::to_string(length) + "-bytes-word-256";
    add(name.c_str(), Encoder(0, 80)
                          .InputName(length)
                          .Words(300, bench, 77)
                          .Plant(Fault::kWord256, 1, AtByte(1000)));
  }
  return seeds;
}

}  // namespace checker::pairs
