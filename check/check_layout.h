// The layout check: the body of the program once the framework has started up.
#pragma once

namespace checker {

/// Judges the contestant's layout against the input and the jury's sum with
/// the chosen implementation (check/fast/implementation.h), all of which give
/// the same verdicts, and ends the run through Quit in every case.
[[noreturn]] void CheckLayout();

}  // namespace checker
