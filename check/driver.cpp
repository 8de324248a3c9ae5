// The layout check driver: the stated sum against the jury's, the report word
// by word against the input, the width, and the stated sum against the layout.
#include "check/driver.h"

#include <cstdint>

#include "check/gap_scan.h"
#include "check/implementation.h"
#include "check/layout_rule.h"
#include "check/stretch_kernels.h"
#include "framework/framework.h"

namespace checker {

namespace {

template <class Scan>
[[noreturn]] void CheckLayoutWith(Scan bulk) {
  allowReadAtEof = true;
  bool juryBeaten = false;

  // The jury's files come first: a broken test fails whatever the contestant
  // wrote. Then the stated value is judged, before any of the report is read.
  const std::int32_t juryValue = answerFile.ReadInt32();
  LineMeter line;
  line.width = inputFile.ReadInt16();
  Scan::ScanGaps(line, inputFile, false);
  const std::int32_t statedValue = outputFile.ReadInt32();
  if (statedValue > juryValue)
    Quit(WrongAnswer, Concat(Decimal(statedValue), kInsteadOf, Decimal(juryValue)));
  if (statedValue < juryValue) juryBeaten = true;

  std::int64_t gapSum = 0;

  ShortString inputSpill, outputSpill;
  while (!inputFile.AtEof() && !outputFile.AtEof()) {
    bulk.QuickPasses(line, gapSum);
    if (inputFile.AtEof() || outputFile.AtEof()) break;
    gapSum = SaturatingAdd(gapSum, Scan::ScanGaps(line, outputFile, true));
    // The input's word is read first, so a long one is the checker's fault.
    const std::string_view inputWord = Scan::ReadWord(inputFile, inputSpill);
    const std::string_view outputWord = Scan::ReadWord(outputFile, outputSpill);
    line.lineLength = SaturatingAdd(line.lineLength, static_cast<std::int64_t>(outputWord.size()));
    if (!Scan::SameWords(inputWord, outputWord)) Quit(WrongAnswer, kReportChanged);
    Scan::ScanGaps(line, inputFile, false);
  }
  gapSum = SaturatingAdd(gapSum, Scan::ScanGaps(line, outputFile, true));
  // A last line that no line break follows is measured too.
  if (outputFile.AtEof()) line.EndLine();

  if (inputFile.AtEof() && !outputFile.AtEof()) Quit(WrongAnswer, kReportLonger);
  if (outputFile.AtEof() && !inputFile.AtEof()) Quit(WrongAnswer, kReportShorter);
  if (gapSum != statedValue) Quit(WrongAnswer, kWrongSum);
  // A valid layout better than the jury's: the test itself is wrong.
  if (juryBeaten) Quit(Fail, kBrokenTest);
  Quit(Ok, "");
}

}  // namespace

// The one place that turns an implementation into the code that runs it.
void CheckLayout() {
  switch (ChosenImplementation()) {
    case Implementation::Plain:
      CheckLayoutWith(ByteByByte{});
    case Implementation::Sixteen:
      CheckLayoutWith(Buffered(nullptr));
    case Implementation::PlainStretches:
      CheckLayoutWith(Buffered(&stretch::kPlainKernels));
    case Implementation::Avx2:
      CheckLayoutWith(Buffered(stretch::kAvx2Kernels));
  }
  __builtin_unreachable();
}

}  // namespace checker
