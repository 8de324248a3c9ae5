// Code page 866: the messages are written readably in UTF-8 in the source and
// turned into the DOS Cyrillic bytes at compile time by the _cp866 literal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace checker {

/// Unicode code points of the bytes 128 to 255 of code page 866; bytes below 128 are ASCII.
inline constexpr char32_t kCp866High[128] = {
    /* 80 */ 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    /* 88 */ 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    /* 90 */ 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    /* 98 */ 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    /* A0 */ 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    /* A8 */ 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    /* B0 */ 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    /* B8 */ 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    /* C0 */ 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    /* C8 */ 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    /* D0 */ 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    /* D8 */ 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    /* E0 */ 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    /* E8 */ 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    /* F0 */ 0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    /* F8 */ 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

/// The most bytes a code page 866 byte takes in UTF-8: every character of the
/// code page lies below U+10000.
inline constexpr std::size_t kLongestUtf8 = 3;
static_assert([] {
  for (char32_t c : kCp866High)
    if (c >= 0x10000) return false;
  return true;
}());

/// Writes the UTF-8 form of the code page 866 byte `byte` to `out`, which has
/// room for kLongestUtf8 bytes, and returns the number of bytes written.
constexpr std::size_t Utf8Of(unsigned char byte, char* out) {
  if (byte < 0x80) {
    out[0] = static_cast<char>(byte);
    return 1;
  }
  const char32_t c = kCp866High[byte - 0x80];
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (c >> 12));
  out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;
}

namespace cp866_detail {

template <std::size_t N>
struct Utf8Literal {
  char bytes[N];
  consteval Utf8Literal(const char (&text)[N]) {  // NOLINT: implicit by design
    for (std::size_t i = 0; i < N; ++i) bytes[i] = text[i];
  }
};

// Decodes one UTF-8 sequence at `i`; a malformed one stops the compilation.
consteval char32_t Decode(const char* s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) {
    char32_t c = ((lead & 0x1F) << 6) | (byte(i + 1) & 0x3F);
    i += 2;
    return c;
  }
  if ((lead & 0xF0) == 0xE0) {
    char32_t c = ((lead & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
    i += 3;
    return c;
  }
  throw "unsupported UTF-8 sequence in a code page 866 text";
}

consteval char Encode(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  for (int k = 0; k < 128; ++k)
    if (kCp866High[k] == c) return static_cast<char>(0x80 + k);
  throw "character has no code page 866 byte";
}

template <Utf8Literal S>
consteval std::size_t EncodedLength() {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 1 < sizeof S.bytes; ++n) Decode(S.bytes, i);
  return n;
}

template <Utf8Literal S>
struct Encoded {
  static constexpr std::size_t kLength = EncodedLength<S>();
  char bytes[kLength + 1] = {};
  consteval Encoded() {
    std::size_t i = 0;
    for (std::size_t n = 0; n < kLength; ++n) bytes[n] = Encode(Decode(S.bytes, i));
  }
};

template <Utf8Literal S>
inline constexpr Encoded<S> kEncoded{};

}  // namespace cp866_detail

/// "ОШИБКА"_cp866 is the code page 866 bytes of the text, as a view of static
/// storage; the bytes are made at compile time. (Only constexpr: clang 14 fails
/// to evaluate a consteval literal used inside a template.)
template <cp866_detail::Utf8Literal S>
constexpr std::string_view operator""_cp866() {
  return {cp866_detail::kEncoded<S>.bytes, cp866_detail::kEncoded<S>.kLength};
}

}  // namespace checker
