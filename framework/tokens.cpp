// Tokens and numbers; each reports its own faults with code 2 through QuitFor,
// so the contestant gets a presentation error and a bad jury file a failure.
#include <cstdint>
#include <optional>

#include "framework/cp866.h"
#include "framework/in_stream.h"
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

ShortString InStream::ReadToken(const CharSet& skip, const CharSet& stop) {
  SkipChars(skip);
  ShortString token;
  while (!AtEof() && !stop.Contains(cur_)) {
    // The 256th byte is the fault; 255 are accepted.
    if (token.Full()) QuitFor(PresentationError, "Слишком длинная строка во входном файле"_cp866);
    token.Append(static_cast<char>(NextChar()));
  }
  return token;
}

// A word of 16 bytes or more, or one that reaches the end of the buffer:
// gathered in `spill` across refills, scanning the buffer directly.
std::string_view InStream::ReadWordSlowly(ShortString& spill) {
  spill.Clear();
  const unsigned char* start = Window();
  for (;;) {
    const unsigned char* p = start;
    while (*p != EofMark && !Blanks.Contains(*p)) ++p;  // the sentinel stops it
    const std::size_t n = static_cast<std::size_t>(p - start);
    if (spill.Length() + n > ShortString::kCapacity)
      QuitFor(PresentationError, "Слишком длинная строка во входном файле"_cp866);
    spill.Append(std::string_view(reinterpret_cast<const char*>(start), n));
    const bool more = AtBufferEnd(p);
    start = SkipTo(p);
    if (!more) return spill;
  }
}

std::int32_t InStream::ReadInt32() {
  SkipChars(Blanks);
  if (AtEof()) QuitFor(PresentationError, "Неожиданный конец файла, ожидалось целое число"_cp866);
  ShortString token = ReadToken(CharSet{}, Blanks);
  std::optional<std::int32_t> value = ParseNumber(token);
  if (!value) {
    QuitFor(PresentationError,
            Concat("Вместо"_cp866, " \"", token, "\" ", "ожидалось целое число"_cp866));
  }
  return *value;
}

std::int16_t InStream::ReadInt16() {
  std::int32_t value = ReadInt32();
  if (value < INT16_MIN || value > INT16_MAX)
    QuitFor(PresentationError, "Слишком большое число (ожидалось Integer)"_cp866);
  return static_cast<std::int16_t>(value);
}

}  // namespace checker
