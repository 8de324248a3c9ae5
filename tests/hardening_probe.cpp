// Calls of the kinds the shipped programs make, each into a buffer of a size
// the compiler knows, compiled with the programs' own hardening: which of them
// come out fortified (as __NAME_chk) is what this compiler gives with those
// flags, read by tests/hardening_test.cpp. Never linked into anything.
#include <unistd.h>

#include <cstring>

namespace hardening_probe {

char buffer[64];

long Read(int fd, unsigned long n) { return read(fd, buffer, n); }
long PositionedRead(int fd, unsigned long n, long at) { return pread(fd, buffer, n, at); }
void Copy(const char* from, unsigned long n) { std::memcpy(buffer, from, n); }

}  // namespace hardening_probe
