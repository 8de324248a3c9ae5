// Verdicts: what a result code and a comment become, decided once from the
// facts of the contestant's output, before any delivery; the decision reads
// no stream and ends no run.
#pragma once

#include <cstdint>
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

/// A verdict as Quit decided it: the final code, its description with the
/// colour the console shows it in, and the comment.
struct Verdict {
  ResultCode code;
  ShortString description;
  platform::Colour colour;
  ShortString comment;
};

/// The comment on a file that is not there.
inline constexpr std::string_view kMissingFile = "Отсутствует файл "_cp866;

/// What the decision needs to know of the contestant's output.
struct OutputState {
  /// The contestant left no output of its own.
  bool absent = false;
  /// Nothing but blanks is left in it from its current position on.
  bool blanksOnly = true;
  /// Its name as messages show it.
  std::string_view name;
};

/// The verdict for `code` with `comment`. Code 0 is "ok" only when nothing but
/// blanks is left in the output; every verdict but a failure is the missing
/// file's presentation error when the output is absent.
[[nodiscard]] Verdict Decide(ResultCode code, std::string_view comment, const OutputState& output);

/// The verdict of a failure with `comment`.
[[nodiscard]] Verdict Failure(std::string_view comment);

}  // namespace checker
