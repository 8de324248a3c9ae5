// The reference way to read the report: byte by byte through the stream's
// one-byte interface, as the rule is written. Every faster way must agree.
#pragma once

#include <cstdint>
#include <string_view>

#include "check/rule/line_meter.h"
#include "framework/framework.h"

namespace checker {

/// A reading strategy for CheckLayoutWith (check/rule/driver.h).
struct ByteByByte {
  static std::int64_t ScanGaps(LineMeter& line, InStream& stream, bool countLength);
  static std::string_view ReadWord(InStream& stream, ShortString& spill) {
    spill = stream.ReadToken(CharSet{}, Blanks);
    return spill;
  }
  static bool SameWords(std::string_view a, std::string_view b) { return a == b; }
  /// Reads nothing in bulk: every pass of the word loop goes byte by byte.
  void QuickPasses(LineMeter&, std::int64_t&, InStream&, InStream&) {}
};

}  // namespace checker
