// UTF-8 and UTF-16 both ways, a lone surrogate kept, so that every name the
// system gives comes back to it unchanged.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include "platform/windows/wide.h"

#include <windows.h>

#include <cstdint>

namespace checker::platform {

namespace {

// Converts names between UTF-8 and UTF-16 and turns Windows error numbers into text. Wide calls
// Decode repeatedly, each call advancing one shared position, while Utf8 joins surrogate pairs
// before it encodes. Both let a lone surrogate through as an ordinary three-byte value, which is
// what makes the round trip work. SystemReason passes the system's message through Utf8.
constexpr char32_t kReplacement = 0xFFFD;

// The code point that starts at `at`, which moves past it; a malformed or
// overlong sequence is one U+FFFD for its first byte.
char32_t Decode(std::string_view name, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(name[at++]);
  if (lead < 0x80) return lead;
  const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  // Checks the whole length here, so the loop below can index ahead without reading past the end.
  if (more == 0 || lead > 0xF4 || at + static_cast<std::size_t>(more) > name.size())
    return kReplacement;
  char32_t code = lead & (0x3F >> more);
  for (int i = 0; i < more; ++i) {
    const auto next = static_cast<unsigned char>(name[at + static_cast<std::size_t>(i)]);
    // Leaves `at` just past the lead byte, so the bytes after it are decoded afresh: C3 41 gives
    // U+FFFD, then "A".
    if ((next & 0xC0) != 0x80) return kReplacement;
    code = (code << 6) | (next & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  // Surrogates are deliberately not refused: ED A0 80 decodes to 0xD800.
  if (code < kLeast[more] || code > 0x10FFFF) return kReplacement;
  at += static_cast<std::size_t>(more);
  return code;
}

}  // namespace

std::wstring Wide(std::string_view name) {
  std::wstring wide;
  wide.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    const char32_t code = Decode(name, at);
    if (code < 0x10000) {
      wide += static_cast<wchar_t>(code);
    } else {
      // For U+1F600 the offset is 0xF600, giving D83D and then DE00.
      wide += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
      wide += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  return wide;
}

std::string Utf8(std::wstring_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t at = 0; at < name.size(); ++at) {
    char32_t code = static_cast<std::uint16_t>(name[at]);
    // A high surrogate with its low one is one code point; alone, each stays itself.
    if (code >= 0xD800 && code < 0xDC00 && at + 1 < name.size()) {
      const char32_t low = static_cast<std::uint16_t>(name[at + 1]);
      if (low >= 0xDC00 && low < 0xE000) {
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        // Skips the low half, which would otherwise be encoded a second time.
        ++at;
      }
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

std::string SystemReason(unsigned long code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in `text`, hence the cast,
  // and LocalFree must release it once the words are copied.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words = length > 0 && text != nullptr ? Utf8(std::wstring_view(text, length))
                                                    : "error " + std::to_string(code);
  if (text != nullptr) ::LocalFree(text);
  // Messages usually end in a full stop and a line break; trimming lets callers put the words
  // inside a sentence.
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.' ||
                            words.back() == ' '))
    words.pop_back();
  return words;
}

}  // namespace checker::platform
