// Which implementation the check takes.
#include "check/implementation.h"

#include <optional>

#include "check/block_scan.h"

namespace checker {

namespace {
// Empty until ForceImplementation succeeds; nothing here empties it again, so a forced choice
// lasts as long as the process.
std::optional<Implementation> forced;
}  // namespace

std::string_view NameOf(Implementation implementation) {
  switch (implementation) {
    case Implementation::Plain:
      return "plain";
    case Implementation::Sixteen:
      return "sixteen";
    case Implementation::Avx2:
      return "avx2";
  }
  return "?";
}

bool Runs(Implementation implementation) {
  // Relies on the enumerators standing narrowest first: where the widest is Sixteen (1), Plain (0)
  // and Sixteen pass and Avx2 (2) does not.
  return static_cast<int>(implementation) <= static_cast<int>(WidestImplementation());
}

Implementation WidestImplementation() {
  static const Implementation widest = BlockFormsRun() ? Implementation::Avx2 : Implementation::Sixteen;
  return widest;
}

Implementation ChosenImplementation() { return forced ? *forced : WidestImplementation(); }

bool ForceImplementation(Implementation implementation) {
  // Tested before the store, so a refused call leaves an earlier choice standing.
  if (!Runs(implementation)) return false;
  forced = implementation;
  return true;
}

}  // namespace checker
