// The checker with its implementation chosen when it is built
// (CHECKER_IMPLEMENTATION), for the tests that hold every implementation to
// the byte-by-byte reference. Built for the tests only, never shipped: the
// shipped checker's behaviour is set by its command line alone.
#include "check/check_layout.h"
#include "check/fast/implementation.h"
#include "framework/framework.h"

int main(int argc, char** argv) {
  // A processor without it: the tests take this status as a skip.
  if (!checker::ForceImplementation(checker::Implementation::CHECKER_IMPLEMENTATION)) return 77;
  checker::StartUp(argc, argv, checker::DeliverToConsoleOrFile);
  checker::CheckLayout();
}
