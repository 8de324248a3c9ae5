// A broken contract: what it required and where, then an abort, which the
// fuzzer and the sanitizers report as a crash at that place.
#include "text/contract.h"

#include <cstdio>
#include <cstdlib>

namespace checker {

void BreakContract(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: contract broken: %s\n", file, line, condition);
  std::abort();
}

}  // namespace checker
