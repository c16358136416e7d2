// bench-gen: writes the working directory of a benchmark workload.
//
//   bench-gen --out DIR --workload NAME [--seed N]
//   bench-gen --list
//   bench-gen --stamp NAME [--seed N]
//
// DIR receives quorvel.par, the trace files and bench-gen.stamp (written last).
// The same NAME and seed always give the same bytes. --stamp prints the stamp
// that a complete, current directory of NAME holds, so bench/run can tell
// whether to generate again.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "bench/workloads.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: bench-gen --out DIR --workload NAME [--seed N]\n"
               "       bench-gen --list\n"
               "       bench-gen --stamp NAME [--seed N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, name;
  uint64_t seed = 1;
  bool stampOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--list") {
      for (const auto& w : bench::workloads())
        std::printf("%-16s %-8s %.*s\n", std::string(w.name).c_str(), std::string(w.program).c_str(),
                    static_cast<int>(w.about.size()), w.about.data());
      return 0;
    }
    if (i + 1 >= argc) return usage();
    const std::string_view v = argv[++i];
    if (a == "--out") {
      out = v;
    } else if (a == "--workload") {
      name = v;
    } else if (a == "--stamp") {
      name = v;
      stampOnly = true;
    } else if (a == "--seed") {
      const auto r = std::from_chars(v.data(), v.data() + v.size(), seed);
      if (r.ec != std::errc() || r.ptr != v.data() + v.size()) return usage();
    } else {
      return usage();
    }
  }
  if (name.empty() || (out.empty() && !stampOnly)) return usage();
  if (!bench::findWorkload(name)) {
    std::fprintf(stderr, "bench-gen: unknown workload %s (bench-gen --list)\n", name.c_str());
    return 2;
  }
  if (stampOnly) {
    std::fputs(bench::stampText(name, seed).c_str(), stdout);
    return 0;
  }
  try {
    const auto start = std::chrono::steady_clock::now();
    bench::writeWorkload(out, name, seed);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "bench-gen: %s (seed %llu) in %s: %.2f s\n", name.c_str(),
                 static_cast<unsigned long long>(seed), out.c_str(), took.count());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench-gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
