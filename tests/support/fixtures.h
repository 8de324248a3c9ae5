// The small fixtures that several tests, the fuzz tools and the benchmark share.
#pragma once

#include <string>
#include <string_view>

namespace support {

/// A small valid test, which each case that spoils one file starts from.
inline const std::string kValidInput = "10\nab cd\n";
inline const std::string kValidOutput = "1\nab cd\n";
inline const std::string kValidAnswer = "1\n";

/// Every byte that may stand in a word or a number token: all but the blanks and 26.
[[nodiscard]] std::string WordBytes();

/// `text` with every `from` in it replaced by `to`.
[[nodiscard]] std::string Replace(std::string text, std::string_view from, std::string_view to);

/// Reads a whole file; false when it cannot be read.
bool ReadFile(const std::string& path, std::string& bytes);

/// Writes `bytes` as the whole file; false when it cannot be written.
bool WriteFile(const std::string& path, std::string_view bytes);

}  // namespace support
