// The avx512 field kernel over arbitrary lines (field_kernel_fuzz.h has the input
// format and the checks).
#include "fuzz/field_kernel_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::noteMissingKernel(plot::FieldKernelKind::avx512);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return fuzz::runFieldKernel(plot::FieldKernelKind::avx512, data, size);
}
