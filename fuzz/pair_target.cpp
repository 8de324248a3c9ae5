// The fuzz target: one input becomes a test, which every implementation this
// processor runs must judge alike, the fault's place included (the
// byte-by-byte one is the reference), and whose fault's place must be where
// the decoder's bytes put it; any difference, or a reference verdict that is
// none, aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/in_memory.h"
#include "fuzz/pairs.h"

using namespace checker;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static pairs::Pair pair;  // its room serves the next input
  pairs::Decode(data, size, pair);
  const in_memory::Test test = pairs::TestOf(pair);
  const in_memory::Judgement reference = in_memory::Judge(test, Implementation::ByteByByte);
  const int status = reference.exitStatus;
  if (status != 0 && status != 1 && status != 2 && status != 5) {
    std::fprintf(stderr, "no verdict from the reference:\n%s",
                 in_memory::Describe(reference).c_str());
    std::abort();
  }
  if (const std::string misplaced = pairs::MisplacedFault(pair, reference); !misplaced.empty()) {
    std::fprintf(stderr, "the fault's place is not where the decoder put its bytes: %s\n%s",
                 misplaced.c_str(), in_memory::Describe(reference).c_str());
    std::abort();
  }
  for (const Implementation implementation : kImplementations) {
    if (implementation == Implementation::ByteByByte || !Runs(implementation)) continue;
    const in_memory::Judgement judged = in_memory::Judge(test, implementation);
    if (judged == reference) continue;
    std::fprintf(stderr,
                 "byte-by-byte and %.*s differ (input %zu bytes, output %zu; %s)\n"
                 "byte-by-byte: %s%.*s: %s",
                 static_cast<int>(NameOf(implementation).size()), NameOf(implementation).data(),
                 pair.input.size(), pair.output.size(), pairs::DescribeReads(pair).c_str(),
                 in_memory::Describe(reference).c_str(),
                 static_cast<int>(NameOf(implementation).size()), NameOf(implementation).data(),
                 in_memory::Describe(judged).c_str());
    std::abort();
  }
  return 0;
}
