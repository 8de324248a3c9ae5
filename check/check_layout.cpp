// The one place that turns an implementation into the code that runs it: the
// driver with the reading strategy the implementation names.
#include "check/check_layout.h"

#include "check/fast/buffered.h"
#include "check/fast/implementation.h"
#include "check/fast/stretch_kernels.h"
#include "check/rule/byte_by_byte.h"
#include "check/rule/driver.h"

namespace checker {

void CheckLayout() {
  // Only an implementation that Runs knows is ever forced: no other value comes here.
  switch (ChosenImplementation()) {  // GCOVR_EXCL_BR_LINE
    case Implementation::ByteByByte:
      CheckLayoutWith(ByteByByte{});
    case Implementation::Sixteen:
      CheckLayoutWith(Buffered::Sixteen());
    case Implementation::PlainStretches:
      CheckLayoutWith(Buffered::Stretches(stretch::kPlainKernels));
    case Implementation::Avx2:
      CheckLayoutWith(Buffered::Stretches(*stretch::kAvx2Kernels));
    case Implementation::Avx512:
      CheckLayoutWith(Buffered::Stretches(*stretch::kAvx512Kernels));
  }
  __builtin_unreachable();  // GCOVR_EXCL_LINE
}

}  // namespace checker
