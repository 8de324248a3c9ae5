// The description and colour of each result code, and the verdict that the
// facts of the output make of it.
#include "framework/verdict.h"

namespace checker {

namespace {

using platform::Colour;

using namespace messages;

Verdict Told(ResultCode code, std::string_view description, Colour colour, const MessageKind& kind,
             const Facts& facts) {
  return {code, ShortString(description), colour, &kind, facts, Comment(Compose(kind, facts))};
}

Verdict ForCode(ResultCode code, const MessageKind& kind, const Facts& facts, bool blanksOnly) {
  auto shown = [&](std::string_view description, Colour colour) {
    return Told(code, description, colour, kind, facts);
  };
  switch (static_cast<int>(code)) {
    case Ok: {
      // A sound output has no fault: of its facts, only the message's text stays.
      Facts text;
      text.text = facts.text;
      if (blanksOnly) return Told(code, kAccepted, Colour::LightGreen, kind, text);
      return Told(PresentationError, kPresentationError, Colour::LightCyan, kExtraOutput, {});
    }
    case WrongAnswer:
      return shown(kWrongAnswer, Colour::LightRed);
    case PresentationError:
      return shown(kPresentationError, Colour::LightRed);
    case 3:
    case 4:
      return Told(Fail, kFailure, Colour::LightRed, kBadCode, facts);
    case Fail:
      return shown(kFailure, Colour::LightRed);
    default: {
      ShortString number;
      if (code != PartialBase) number = Decimal(code - PartialBase);
      return shown(Concat("PC", number, kPartial), Colour::Yellow);
    }
  }
}

}  // namespace

Verdict Failure(const MessageKind& kind, std::string_view text) {
  Facts facts;
  facts.text = ShortString(text);
  return Told(Fail, kFailure, Colour::LightRed, kind, facts);
}

Verdict Decide(ResultCode code, const MessageKind& kind, const Facts& facts,
               const OutputState& output) {
  Verdict verdict = ForCode(code, kind, facts, output.blanksOnly);
  // A contestant that left no output of its own is told only that, once the
  // jury's files have been found sound.
  if (verdict.code != Fail && output.absent) {
    Facts missing;
    missing.text = ShortString(output.name);
    return Told(PresentationError, kPresentationError, Colour::LightRed, kMissingFile, missing);
  }
  if (code == Ok && !output.blanksOnly) verdict.facts.output = output.restAt;
  return verdict;
}

}  // namespace checker
