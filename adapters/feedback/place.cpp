// The place of each of the check's faults in words, the way its kind's row
// tells it, and how a byte offset reads as a line and a column.
#include "adapters/feedback/place.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "adapters/feedback/kinds.h"
#include "framework/messages.h"
#include "text/contract.h"
#include "text/cp866.h"

namespace checker::feedback {

namespace {

using std::string_view;

std::string Number(std::int64_t n) { return std::to_string(n); }

// Code page 866 bytes of a file as UTF-8, a tab shown as one character, "→",
// wherever a file's bytes are shown: in a quoted line it keeps the caret
// under its byte.
std::string Shown(string_view cp866, Refused refused) {
  std::string text;
  for (char byte : cp866) text += byte == '\t' ? std::string("→") : Utf8({&byte, 1}, refused);
  return text;
}

// Code page 866 bytes as UTF-8 in quotes, cut to kShownBytes with "…".
std::string Quoted(string_view cp866, Refused refused) {
  const std::string text = Shown(cp866.substr(0, kShownBytes), refused);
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
  text += Shown(shown, refused);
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
    // A line too long is marked where it passes W, up to its end; its bytes
    // end at the break, after the stated sum on the first line.
    if (RowOf(verdict.kind->id).place == PlaceWay::LongLine && p.limit && mark.where) {
      const std::int64_t begins =
          p.length
              ? std::max(p.output - std::max<std::int64_t>(*p.length, 0), mark.where->lineStart)
              : mark.where->lineStart;
      mark.offset = begins + std::max<std::int64_t>(*p.limit, 0);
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
  const InStream &output = run.outputFile, &input = run.inputFile;
  CHECKER_EXPECTS((p.output < 0 || output.IsOpen()) && (p.input < 0 || input.IsOpen()));

  // Each place is located once, by one pass over its file from the start.
  const std::optional<Location> out = p.output >= 0 ? Locate(output, p.output) : std::nullopt;
  const std::optional<Location> in = p.input >= 0 ? Locate(input, p.input) : std::nullopt;
  const std::string outAt = At(out, p.output), inAt = At(in, p.input);
  const bool inOutput = verdict.code == PresentationError && p.output >= 0;

  // The place as the kind's row tells it, or none where its facts are missing.
  auto told = [&]() -> std::optional<std::string> {
    switch (RowOf(verdict.kind->id).place) {  // GCOVR_EXCL_BR_LINE
      case PlaceWay::None:
        return std::nullopt;
      case PlaceWay::LongLine: {
        if (p.output < 0 || !p.length || !p.limit) return std::nullopt;
        const std::string w = Number(*p.limit);
        // The line's bytes end at the break; on the first line, the stated sum comes before them.
        const std::int64_t ends = p.output - std::max<std::int64_t>(*p.length, 0);
        const std::int64_t begins = out ? std::max(ends, out->lineStart) : ends;
        const bool afterTheSum = out && begins > out->lineStart;
        if (*p.limit < 0) {
          std::string line = "W is " + w + ", below 0: no line fits, not even an empty one";
          if (out) line += "; the first line ends at line " + Number(out->line) + " of the output";
          return line;
        }
        const std::string length = " is " + Number(*p.length) + " characters long, and W is " + w;
        std::optional<std::string> start;
        if (out && begins >= 0) start = LineFrom(output, begins, kShownBytes + 1);
        if (!start)
          return "the line that ends at byte " + Number(p.output) + " of the output" + length;
        return "line " + Number(out->line) + " of the output" +
               (afterTheSum ? ", after the stated sum," : "") + length + "; it begins " +
               Quoted(*start, refused);
      }
      case PlaceWay::ChangedWord: {
        if (p.output < 0 || p.input < 0) return std::nullopt;
        // The report's words are the input's but its width, which comes before them.
        std::string line;
        if (in) line = "word " + Number(in->wordsBefore) + " of the report: ";
        if (p.outputText && !p.outputText->Empty())
          line +=
              "the output has " + Quoted(*p.outputText, refused) + " at " + outAt + ", the input ";
        else
          line += "the output ends at " + outAt + ", where the input has ";
        if (p.inputText) line += Quoted(*p.inputText, refused) + " ";
        return line + "at " + inAt;
      }
      case PlaceWay::WordAfter: {
        if (p.output < 0) return std::nullopt;
        std::string line = "the first word after the report's end";
        if (const auto word = WordAt(output, p.output)) line += ", " + Quoted(*word, refused) + ",";
        return line + " is at " + outAt + " of the output";
      }
      case PlaceWay::MissingWord: {
        if (p.input < 0) return std::nullopt;
        const std::optional<std::int64_t> total = in ? WordsIn(input) : std::nullopt;
        std::string line = "the output";
        // The words before the missing one, and the input's words but its width.
        if (in && total)
          line += " has " + Number(in->wordsBefore - 1) + " of the report's " + Number(*total - 1) +
                  " words, and";
        if (p.output >= 0) line += " ends at " + outAt;
        line += "; the first missing word";
        if (const auto word = WordAt(input, p.input)) line += ", " + Quoted(*word, refused) + ",";
        return line + " is at " + inAt + " of the input";
      }
      case PlaceWay::StatedSum:
        if (!p.stated || !p.measured) return std::nullopt;
        return "the output states " + Number(*p.stated) + ", and its layout sums to " +
               Sum(*p.measured);
      case PlaceWay::BeatenJury:
        if (!p.stated || !p.measured || !p.jury) return std::nullopt;
        return "the output states " + Number(*p.stated) + ", its layout sums to " +
               Sum(*p.measured) + " as well, and the jury's answer is " + Number(*p.jury);
      case PlaceWay::SumAt:
        if (p.output < 0) return std::nullopt;
        return "the stated sum is at " + outAt + " of the output";
      case PlaceWay::OutputEnd:
        if (!inOutput) return std::nullopt;
        return "the output ends at " + outAt;
      case PlaceWay::TokenAt:
        if (!inOutput) return std::nullopt;
        return "the token is at " + outAt + " of the output";
      case PlaceWay::LongTokenAt:
        if (!inOutput) return std::nullopt;
        return "the word begins at " + outAt + " of the output";
      case PlaceWay::RestAt:
        if (!inOutput) return std::nullopt;
        return "what is left begins at " + outAt + " of the output";
    }
    return std::nullopt;  // GCOVR_EXCL_LINE
  };

  std::vector<std::string> lines;
  if (std::optional<std::string> line = told())
    lines.push_back(std::move(*line));
  else if (verdict.code == Fail && p.input >= 0)  // a fault in the input, of any kind
    lines.push_back("at " + inAt + " of the input");
  return lines;
}

}  // namespace checker::feedback
