// Tokens and numbers; each reports its own faults with code 2 through QuitFor,
// so the contestant gets a presentation error and a bad jury file a failure.
#include <cstdint>
#include <optional>
#include <string_view>

#include "text/cp866.h"
#include "framework/in_stream.h"
#include "framework/number.h"

namespace checker {

namespace {

constexpr std::string_view kTokenTooLong = "Слишком длинная строка во входном файле"_cp866;

}  // namespace

ShortString InStream::ReadToken(const CharSet& skip, const CharSet& stop) {
  SkipChars(skip);
  ShortString token;
  while (!AtEof() && !stop.Contains(cur_)) {
    // The 256th byte is the fault; 255 are accepted.
    if (token.Full()) QuitFor(PresentationError, kTokenTooLong);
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
    if (spill.Length() + n > ShortString::kCapacity) QuitFor(PresentationError, kTokenTooLong);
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
