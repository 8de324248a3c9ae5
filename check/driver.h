// The layout check: the body of the program once the framework has started up.
#pragma once

#include <cstdint>

namespace checker {

/// The ways the check reads the report, all with the same verdicts: byte by
/// byte through the streams' one-byte interface (the reference), sixteen bytes
/// at a time in the buffers, and in stretches of 64-byte blocks, with the
/// plain kernels or with AVX2.
enum class Implementation : std::uint8_t { kByteByByte, kSixteen, kPlainStretches, kAvx2Stretches };

/// True where this processor runs `implementation`.
[[nodiscard]] bool Runs(Implementation implementation);

/// The implementation the checker uses: the fastest this processor runs.
[[nodiscard]] Implementation Fastest();

/// Judges the contestant's layout against the input and the jury's sum with
/// `implementation`, which the processor must run, and ends the run through
/// Quit in every case.
[[noreturn]] void CheckLayoutAs(Implementation implementation);

/// The check as the checker runs it.
[[noreturn]] void CheckLayout();

}  // namespace checker
