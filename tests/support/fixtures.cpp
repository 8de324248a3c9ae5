// The shared fixtures.
#include "tests/support/fixtures.h"

#include <cstdio>
#include <fstream>

namespace support {

// Gives 251 bytes in ascending order. Byte 0 is among them, so use the string's size, not a
// terminator.
std::string WordBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b)
    if (b != 9 && b != 10 && b != 13 && b != 32 && b != 26) bytes += static_cast<char>(b);
  return bytes;
}

std::string Replace(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is not
  // replaced again.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

bool ReadFile(const std::string& path, std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes.clear();
  char chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
  // fread returns 0 at the end and on an error alike; only ferror tells them apart.
  const bool read = !std::ferror(f);
  std::fclose(f);
  return read;
}

bool WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing first brings out errors in buffered writes.
  return static_cast<bool>(file.flush());
}

}  // namespace support
