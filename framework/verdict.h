// Verdicts: what a result code and a comment become, decided once from the
// facts of the contestant's output, before any delivery; the decision reads
// no stream and ends no run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/messages.h"
#include "platform/platform.h"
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
/// colour the console shows it in, its message's kind and the facts of its
/// fault, and the comment rendered from them.
struct Verdict {
  ResultCode code;
  ShortString description;
  platform::Colour colour;
  const MessageKind* kind = &messages::kNoComment;
  Facts facts = {};
  ShortString comment = {};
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

/// The verdict for `code` with a message of `kind` about a fault of `facts`.
/// Code 0 is "ok" only when nothing but blanks is left in the output, and
/// otherwise a presentation error placed where the rest begins; every verdict
/// but a failure is the missing file's presentation error, with no other
/// facts, when the output is absent.
[[nodiscard]] Verdict Decide(ResultCode code, const MessageKind& kind, const Facts& facts,
                             const OutputState& output);

/// The verdict of a failure with a message of `kind` whose text is `text`.
[[nodiscard]] Verdict Failure(const MessageKind& kind, std::string_view text = {});

}  // namespace checker
