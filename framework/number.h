// The number syntax shared by every file: [+|-] then decimal digits, or "$" and hex digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace checker {

/// The value of a whole token, or nothing when it does not conform. Decimal
/// must lie in the signed 32-bit range; hexadecimal must fit in 32 bits and is
/// read as two's complement, a "-" negating it modulo 2^32.
std::optional<std::int32_t> ParseNumber(std::string_view token);

}  // namespace checker
