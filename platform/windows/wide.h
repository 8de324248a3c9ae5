// Names as Windows takes them: inside the program a name is UTF-8, and every
// call of the system that takes or gives one uses its UTF-16 form, converted
// here and nowhere else.
#pragma once

#include <string>
#include <string_view>

namespace checker::platform {

/// `name`, UTF-8, as the UTF-16 that the system's wide calls take. A
/// surrogate that the system gave alone, written as three bytes by Utf8,
/// comes back as it was; a byte that begins no character becomes U+FFFD.
[[nodiscard]] std::wstring Wide(std::string_view name);

/// `name`, UTF-16 as the system gives it, as UTF-8; a surrogate with no
/// partner, which a Windows name may hold, is kept as its own three bytes.
[[nodiscard]] std::string Utf8(std::wstring_view name);

/// The system's words for the error `code` (a Windows error number), in
/// UTF-8, without the closing full stop.
[[nodiscard]] std::string SystemReason(unsigned long code);

}  // namespace checker::platform
