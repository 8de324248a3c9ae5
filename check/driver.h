// The layout check: the body of the program once the framework has started up.
#pragma once

namespace checker {

/// Judges the contestant's layout against the input and the jury's sum and
/// ends the run through Quit in every case, reading the report with `Scan`
/// (ByteByByte or Buffered, which give the same verdicts).
template <class Scan>
[[noreturn]] void CheckLayoutWith();

/// The check with the chosen implementation (check/implementation.h).
[[noreturn]] void CheckLayout();

}  // namespace checker
