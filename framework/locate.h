// Where a byte of a judged file stands for a person: its line and column,
// counted from 1 in the file as it is, with every CR, LF and CR LF one line
// break, and the words that begin before it. Found only once a fault is, by
// reading the file again from its start, which a pipe does not allow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "framework/in_stream.h"
#include "text/short_string.h"

namespace checker {

/// The place of one byte in its file.
struct Location {
  std::int64_t line = 1;         ///< from 1
  std::int64_t column = 1;       ///< from 1, in bytes
  std::int64_t lineStart = 0;    ///< the offset where its line begins
  std::int64_t wordsBefore = 0;  ///< the words (runs of bytes that are no blanks) before it
};

/// The location of byte `offset` of the stream's file, which is one of its
/// data or the data's end; nothing where the file cannot be read again.
[[nodiscard]] std::optional<Location> Locate(const InStream& stream, std::int64_t offset);

/// The words of the whole file, up to its end or a byte 26; nothing where it
/// cannot be read again.
[[nodiscard]] std::optional<std::int64_t> WordsIn(const InStream& stream);

/// The word at `offset`: its bytes up to a blank or the end of the data, at
/// most 255; nothing where the file cannot be read again.
[[nodiscard]] std::optional<ShortString> WordAt(const InStream& stream, std::int64_t offset);

/// The bytes from `offset` up to the next line break, the end of the data or
/// `most` bytes; nothing where the file cannot be read again.
[[nodiscard]] std::optional<std::string> LineFrom(const InStream& stream, std::int64_t offset,
                                                  std::size_t most);

}  // namespace checker
