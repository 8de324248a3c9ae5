// Where a byte of a file stands, worked out apart from the checker for the
// tests and the fuzz tools: every CR and every LF is a line break, but a CR
// LF is one, and a byte 26 ends the file. Also the quote of a place's line,
// as the jury is shown it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace support {

/// A file's data: its bytes before the first byte 26.
[[nodiscard]] std::string_view DataOf(std::string_view file);

/// A byte's line and column, each counted from 1, where its line begins, and the words before it.
struct TextPlace {
  std::int64_t line = 1, column = 1;
  std::size_t lineStart = 0;
  std::int64_t wordsBefore = 0;  ///< runs of bytes that are no blanks before it
};
/// The place of byte `at` of `data`, or of its end.
[[nodiscard]] TextPlace PlaceOf(std::string_view data, std::size_t at);

/// The bytes from `at` that are no blank, at most 255.
[[nodiscard]] std::string WordFrom(std::string_view data, std::size_t at);

/// The bytes from `at` before the next line break, at most `most`.
[[nodiscard]] std::string LineBytesFrom(std::string_view data, std::size_t at,
                                        std::size_t most = std::string::npos);

/// A quote of the line of a mark of `length` bytes at `at` (a caret's at
/// least): the first of its three lines in full, and of the others what
/// they show: at most 40 bytes of the line before the mark and 100 in all,
/// "…" at each cut end (one column), the caret's column and the tildes after it.
struct Quoted {
  std::string header;  ///< "output:L:C"
  std::string number;  ///< the line's number, as the other lines begin with it
  std::string bytes;   ///< the line's bytes shown, each one column
  bool cutBefore = false, cutAfter = false;
  std::size_t caret = 0, tildes = 0;
};
/// The quote of a mark's line in `file` ("output" or "input").
[[nodiscard]] Quoted QuoteOf(std::string_view file, std::string_view data, std::size_t at,
                             std::size_t length);

/// Whether `line` is the quote's text line: each byte one character, a
/// printable ASCII byte itself, a tab "→", any other byte any one character.
[[nodiscard]] bool ShowsQuotedLine(std::string_view line, const Quoted& quote);

/// The quote's caret line.
[[nodiscard]] std::string CaretLine(const Quoted& quote);

}  // namespace support
