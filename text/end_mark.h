// The end mark: the lookahead of a stream that has no more data, and the
// sentinel at the end of every buffered window. A byte 26 in a file ends its data.
#pragma once

namespace checker {

inline constexpr unsigned char EofMark = 26;

}  // namespace checker
