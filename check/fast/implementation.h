// The ways the check can read the report, and the one it takes: the fastest this
// processor runs. Only the tests and the benchmark choose another.
#pragma once

#include <cstdint>
#include <string_view>

namespace checker {

/// Byte by byte through the stream (the reference); the passes of sixteen bytes;
/// stretches of 64-byte blocks with the plain kernels (for the tests); and
/// stretches with the AVX2 kernels, or with the AVX-512 ones.
enum class Implementation : std::uint8_t { ByteByByte, Sixteen, PlainStretches, Avx2, Avx512 };

inline constexpr Implementation kImplementations[] = {
    Implementation::ByteByByte, Implementation::Sixteen, Implementation::PlainStretches,
    Implementation::Avx2, Implementation::Avx512};

/// "byte-by-byte", "sixteen", "plain-stretches", "avx2" or "avx512".
[[nodiscard]] std::string_view NameOf(Implementation implementation);

/// Whether this processor runs `implementation`.
[[nodiscard]] bool Runs(Implementation implementation);

/// The implementation the checker takes: AVX-512 where the processor runs it,
/// else AVX2 where it runs that, else the passes of sixteen bytes; asked of
/// the processor once.
[[nodiscard]] Implementation WidestImplementation();

/// The implementation CheckLayout takes: the widest, unless one was forced.
[[nodiscard]] Implementation ChosenImplementation();

/// For the tests and the benchmark only; the checker's behaviour is set by its
/// command line alone. Makes CheckLayout take `implementation` from now on;
/// false, changing nothing, where this processor does not run it.
bool ForceImplementation(Implementation implementation);

}  // namespace checker
