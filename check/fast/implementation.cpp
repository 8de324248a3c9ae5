// Which implementation the check takes.
#include "check/fast/implementation.h"

#include <optional>

#include "check/fast/stretch_kernels.h"

namespace checker {

namespace {
// Empty until ForceImplementation succeeds; nothing here empties it again.
std::optional<Implementation> forced;
}  // namespace

std::string_view NameOf(Implementation implementation) {
  switch (implementation) {
    case Implementation::ByteByByte:
      return "byte-by-byte";
    case Implementation::Sixteen:
      return "sixteen";
    case Implementation::PlainStretches:
      return "plain-stretches";
    case Implementation::Avx2:
      return "avx2";
    case Implementation::Avx512:
      return "avx512";
  }
  return "?";
}

bool Runs(Implementation implementation) {
  const Implementation widest = WidestImplementation();
  switch (implementation) {
    case Implementation::ByteByByte:
    case Implementation::Sixteen:
    case Implementation::PlainStretches:
      return true;
    case Implementation::Avx2:  // a processor that runs AVX-512's kernels runs AVX2's
      return widest == Implementation::Avx2 || widest == Implementation::Avx512;
    case Implementation::Avx512:
      return widest == Implementation::Avx512;
  }
  return false;  // a value that is no implementation
}

Implementation WidestImplementation() {
  // Asked of the processor once. (The suite's processors have every feature,
  // and no test races a first call: those branches are not counted.)
  static const Implementation widest =
      stretch::Avx512KernelsRun() ? Implementation::Avx512    // GCOVR_EXCL_BR_LINE
      : stretch::Avx2KernelsRun() ? Implementation::Avx2      // GCOVR_EXCL_BR_LINE
                                  : Implementation::Sixteen;  // GCOVR_EXCL_BR_LINE
  return widest;
}

Implementation ChosenImplementation() { return forced ? *forced : WidestImplementation(); }

bool ForceImplementation(Implementation implementation) {
  // Tested before the assignment, so a refusal leaves any earlier forced choice standing.
  if (!Runs(implementation)) return false;
  forced = implementation;
  return true;
}

}  // namespace checker
