// settle_archive zip <zip> <seconds since 1970> | deb <package>: leaves in an
// archive nothing of the build's own but its files, so that two builds of one
// commit make the same bytes. The zip's archiver keeps each file's access and
// change times and its builder's user and group in the entries' extra fields:
// the times become the one given, the user and group 0. The Debian package's
// ar members take their mode from the packager's umask: it becomes 0644, as
// dpkg-deb gives it. Nothing else of the archive changes.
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

bool SettleZip(std::string& zip, std::uint32_t time) {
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

// Each member header of an ar archive: its mode, 8 bytes of octal at 40, 0644.
bool SettleDeb(std::string& deb) {
  if (deb.rfind("!<arch>\n", 0) != 0) return false;
  std::size_t at = 8;
  while (at + 60 <= deb.size()) {
    if (deb.compare(at + 58, 2, "`\n") != 0) return false;
    deb.replace(at + 40, 8, "100644  ");
    const unsigned long long size = std::strtoull(deb.substr(at + 48, 10).c_str(), nullptr, 10);
    at += 60 + size + size % 2;
  }
  return at == deb.size();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "";
  if (!(kind == "zip" && argc == 4) && !(kind == "deb" && argc == 3)) {
    std::fputs("usage: settle_archive zip <zip> <seconds since 1970> | deb <package>\n", stderr);
    return 2;
  }
  const char* const path = argv[2];
  std::string zip;  // or the package
  {
    std::ifstream in(path, std::ios::binary);
    zip.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return 1;
  }
  const unsigned long long time = kind == "zip" ? std::strtoull(argv[3], nullptr, 10) : 0;
  const bool settled =
      kind == "zip" ? time <= 0xFFFFFFFFull && SettleZip(zip, static_cast<std::uint32_t>(time))
                    : SettleDeb(zip);
  if (!settled) {
    std::fprintf(stderr, "settle_archive: %s is no %s that can be settled\n", path, kind.c_str());
    return 1;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(zip.data(), static_cast<std::streamsize>(zip.size()));
  return out.good() ? 0 : 1;
}
