// The layout check driver, once for every way to read the report: the stated
// sum against the jury's, the report word by word against the input, the
// width, and the stated sum against the layout.
#pragma once

#include <concepts>
#include <cstdint>
#include <string_view>

#include "check/rule/layout_rule.h"
#include "check/rule/line_meter.h"
#include "framework/framework.h"

namespace checker {

/// A way to read the report. ScanGaps consumes the blanks at the stream's
/// position and returns the cubes of their gaps (the spaces of each run of
/// spaces and tabs on one line); with `countLength` (the contestant's output)
/// each space and tab adds to the line and each CR or LF ends it, while the
/// input is only skipped. ReadWord reads the next word, using `spill` where it
/// needs a copy; SameWords compares two words so read. QuickPasses may take
/// passes of the word loop in bulk from the output and the input, as many as
/// it can, and stops before one it cannot: whatever it leaves, or finds
/// against the rule, the loop meets byte-wise and judges.
template <class S>
concept ReadingStrategy = requires(S s, LineMeter& line, InStream& stream, ShortString& spill,
                                   std::int64_t& gapSum) {
  { S::ScanGaps(line, stream, true) } -> std::same_as<std::int64_t>;
  { S::ReadWord(stream, spill) } -> std::same_as<std::string_view>;
  { S::SameWords(std::string_view{}, std::string_view{}) } -> std::same_as<bool>;
  s.QuickPasses(line, gapSum, stream, stream);
};

/// Judges the contestant's layout against the input and the jury's sum,
/// reading the report with `bulk`, and ends the run through Quit in every case.
template <ReadingStrategy Strategy>
[[noreturn]] void CheckLayoutWith(Strategy bulk) {
  run.allowReadAtEof = true;
  bool juryBeaten = false;

  // The jury's files come first: a broken test fails whatever the contestant
  // wrote. Then the stated value is judged, before any of the report is read.
  const std::int32_t juryValue = run.answerFile.ReadInt32();
  LineMeter line;
  line.width = run.inputFile.ReadInt16();
  Strategy::ScanGaps(line, run.inputFile, false);
  const std::int32_t statedValue = run.outputFile.ReadInt32();
  Facts& facts = run.facts;  // the fault's facts, told before the run ends
  facts.stated = statedValue;
  facts.jury = juryValue;
  if (statedValue > juryValue) {
    facts.output = run.outputFile.TokenOffset();
    Quit(WrongAnswer, kAbove);
  }
  if (statedValue < juryValue) juryBeaten = true;

  std::int64_t gapSum = 0;

  ShortString inputSpill, outputSpill;
  while (!run.inputFile.AtEof() && !run.outputFile.AtEof()) {
    bulk.QuickPasses(line, gapSum, run.outputFile, run.inputFile);
    if (run.inputFile.AtEof() || run.outputFile.AtEof()) break;
    gapSum = SaturatingAdd(gapSum, Strategy::ScanGaps(line, run.outputFile, true));
    // The input's word is read first, so a long one is the checker's fault.
    const std::string_view inputWord = Strategy::ReadWord(run.inputFile, inputSpill);
    const std::string_view outputWord = Strategy::ReadWord(run.outputFile, outputSpill);
    line.lineLength = SaturatingAdd(line.lineLength, static_cast<std::int64_t>(outputWord.size()));
    if (!Strategy::SameWords(inputWord, outputWord)) [[unlikely]] {
      // Each word ends where its stream now stands.
      facts.input = run.inputFile.Offset() - static_cast<std::int64_t>(inputWord.size());
      facts.output = run.outputFile.Offset() - static_cast<std::int64_t>(outputWord.size());
      facts.inputText = ShortString(inputWord);
      facts.outputText = ShortString(outputWord);
      Quit(WrongAnswer, kReportChanged);
    }
    Strategy::ScanGaps(line, run.inputFile, false);
  }
  gapSum = SaturatingAdd(gapSum, Strategy::ScanGaps(line, run.outputFile, true));
  // A last line that no line break follows is measured too.
  if (run.outputFile.AtEof()) line.EndLine([] { return run.outputFile.Offset(); });

  if (run.inputFile.AtEof() && !run.outputFile.AtEof()) {
    facts.output = run.outputFile.Offset();
    Quit(WrongAnswer, kReportLonger);
  }
  if (run.outputFile.AtEof() && !run.inputFile.AtEof()) {
    facts.output = run.outputFile.Offset();
    facts.input = run.inputFile.Offset();
    Quit(WrongAnswer, kReportShorter);
  }
  // The sums are told, and the stated one is placed where it stands.
  facts.measured = gapSum;
  facts.output = run.outputFile.TokenOffset();
  if (gapSum != statedValue) Quit(WrongAnswer, kWrongSum);
  // A valid layout better than the jury's: the test itself is wrong.
  if (juryBeaten) Quit(Fail, kBrokenTest);
  Quit(Ok);
}

}  // namespace checker
