// What a jury is told of each kind of message, one row a kind: its words in
// Russian (the kind's object), its English meaning, and how its place is
// told. Each row is chosen by a switch over the kind with no default, so a
// kind that lacks a row fails to compile.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "check/rule/layout_rule.h"
#include "framework/messages.h"

namespace checker::feedback {

/// How the place of a fault is told, in words (PlaceLines); each way uses
/// the facts it names, and tells nothing when one of them is missing.
enum class PlaceWay : std::uint8_t {
  None,         ///< no place of its own
  LongLine,     ///< the line past W: output, length and limit
  ChangedWord,  ///< the word that differs: output and input, with their words
  WordAfter,    ///< the first word after the report: output
  MissingWord,  ///< the first missing word: input, and output where it ends
  StatedSum,    ///< the stated sum and the layout's: stated and measured
  BeatenJury,   ///< the three sums: stated, measured and jury
  SumAt,        ///< where the stated sum is: output
  OutputEnd,    ///< where the output ends before a number: output
  TokenAt,      ///< where the token is: output
  LongTokenAt,  ///< where the word over 255 bytes begins: output
  RestAt,       ///< where what is left after the output begins: output
};

/// What the jury's lines add to a kind's meaning, beyond its parts.
enum class Afterword : std::uint8_t {
  None,
  ByteOrderMark,  ///< a token at a file's start that begins with a UTF-8 byte order mark says so
  BeatenJury,     ///< a line of its own: what the output that beats the jury means for the test
};

/// One kind's row. The meanings are UTF-8, with %1 and %2 for the first and
/// the second part of the message as the comment kept them; an empty one adds
/// nothing to the Russian line (the check's own words, or no comment). A row
/// is made with its kind's name, words and meaning at least, so that none of
/// them can be left out.
struct KindRow {
  std::string_view name;        ///< the kind's name, as docs/messages.md lists it
  const MessageKind* kind;      ///< its words in Russian
  std::string_view english;     ///< what it means of the contestant's output
  std::string_view inTestFile;  ///< what it means in a test's file, where that differs
  PlaceWay place;               ///< how its place is told, for the contestant's output
  Afterword after;              ///< what its lines add

  constexpr KindRow(std::string_view name, const MessageKind& kind, std::string_view english,
                    std::string_view inTestFile = {}, PlaceWay place = PlaceWay::None,
                    Afterword after = Afterword::None)
      : name(name),
        kind(&kind),
        english(english),
        inTestFile(inTestFile),
        place(place),
        after(after) {}
};

/// The row of the framework's kind `kind`.
[[nodiscard]] KindRow RowOf(FrameworkKind kind);

/// The row of the check's kind `kind`.
[[nodiscard]] KindRow RowOf(CheckKind kind);

/// The row of the kind `kind`, the framework's or the check's.
[[nodiscard]] KindRow RowOf(const KindId& kind);

/// Every kind's row: the framework's, then the check's, each in its order.
[[nodiscard]] std::vector<KindRow> EveryRow();

}  // namespace checker::feedback
