// The number syntax: [+|-] then decimal digits, or "$" and hex digits.
#include "framework/number.h"

namespace checker {

namespace {

constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<std::int32_t> ParseNumber(std::string_view token) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  bool hex = i < token.size() && token[i] == '$';
  if (hex) ++i;
  if (i == token.size()) return std::nullopt;  // a sign or "$" without digits

  std::uint64_t value = 0;
  if (hex) {
    for (; i < token.size(); ++i) {
      int d = HexDigit(token[i]);
      if (d < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(d);
      if (value > UINT32_MAX) return std::nullopt;  // leading zeros keep it 0
    }
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
  }
  // The magnitude of INT32_MIN is the largest a decimal may reach, and only with "-".
  const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : INT32_MAX;
  for (; i < token.size(); ++i) {
    if (token[i] < '0' || token[i] > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(token[i] - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value)
                                            : static_cast<std::int64_t>(value));
}

}  // namespace checker
