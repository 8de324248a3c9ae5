// Where a verdict's fault lies, told to a jury in English: the lines and
// columns of its places in the output and the input, the words found there,
// and the sums, read from the run's files again where they allow it.
#pragma once

#include <string>
#include <vector>

#include "adapters/feedback/feedback.h"
#include "framework/framework.h"

namespace checker::feedback {

/// The most bytes of a word or a line's beginning shown; more ends in "…".
inline constexpr std::size_t kShownBytes = 40;

/// The most columns of a quoted line; more is cut around the fault with "…".
inline constexpr std::size_t kQuotedColumns = 100;

/// The place of `verdict`'s fault as lines in UTF-8, without line ends, for
/// the files of `run`, which must still be open (a checked contract); none
/// where the verdict has no place. A file that cannot be read again (a pipe)
/// is placed by byte offset. Characters `refused` are "?".
[[nodiscard]] std::vector<std::string> PlaceLines(const Verdict& verdict, const Run& run,
                                                  Refused refused = IsControl);

/// Each line that the place of `verdict`'s fault names, quoted as a compiler
/// quotes an error, for the files of `run`, which must still be open: the
/// file ("output" or "input"), the line's number and the column, then the line (a tab shown
/// as "→", so that each byte is one column), then "^" under the fault and "~"
/// under the rest of its word, or of the line past W. None for a file that
/// cannot be read again. Characters `refused` are "?".
[[nodiscard]] std::vector<std::string> QuoteLines(const Verdict& verdict, const Run& run,
                                                  Refused refused = IsControl);

}  // namespace checker::feedback
