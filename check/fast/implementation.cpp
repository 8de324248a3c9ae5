// Which implementation the check takes.
#include "check/fast/implementation.h"

#include <optional>

#include "check/fast/stretch_kernels.h"

namespace checker {

namespace {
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
  static const bool avx2 = stretch::Avx2KernelsRun();  // asked of the processor once
  switch (implementation) {
    case Implementation::Avx2:
      return avx2;
    case Implementation::Avx512:
      return WidestImplementation() == Implementation::Avx512;
    default:
      return true;
  }
}

Implementation WidestImplementation() {
  static const Implementation widest = stretch::Avx512KernelsRun() ? Implementation::Avx512
                                       : stretch::Avx2KernelsRun() ? Implementation::Avx2
                                                                   : Implementation::Sixteen;
  return widest;
}

Implementation ChosenImplementation() { return forced ? *forced : WidestImplementation(); }

bool ForceImplementation(Implementation implementation) {
  if (!Runs(implementation)) return false;
  forced = implementation;
  return true;
}

}  // namespace checker
