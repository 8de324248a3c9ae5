// The place of each of the check's faults in words: which facts each kind of
// message has, and how a byte offset reads as a line and a column.
#include "adapters/feedback/place.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "check/rule/layout_rule.h"
#include "framework/messages.h"
#include "text/contract.h"
#include "text/cp866.h"

namespace checker::feedback {

namespace {

using std::string_view;

using namespace messages;

std::string Number(std::int64_t n) { return std::to_string(n); }

// Code page 866 bytes as UTF-8 in quotes, cut to kShownBytes with "…".
std::string Quoted(string_view cp866, Refused refused) {
  const std::string text = Utf8(cp866.substr(0, kShownBytes), refused);
  return "\"" + text + (cp866.size() > kShownBytes ? "…\"" : "\"");
}

// Where a quote marks a file: from `offset`, `length` bytes (at least the caret's one).
struct Mark {
  const InStream* file;
  std::int64_t offset, length;
  std::optional<Location> where;  // of `offset`; nothing where the file cannot be read again
};

// The quote of a mark's line, cut around the mark: which of the run's files,
// the line's number and the column, the line, and the caret line under it.
void Quote(const Mark& mark, const Run& run, Refused refused, std::vector<std::string>& lines) {
  const std::optional<Location>& where = mark.where;
  if (!where) return;
  // Some context before the mark, and no more than kQuotedColumns in all.
  constexpr std::int64_t kBefore = 40;
  const std::int64_t start =
      mark.offset - where->lineStart > kBefore ? mark.offset - kBefore : where->lineStart;
  const std::optional<std::string> bytes =
      LineFrom(*mark.file, start, static_cast<std::size_t>(kQuotedColumns) + 1);
  if (!bytes) return;
  const bool cutBefore = start > where->lineStart;
  const bool cutAfter = bytes->size() > kQuotedColumns;
  const std::string_view shown = std::string_view(*bytes).substr(0, kQuotedColumns);
  std::string text = cutBefore ? "…" : "";
  // A tab shows as one character, so that the caret stays under its byte.
  for (char byte : shown) text += byte == '\t' ? std::string("→") : Utf8({&byte, 1}, refused);
  if (cutAfter) text += "…";
  // The caret under the mark's first byte, the tildes under the rest that is shown.
  const std::size_t column = static_cast<std::size_t>(mark.offset - start) + (cutBefore ? 1 : 0);
  const std::size_t end = shown.size() + (cutBefore ? 1 : 0);
  const std::size_t room = end > column ? end - column : 1;
  const std::size_t length =
      std::clamp<std::size_t>(static_cast<std::size_t>(std::max<std::int64_t>(mark.length, 1)), 1,
                              std::max<std::size_t>(room, 1));
  const std::string number = Number(where->line);
  lines.push_back(std::string(mark.file == &run.outputFile ? "output" : "input") + ":" + number +
                  ":" + Number(where->column));
  lines.push_back(" " + number + " | " + text);
  lines.push_back(" " + std::string(number.size(), ' ') + " | " + std::string(column, ' ') + "^" +
                  std::string(length - 1, '~'));
}

// "line L, column C", or "byte N" where the file could not be read again.
std::string At(const std::optional<Location>& where, std::int64_t offset) {
  if (!where) return "byte " + Number(offset);
  return "line " + Number(where->line) + ", column " + Number(where->column);
}

std::string Sum(std::int64_t sum) {
  if (sum == INT64_MAX) return "at least " + Number(sum) + " (the count stops there)";
  return Number(sum);
}

}  // namespace

std::vector<std::string> QuoteLines(const Verdict& verdict, const Run& run, Refused refused) {
  const Facts& p = verdict.facts;
  CHECKER_EXPECTS((p.output < 0 || run.outputFile.IsOpen()) &&
                  (p.input < 0 || run.inputFile.IsOpen()));
  std::vector<std::string> lines;
  auto word = [](const InStream& file, std::int64_t offset) -> std::int64_t {
    const std::optional<ShortString> at = WordAt(file, offset);
    return at ? static_cast<std::int64_t>(at->Length()) : 1;
  };
  if (p.output >= 0) {
    Mark mark{&run.outputFile, p.output, word(run.outputFile, p.output),
              Locate(run.outputFile, p.output)};
    // A line too long is marked where it passes W, up to its end, in the same line.
    if (verdict.kind == &kLineTooLong && p.figures[kWidth] && mark.where) {
      mark.offset = mark.where->lineStart + std::max<std::int64_t>(*p.figures[kWidth], 0);
      mark.length = p.output - mark.offset;
      mark.where->column = mark.offset - mark.where->lineStart + 1;
    }
    Quote(mark, run, refused, lines);
  }
  if (p.input >= 0)
    Quote({&run.inputFile, p.input, word(run.inputFile, p.input), Locate(run.inputFile, p.input)},
          run, refused, lines);
  return lines;
}

std::vector<std::string> PlaceLines(const Verdict& verdict, const Run& run, Refused refused) {
  const Facts& p = verdict.facts;
  const MessageKind* kind = verdict.kind;
  const InStream &output = run.outputFile, &input = run.inputFile;
  CHECKER_EXPECTS((p.output < 0 || output.IsOpen()) && (p.input < 0 || input.IsOpen()));
  auto figure = [&](Figure f) { return p.figures[f]; };
  std::vector<std::string> lines;

  // Each place is located once, by one pass over its file from the start.
  const std::optional<Location> out = p.output >= 0 ? Locate(output, p.output) : std::nullopt;
  const std::optional<Location> in = p.input >= 0 ? Locate(input, p.input) : std::nullopt;
  const std::string outAt = At(out, p.output), inAt = At(in, p.input);

  if (kind == &kLineTooLong && p.output >= 0 && figure(kLineLength) && figure(kWidth)) {
    const std::string length = " is " + Number(*figure(kLineLength)) +
                               " characters long, and W is " + Number(*figure(kWidth));
    std::optional<std::string> start;
    if (out) start = LineFrom(output, out->lineStart, kShownBytes + 1);
    if (out && start)
      lines.push_back("line " + Number(out->line) + " of the output" + length + "; it begins " +
                      Quoted(*start, refused));
    else
      lines.push_back("the line that ends at byte " + Number(p.output) + " of the output" + length);
  } else if (kind == &kReportChanged && p.output >= 0 && p.input >= 0) {
    // The report's words are the input's but its width, which comes before them.
    std::string line;
    if (in) line = "word " + Number(in->wordsBefore) + " of the report: ";
    if (p.outputText && !p.outputText->Empty())
      line += "the output has " + Quoted(*p.outputText, refused) + " at " + outAt + ", the input ";
    else
      line += "the output ends at " + outAt + ", where the input has ";
    if (p.inputText) line += Quoted(*p.inputText, refused) + " ";
    lines.push_back(line + "at " + inAt);
  } else if (kind == &kReportLonger && p.output >= 0) {
    std::string line = "the first word after the report's end";
    if (const auto word = WordAt(output, p.output)) line += ", " + Quoted(*word, refused) + ",";
    lines.push_back(line + " is at " + outAt + " of the output");
  } else if (kind == &kReportShorter && p.input >= 0) {
    const std::optional<std::int64_t> total = in ? WordsIn(input) : std::nullopt;
    std::string line = "the output";
    // The words before the missing one, and the input's words but its width.
    if (in && total)
      line += " has " + Number(in->wordsBefore - 1) + " of the report's " + Number(*total - 1) +
              " words, and";
    if (p.output >= 0) line += " ends at " + outAt;
    line += "; the first missing word";
    if (const auto word = WordAt(input, p.input)) line += ", " + Quoted(*word, refused) + ",";
    lines.push_back(line + " is at " + inAt + " of the input");
  } else if (kind == &kWrongSum && figure(kStatedSum) && figure(kMeasuredSum)) {
    lines.push_back("the output states " + Number(*figure(kStatedSum)) +
                    ", and its layout sums to " + Sum(*figure(kMeasuredSum)));
  } else if (kind == &kBrokenTest && figure(kStatedSum) && figure(kMeasuredSum) &&
             figure(kJurySum)) {
    lines.push_back("the output states " + Number(*figure(kStatedSum)) + ", its layout sums to " +
                    Sum(*figure(kMeasuredSum)) + " as well, and the jury's answer is " +
                    Number(*figure(kJurySum)));
  } else if (kind == &kAbove && p.output >= 0) {
    lines.push_back("the stated sum is at " + outAt + " of the output");
  } else if (verdict.code == PresentationError && p.output >= 0) {
    const std::string at = outAt + " of the output";
    if (kind == &kNoNumber) lines.push_back("the output ends at " + outAt);
    if (kind == &kNotANumber) lines.push_back("the token is at " + at);
    if (kind == &kTokenTooLong) lines.push_back("the word begins at " + at);
    if (kind == &kExtraOutput) lines.push_back("what is left begins at " + at);
  } else if (verdict.code == Fail && p.input >= 0) {
    lines.push_back("at " + inAt + " of the input");
  }
  return lines;
}

}  // namespace checker::feedback
