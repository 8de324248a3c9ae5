// Verdicts: what a result code and a comment become, decided once from the
// facts of the contestant's output, before any delivery; the decision reads
// no stream and ends no run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/platform.h"
#include "text/cp866.h"
#include "text/short_string.h"

namespace checker {

/// A verdict code. Any signed 8-bit value may be passed to Quit; the named ones
/// are the verdicts a check normally gives, 6 and above being partial credit.
enum ResultCode : std::int8_t {
  Ok = 0,
  WrongAnswer = 1,
  PresentationError = 2,
  Fail = 5,
  PartialBase = 6,
};

/// Where a fault lies, as far as the check found it before it ended the run:
/// the byte offsets of its places in the contestant's output and in the input
/// (-1 where none), what the check read there, and the figures a check adds
/// to explain it, at the indices the check gives them. Only the places of
/// faults are told; it is empty for the rest.
struct Place {
  static constexpr std::size_t kFigures = 6;
  std::int64_t output = -1;
  std::int64_t input = -1;
  std::optional<ShortString> outputText, inputText;
  std::optional<std::int64_t> figures[kFigures];
  bool operator==(const Place&) const = default;
};

/// A verdict as Quit decided it: the final code, its description with the
/// colour the console shows it in, the comment, and the place of its fault.
struct Verdict {
  ResultCode code;
  ShortString description;
  platform::Colour colour;
  ShortString comment;
  Place place = {};
};

/// What the decision needs to know of the contestant's output.
struct OutputState {
  /// The contestant left no output of its own.
  bool absent = false;
  /// Nothing but blanks is left in it from its current position on.
  bool blanksOnly = true;
  /// Where the first byte that is no blank is left, when one is.
  std::int64_t restAt = -1;
  /// Its name as messages show it.
  std::string_view name;
};

/// The verdict for `code` with `comment` and the fault's `place`. Code 0 is
/// "ok" only when nothing but blanks is left in the output, and otherwise a
/// presentation error placed where the rest begins; every verdict but a
/// failure is the missing file's presentation error, with no place, when the
/// output is absent.
[[nodiscard]] Verdict Decide(ResultCode code, std::string_view comment, const OutputState& output,
                             const Place& place = {});

/// The verdict of a failure with `comment`.
[[nodiscard]] Verdict Failure(std::string_view comment);

}  // namespace checker
