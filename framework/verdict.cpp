// The description and colour of each result code, and the verdict that the
// facts of the output make of it.
#include "framework/verdict.h"

#include "framework/messages.h"

namespace checker {

namespace {

using platform::Colour;

using namespace messages;

Verdict ForCode(ResultCode code, std::string_view comment, bool blanksOnly) {
  auto shown = [&](std::string_view description, Colour colour) {
    return Verdict{code, ShortString(description), colour, ShortString(comment)};
  };
  switch (static_cast<int>(code)) {
    case Ok:
      if (blanksOnly) return shown(kAccepted, Colour::LightGreen);
      return {PresentationError, ShortString(kPresentationError), Colour::LightCyan,
              ShortString(kExtraOutput)};
    case WrongAnswer:
      return shown(kWrongAnswer, Colour::LightRed);
    case PresentationError:
      return shown(kPresentationError, Colour::LightRed);
    case 3:
    case 4:
      return Failure(kBadCode);
    case Fail:
      return Failure(comment);
    default: {
      ShortString number;
      if (code != PartialBase) number = Decimal(code - PartialBase);
      return shown(Concat("PC", number, kPartial), Colour::Yellow);
    }
  }
}

}  // namespace

Verdict Failure(std::string_view comment) {
  return {Fail, ShortString(kFailure), Colour::LightRed, ShortString(comment)};
}

Verdict Decide(ResultCode code, std::string_view comment, const OutputState& output,
               const Place& place) {
  Verdict verdict = ForCode(code, comment, output.blanksOnly);
  // A contestant that left no output of its own is told only that, once the
  // jury's files have been found sound.
  if (verdict.code != Fail && output.absent)
    return {PresentationError, ShortString(kPresentationError), Colour::LightRed,
            Concat(kMissingFile, output.name)};
  if (code == Ok && !output.blanksOnly) {
    verdict.place.output = output.restAt;
  } else if (code != Ok) {
    verdict.place = place;
  }
  return verdict;
}

}  // namespace checker
