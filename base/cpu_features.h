// The instruction sets of the processor the program runs on, for the fast paths
// chosen at run time (the field reader's, the PNG filter's).
//
// With the GNU C library the answer is the one its loader worked out when the
// process started (<sys/platform/x86.h>: the processor's own bits, less what the
// system does not save on a switch or the tunables turn off). The compiler's
// __builtin_cpu_supports asks the processor again: linked in, it runs a probe of
// some twenty cpuid instructions in every start, each a trap to the hypervisor
// on a virtual machine (about 0.05 ms, bench/README.md). Elsewhere that builtin
// answers. tests/base/cpu_features_test.cpp holds the two equal.
#pragma once

// Not with clang (the fuzz build): the header declares its functions with C's
// _Bool, which clang's C++ does not take.
#if defined(__x86_64__) && defined(__GLIBC__) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define PLOT_CPU_FEATURES_FROM_LOADER 1
#endif

namespace plot {

enum class CpuFeature { ssse3, avx, avx2, fma };

#if defined(__x86_64__)
inline bool cpuHas(CpuFeature feature) {
#if defined(PLOT_CPU_FEATURES_FROM_LOADER)
  switch (feature) {
    case CpuFeature::ssse3:
      return CPU_FEATURE_ACTIVE(SSSE3);
    case CpuFeature::avx:
      return CPU_FEATURE_ACTIVE(AVX);
    case CpuFeature::avx2:
      return CPU_FEATURE_ACTIVE(AVX2);
    case CpuFeature::fma:
      return CPU_FEATURE_ACTIVE(FMA);
  }
  return false;
#else
  switch (feature) {
    case CpuFeature::ssse3:
      return __builtin_cpu_supports("ssse3");
    case CpuFeature::avx:
      return __builtin_cpu_supports("avx");
    case CpuFeature::avx2:
      return __builtin_cpu_supports("avx2");
    case CpuFeature::fma:
      return __builtin_cpu_supports("fma");
  }
  return false;
#endif
}
#endif

}  // namespace plot
