// The places by the rule as the README states it, written for clarity, not speed.
#include "tests/support/places.h"

#include <algorithm>

namespace support {

namespace {

bool IsBreak(char c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || IsBreak(c); }

// The length of the UTF-8 character that `s` begins with, 0 for none.
std::size_t CharacterLength(std::string_view s) {
  if (s.empty()) return 0;
  const auto b = static_cast<unsigned char>(s[0]);
  const std::size_t n = b < 0x80         ? 1
                        : (b >> 5) == 6  ? 2
                        : (b >> 4) == 14 ? 3
                        : (b >> 3) == 30 ? 4
                                         : 0;
  return n <= s.size() ? n : 0;
}

}  // namespace

std::string_view DataOf(std::string_view file) { return file.substr(0, file.find('\x1a')); }

TextPlace PlaceOf(std::string_view data, std::size_t at) {
  // The data read as line breaks, each a CR LF or else a lone CR or LF, and
  // the words, each a run of bytes that are no blanks.
  TextPlace place;
  for (std::size_t i = 0; i < at; ++i) {
    if (IsBreak(data[i])) {
      if (data[i] == '\r' && i + 1 < at && data[i + 1] == '\n') ++i;
      ++place.line;
      place.lineStart = i + 1;
    } else if (!IsBlank(data[i]) && (i == 0 || IsBlank(data[i - 1]))) {
      ++place.wordsBefore;
    }
  }
  place.column = static_cast<std::int64_t>(at - place.lineStart) + 1;
  return place;
}

std::string WordFrom(std::string_view data, std::size_t at) {
  std::string word;
  while (at < data.size() && !IsBlank(data[at]) && word.size() < 255) word += data[at++];
  return word;
}

std::string LineBytesFrom(std::string_view data, std::size_t at, std::size_t most) {
  std::string line;
  while (at < data.size() && !IsBreak(data[at]) && line.size() < most) line += data[at++];
  return line;
}

Quoted QuoteOf(std::string_view file, std::string_view data, std::size_t at, std::size_t length) {
  const TextPlace place = PlaceOf(data, at);
  const std::size_t start = at - place.lineStart > 40 ? at - 40 : place.lineStart;
  const std::string rest = LineBytesFrom(data, start, 101);
  Quoted q;
  q.number = std::to_string(place.line);
  q.header = std::string(file) + ":" + q.number + ":" + std::to_string(place.column);
  q.bytes = rest.substr(0, 100);
  q.cutBefore = start > place.lineStart;
  q.cutAfter = rest.size() > 100;
  q.caret = at - start + (q.cutBefore ? 1 : 0);
  // The tildes go under the rest of the mark, as far as the line is shown.
  const std::size_t shownEnd = q.bytes.size() + (q.cutBefore ? 1 : 0);
  const std::size_t room = shownEnd > q.caret ? shownEnd - q.caret : 1;
  q.tildes = std::min(std::max<std::size_t>(length, 1), room) - 1;
  return q;
}

bool ShowsQuotedLine(std::string_view line, const Quoted& quote) {
  const std::string lead = " " + quote.number + " | ";
  if (!line.starts_with(lead)) return false;
  line.remove_prefix(lead.size());
  auto take = [&](std::string_view expected) {
    if (!line.starts_with(expected)) return false;
    line.remove_prefix(expected.size());
    return true;
  };
  if (quote.cutBefore && !take("…")) return false;
  for (const char c : quote.bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\t') {
      if (!take("→")) return false;
    } else if (b >= 0x20 && b < 0x7F) {
      if (!take(std::string_view(&c, 1))) return false;
    } else {
      const std::size_t n = CharacterLength(line);
      if (n == 0) return false;
      line.remove_prefix(n);
    }
  }
  if (quote.cutAfter && !take("…")) return false;
  return line.empty();
}

std::string CaretLine(const Quoted& quote) {
  return " " + std::string(quote.number.size(), ' ') + " | " + std::string(quote.caret, ' ') + "^" +
         std::string(quote.tildes, '~');
}

}  // namespace support
