// settle_zip <zip> <seconds since 1970>: gives every entry of the zip the one
// time and no owner, so that two builds of one commit make the same bytes. The
// archiver keeps each file's access and change times and its builder's user
// and group in the entries' extra fields; here the times become the one given
// and the user and group 0. Nothing else of the zip changes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::uint32_t Read(const std::string& zip, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(zip[at + i]);
  return value;
}

void Write(std::string& zip, std::size_t at, int bytes, std::uint32_t value) {
  for (int i = 0; i < bytes; ++i, value >>= 8) zip[at + i] = static_cast<char>(value & 0xFF);
}

// The extra field of `size` bytes at `at`: each time of an extended timestamp
// (0x5455) becomes `time`, each user and group of a Unix one (0x7875) 0.
bool Settle(std::string& zip, std::size_t at, std::size_t size, std::uint32_t time) {
  const std::size_t end = at + size;
  if (end > zip.size()) return false;
  while (at + 4 <= end) {
    const std::uint32_t id = Read(zip, at, 2), length = Read(zip, at + 2, 2);
    const std::size_t data = at + 4;
    if (data + length > end) return false;
    if (id == 0x5455 && length >= 1) {
      for (std::size_t t = data + 1; t + 4 <= data + length; t += 4) Write(zip, t, 4, time);
    } else if (id == 0x7875 && length >= 2) {
      std::size_t field = data + 1;  // after the version
      while (field < data + length) {
        const std::size_t bytes = static_cast<unsigned char>(zip[field]);
        if (field + 1 + bytes > data + length) return false;
        for (std::size_t i = 0; i < bytes; ++i) zip[field + 1 + i] = 0;
        field += 1 + bytes;
      }
    }
    at = data + length;
  }
  return at == end;
}

bool SettleAll(std::string& zip, std::uint32_t time) {
  // The end of the central directory, which has no comment here: its last 22 bytes.
  if (zip.size() < 22) return false;
  const std::size_t end = zip.size() - 22;
  if (Read(zip, end, 4) != 0x06054b50) return false;
  const std::uint32_t entries = Read(zip, end + 10, 2);
  std::size_t at = Read(zip, end + 16, 4);
  for (std::uint32_t i = 0; i < entries; ++i) {
    if (at + 46 > end || Read(zip, at, 4) != 0x02014b50) return false;
    const std::size_t name = Read(zip, at + 28, 2), extra = Read(zip, at + 30, 2),
                      comment = Read(zip, at + 32, 2), local = Read(zip, at + 42, 4);
    if (!Settle(zip, at + 46 + name, extra, time)) return false;
    if (local + 30 > end || Read(zip, local, 4) != 0x04034b50) return false;
    if (!Settle(zip, local + 30 + Read(zip, local + 26, 2), Read(zip, local + 28, 2), time))
      return false;
    at += 46 + name + extra + comment;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: settle_zip <zip> <seconds since 1970>\n", stderr);
    return 2;
  }
  std::string zip;
  {
    std::ifstream in(argv[1], std::ios::binary);
    zip.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return 1;
  }
  const unsigned long long time = std::strtoull(argv[2], nullptr, 10);
  if (time > 0xFFFFFFFFull || !SettleAll(zip, static_cast<std::uint32_t>(time))) {
    std::fprintf(stderr, "settle_zip: %s is no zip that can be settled\n", argv[1]);
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(zip.data(), static_cast<std::streamsize>(zip.size()));
  return out.good() ? 0 : 1;
}
