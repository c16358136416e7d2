// The instruction sets as the loader found them = the processor's own answer
// (__builtin_cpu_supports), for every set a fast path is chosen by.
#include "base/cpu_features.h"

#include <gtest/gtest.h>

namespace plot {
namespace {

#if defined(__x86_64__)
TEST(CpuFeatures, AsTheProcessorAnswers) {
  struct Row {
    CpuFeature feature;
    bool processor;
    const char* name;
  };
  const Row rows[] = {
      {CpuFeature::ssse3, __builtin_cpu_supports("ssse3") != 0, "ssse3"},
      {CpuFeature::avx, __builtin_cpu_supports("avx") != 0, "avx"},
      {CpuFeature::avx2, __builtin_cpu_supports("avx2") != 0, "avx2"},
      {CpuFeature::fma, __builtin_cpu_supports("fma") != 0, "fma"},
  };
  for (const Row& r : rows) EXPECT_EQ(cpuHas(r.feature), r.processor) << r.name;
}
#endif

}  // namespace
}  // namespace plot
