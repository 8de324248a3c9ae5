// The ways the check can read the report, and the one it takes: the widest this
// processor runs. Only the tests and the benchmark choose another, in-process.
#pragma once

#include <cstdint>
#include <string_view>

namespace checker {

/// Narrowest first: byte by byte through the stream (the reference), the
/// passes of sixteen bytes, and those passes with the AVX2 block rounds ahead.
enum class Implementation : std::uint8_t { Plain, Sixteen, Avx2 };

inline constexpr Implementation kImplementations[] = {Implementation::Plain, Implementation::Sixteen,
                                                      Implementation::Avx2};

/// "plain", "sixteen" or "avx2".
[[nodiscard]] std::string_view NameOf(Implementation implementation);

/// Whether this processor runs `implementation`.
[[nodiscard]] bool Runs(Implementation implementation);

/// The widest implementation this processor runs, asked of it once.
[[nodiscard]] Implementation WidestImplementation();

/// The implementation CheckLayout takes: the widest, unless one was forced.
[[nodiscard]] Implementation ChosenImplementation();

/// For the tests and the benchmark only; the checker's behaviour is set by its
/// command line alone. Makes CheckLayout take `implementation` from now on;
/// false, changing nothing, where this processor does not run it.
bool ForceImplementation(Implementation implementation);

}  // namespace checker
