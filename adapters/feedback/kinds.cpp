// The rows of the kinds of message: the framework's, then the check's.
#include "adapters/feedback/kinds.h"

namespace checker::feedback {

// Maps a kind of message to its row of Russian words, English meanings, way of telling the place
// and afterword. An overload for each enum picks the row in a switch, the variant overload
// dispatches to one of them, and EveryRow walks both enums by index. Rows are built anew on each
// call and hold views of literals and a pointer to the kind's object, so nothing is shared or
// changed.
KindRow RowOf(FrameworkKind kind) {
  using namespace messages;
  using enum FrameworkKind;
  using enum PlaceWay;
  switch (kind) {  // GCOVR_EXCL_BR_LINE
    case NoComment:
      // An empty meaning makes EnglishOf return nothing, so the Russian line gets no parentheses.
      return {"NoComment", kNoComment, {}};
    case OwnWords:
      return {"OwnWords", kOwnWords, {}};
    case MissingFile:
      return {"MissingFile", kMissingFile, "no output file", "the input or answer file is missing"};
    case OpenFailed:
      return {"OpenFailed", kOpenFailed, "a file that exists but cannot be opened"};
    case ReadError:
      return {"ReadError", kReadError, "a read error", "a read error in the test's file"};
    case ReadPastEnd:
      return {"ReadPastEnd", kReadPastEnd, "a read past the end of a file",
              "a read past the end of the test's file"};
    case TokenTooLong:
      return {"TokenTooLong", kTokenTooLong, "a word longer than 255 bytes",
              "a word or number longer than 255 bytes in the test's file", LongTokenAt};
    case NoNumber:
      return {"NoNumber", kNoNumber, "no stated sum",
              "the test's file ends before W or the jury's sum", OutputEnd};
    // %1 becomes the first part the files brought: a token abc gives “abc” is not an integer. Both
    // wordings need the marker, since EnglishOf picks one of them by whether the facts name a test
    // file.
    case NotANumber:
      return {"NotANumber",
              kNotANumber,
              "“%1” is not an integer",
              "“%1” is not an integer in the test's file",
              TokenAt,
              Afterword::ByteOrderMark};
    case TooBig:
      return {"TooBig", kTooBig, "W is outside -32768 to 32767"};
    case ExtraOutput:
      return {
          "ExtraOutput", kExtraOutput, "more than blanks after the end of the output", {}, RestAt};
    case BadCode:
      return {"BadCode", kBadCode, "an invalid verdict code"};
    case NoResultFile:
      return {"NoResultFile", kNoResultFile,
              "the result file cannot be written, or is one of the files read"};
    case ResultLocked:
      return {"ResultLocked", kResultLocked,
              "another process held the result file's lock for 5 seconds"};
    case Usage:
      return {"Usage", kUsage, "wrong arguments; the usage follows"};
  }
  return {"", kNoComment, {}};  // no kind of the framework's: GCOVR_EXCL_LINE
}

KindRow RowOf(CheckKind kind) {
  using enum CheckKind;
  using enum PlaceWay;
  switch (kind) {  // GCOVR_EXCL_BR_LINE
    case Above:
      // The numbers follow the order of the filled parts in the message: parts 12 and 10 read "the
      // stated sum 12 is above the jury's 10".
      return {"Above", kAbove, "the stated sum %1 is above the jury's %2", {}, SumAt};
    case LineTooLong:
      // LongLine also moves the caret in QuoteLines: with W 10 and a line of 14, it marks the last
      // 4 bytes.
      return {"LineTooLong", kLineTooLong, "a line is longer than W", {}, LongLine};
    case ReportChanged:
      return {"ReportChanged",
              kReportChanged,
              "a word differs, or words are missing before a final line break",
              {},
              ChangedWord};
    case ReportLonger:
      return {"ReportLonger", kReportLonger, "words after the end of the report", {}, WordAfter};
    case ReportShorter:
      return {"ReportShorter",
              kReportShorter,
              "the output ends before the report does",
              {},
              MissingWord};
    case WrongSum:
      return {"WrongSum", kWrongSum, "the stated sum is not the sum of the layout", {}, StatedSum};
    // The two BeatenJury values act apart: the place tells the three sums, while the afterword
    // alone makes JuryBeaten true and adds the closing line.
    case BrokenTest:
      return {"BrokenTest", kBrokenTest, "wrong test: a valid layout sums below the jury's answer",
              {},           BeatenJury,  Afterword::BeatenJury};
  }
  return {"", messages::kNoComment, {}};  // no kind of the check's: GCOVR_EXCL_LINE
}

KindRow RowOf(const KindId& kind) {
  if (const FrameworkKind* own = std::get_if<FrameworkKind>(&kind)) return RowOf(*own);
  return RowOf(std::get<CheckKind>(kind));
}

// The casts need both enums to number their kinds from 0 without gaps; an index with no enumerator
// would give the nameless fallback row.
std::vector<KindRow> EveryRow() {
  std::vector<KindRow> rows;
  for (std::size_t i = 0; i < kFrameworkKinds; ++i) rows.push_back(RowOf(FrameworkKind(i)));
  for (std::size_t i = 0; i < kCheckKinds; ++i) rows.push_back(RowOf(CheckKind(i)));
  return rows;
}

}  // namespace checker::feedback
