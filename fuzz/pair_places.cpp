// The places of a decoded test's fault against the decoder's own files: the
// line and column of each quote, its line's text and its caret, and every
// line and column the jury's place lines name, worked out apart from the
// place finder that every implementation shares (tests/support/places.h).
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/rule/layout_rule.h"
#include "fuzz/pairs.h"
#include "tests/support/places.h"

namespace checker::pairs {

namespace {

using std::string;
using std::string_view;

// "line L, column C" of a place.
string Told(const support::TextPlace& place) {
  return "line " + std::to_string(place.line) + ", column " + std::to_string(place.column);
}

// Where the output's stated sum ends: its digits belong to no line that is
// measured, so the first line measured begins there.
std::size_t StatedEnd(string_view output) {
  std::size_t at = 0;
  while (at < output.size() && IsBlank(static_cast<unsigned char>(output[at]))) ++at;
  return at + support::WordFrom(output, at).size();
}

}  // namespace

string MisplacedFault(const Pair& pair, const in_memory::Judgement& judged) {
  const Facts& facts = judged.facts;
  const string_view output = support::DataOf(pair.output), input = support::DataOf(pair.input);
  // A place is one of the file's data or the data's end.
  if (facts.output > std::int64_t(output.size()) || facts.input > std::int64_t(input.size()))
    return "a place past the data's end";
  // The quotes: of the output's place, then the input's, of each file that can be read again.
  std::vector<support::Quoted> quotes;
  if (facts.output >= 0 && pair.readAgain[kOutputFile]) {
    auto at = static_cast<std::size_t>(facts.output);
    std::size_t length = support::WordFrom(output, at).size();
    // A line too long is marked where it passes W, from where the line is
    // measured (after the stated sum on its line) up to where its fault was found.
    if (judged.comment == kLineTooLong.before && facts.limit) {
      std::size_t start = support::PlaceOf(output, at).lineStart;
      if (const std::size_t stated = StatedEnd(output); stated > start && stated <= at)
        start = stated;
      const std::size_t mark =
          start + static_cast<std::size_t>(std::max<std::int64_t>(*facts.limit, 0));
      length = at > mark ? at - mark : 0;
      at = mark;
    }
    quotes.push_back(support::QuoteOf("output", output, at, length));
  }
  if (facts.input >= 0 && pair.readAgain[kInputFile]) {
    const auto at = static_cast<std::size_t>(facts.input);
    quotes.push_back(support::QuoteOf("input", input, at, support::WordFrom(input, at).size()));
  }
  if (judged.quoteLines.size() != 3 * quotes.size()) return "not a quote of each place";
  for (std::size_t i = 0; i < quotes.size(); ++i) {
    const support::Quoted& q = quotes[i];
    if (judged.quoteLines[3 * i] != q.header) return "a quote's line and column, " + q.header;
    if (!support::ShowsQuotedLine(judged.quoteLines[3 * i + 1], q))
      return "a quoted line, of " + q.header;
    if (judged.quoteLines[3 * i + 2] != support::CaretLine(q))
      return "a caret, under " + q.header + " at column " + std::to_string(q.caret);
  }
  // Each line and column told is the output's place or the input's; a file's
  // first byte is placed without reading it again, so a pipe's too.
  std::vector<string> places;
  if (facts.output == 0 || (facts.output > 0 && pair.readAgain[kOutputFile]))
    places.push_back(Told(support::PlaceOf(output, static_cast<std::size_t>(facts.output))));
  if (facts.input == 0 || (facts.input > 0 && pair.readAgain[kInputFile]))
    places.push_back(Told(support::PlaceOf(input, static_cast<std::size_t>(facts.input))));
  for (const string& line : judged.placeLines) {
    for (std::size_t at = 0; (at = line.find("line ", at)) != string::npos; ++at) {
      const std::size_t end = line.find_first_not_of("0123456789", line.find(", column ", at) + 9);
      if (line.find(", column ", at) == string::npos) break;
      const string told = line.substr(at, end - at);
      if (std::find(places.begin(), places.end(), told) == places.end())
        return "a place told, " + told;
      at = end - 1;
    }
  }
  return {};
}

}  // namespace checker::pairs
