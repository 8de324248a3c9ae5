// Short strings: the decimal text of a number.
#include "text/short_string.h"

#include <charconv>

namespace checker {

ShortString Decimal(std::int64_t value) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return ShortString(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

}  // namespace checker
