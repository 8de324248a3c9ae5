// Lines, columns and words, by one pass from the file's start.
#include "framework/locate.h"

#include "text/char_set.h"
#include "text/end_mark.h"

namespace checker {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Calls `step(offset, byte)` for each byte of the data up to `end` (a byte 26
// ends the data), reading `stream`'s file again; false where it cannot be read.
template <class Step>
bool EachByte(const InStream& stream, std::int64_t end, Step step) {
  // Not on the stack, which may be as small as 32 KiB.
  static unsigned char chunk[kChunk];
  for (std::int64_t at = 0; at < end;) {
    const std::ptrdiff_t n = stream.ReadAt(at, chunk, kChunk);
    if (n < 0) return false;
    if (n == 0) return true;
    for (std::ptrdiff_t i = 0; i < n && at < end; ++i, ++at) {
      if (chunk[i] == EofMark) return true;
      step(at, chunk[i]);
    }
  }
  return true;
}

// The lines and the words as the bytes go by.
struct Counter {
  Location where;
  bool afterCr = false, inWord = false;

  void Step(std::int64_t at, unsigned char b) {
    // The LF of a CR LF ends no second line; it only moves the line's start.
    if (b == '\r' || b == '\n') {
      if (!(b == '\n' && afterCr)) ++where.line;
      where.lineStart = at + 1;
    }
    afterCr = b == '\r';
    const bool word = !Blanks.Contains(b);
    if (word && !inWord) ++where.wordsBefore;
    inWord = word;
  }
};

}  // namespace

std::optional<Location> Locate(const InStream& stream, std::int64_t offset) {
  Counter count;
  if (!EachByte(stream, offset, [&](std::int64_t at, unsigned char b) { count.Step(at, b); }))
    return std::nullopt;
  count.where.column = offset - count.where.lineStart + 1;
  return count.where;
}

std::optional<std::int64_t> WordsIn(const InStream& stream) {
  Counter count;
  if (!EachByte(stream, INT64_MAX, [&](std::int64_t at, unsigned char b) { count.Step(at, b); }))
    return std::nullopt;
  return count.where.wordsBefore;
}

std::optional<ShortString> WordAt(const InStream& stream, std::int64_t offset) {
  unsigned char bytes[ShortString::kCapacity];
  const std::ptrdiff_t n = stream.ReadAt(offset, bytes, sizeof bytes);
  if (n < 0) return std::nullopt;
  ShortString word;
  for (std::ptrdiff_t i = 0; i < n && bytes[i] != EofMark && !Blanks.Contains(bytes[i]); ++i)
    word.Append(static_cast<char>(bytes[i]));
  return word;
}

std::optional<std::string> LineFrom(const InStream& stream, std::int64_t offset, std::size_t most) {
  std::string line;
  unsigned char chunk[256];
  // A line longer than one chunk is read on, up to `most` bytes in all.
  while (line.size() < most) {
    const std::size_t want = most - line.size() < sizeof chunk ? most - line.size() : sizeof chunk;
    const std::ptrdiff_t n =
        stream.ReadAt(offset + static_cast<std::int64_t>(line.size()), chunk, want);
    if (n < 0) return std::nullopt;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
      if (chunk[i] == '\r' || chunk[i] == '\n' || chunk[i] == EofMark) return line;
      line += static_cast<char>(chunk[i]);
    }
    if (n == 0) break;
  }
  return line;
}

}  // namespace checker
