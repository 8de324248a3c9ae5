// Where a byte of a judged file stands for a person: its line and column,
// counted from 1 in the file as it is, with every CR, LF and CR LF one line
// break, and the words that begin before it. Found only once a fault is, by
// reading the file again from its start, which a pipe does not allow; the
// bytes are counted one at a time by the reference, sixty-four at a time from
// their masks by the forms that run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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
  bool operator==(const Location&) const = default;
};

/// The lines and words of a file's bytes so far, carried from one piece of it to the next.
struct Tally {
  Location where;         ///< of the next byte; its column is left at 1
  std::int64_t next = 0;  ///< the offset of the next byte
  bool afterCr = false;   ///< the last byte was a CR
  bool inWord = false;    ///< the last byte was a word's
  bool ended = false;     ///< a byte 26 ended the data
  bool operator==(const Tally&) const = default;
};

/// How a tally reads its bytes.
enum class TallyForm : std::uint8_t {
  ByteByByte,  ///< one at a time: the reference, which every form must agree with
  Sixteen,     ///< sixteen at a time, with the instructions every x86-64 has
  Avx2,        ///< thirty-two at a time, with AVX2
  Avx512,      ///< sixty-four at a time, with AVX-512
};

/// True when the processor runs `form`.
[[nodiscard]] bool TallyFormRuns(TallyForm form);

/// The widest form the processor runs, which Locate and WordsIn take.
[[nodiscard]] TallyForm WidestTallyForm();

/// Adds `bytes`, the file's next ones, to `tally` in the way of `form`, which
/// must run (a checked contract), up to a byte 26; nothing once one was met.
void AddToTally(Tally& tally, std::span<const unsigned char> bytes, TallyForm form);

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
