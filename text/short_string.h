// Short strings: file names, tokens, words and messages are at most 255 bytes long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace checker {

/// A byte string of 0 to 255 bytes that carries its length (no terminator).
/// Appending past the capacity keeps the first 255 bytes and drops the rest
/// without notice: that truncation is part of the message format.
class ShortString {
 public:
  static constexpr std::size_t kCapacity = 255;

  constexpr ShortString() = default;
  constexpr explicit ShortString(std::string_view text) { Append(text); }

  /// Appends as much of `text` as fits.
  constexpr ShortString& Append(std::string_view text) {
    std::size_t room = kCapacity - length_;
    std::size_t n = text.size() < room ? text.size() : room;
    for (std::size_t i = 0; i < n; ++i) bytes_[length_ + i] = text[i];
    length_ = static_cast<std::uint8_t>(length_ + n);
    return *this;
  }

  /// Appends one byte if there is room.
  constexpr ShortString& Append(char byte) {
    if (length_ < kCapacity) bytes_[length_++] = byte;
    return *this;
  }

  constexpr std::string_view View() const { return {bytes_, length_}; }
  constexpr operator std::string_view() const { return View(); }  // NOLINT: a view, like a literal
  constexpr std::size_t Length() const { return length_; }
  constexpr bool Empty() const { return length_ == 0; }
  constexpr bool Full() const { return length_ == kCapacity; }
  constexpr void Clear() { length_ = 0; }
  constexpr char operator[](std::size_t i) const { return bytes_[i]; }
  constexpr char& operator[](std::size_t i) { return bytes_[i]; }

  friend constexpr bool operator==(const ShortString& a, const ShortString& b) {
    return a.View() == b.View();
  }

 private:
  std::uint8_t length_ = 0;
  char bytes_[kCapacity] = {};
};

/// Joins the parts and keeps the first 255 bytes of the result.
template <class... Parts>
constexpr ShortString Concat(const Parts&... parts) {
  ShortString out;
  (out.Append(std::string_view(parts)), ...);
  return out;
}

/// The signed decimal text of `value`.
ShortString Decimal(std::int64_t value);

}  // namespace checker
