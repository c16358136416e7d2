// quotient-check: tries the field reader's block quotient (base/field_reader.h,
// blockQuotient) against the correctly rounded division for every mantissa the
// block path takes: for each k of blockProvenDigits, every X below
// 10^blockProvenDigits[k], fma(X, hi, X * lo) must be X / 10^k bit for bit. Not
// part of the test run (some 2 * 10^12 quotients: minutes on a few processors).
//
//   quotient-check [--threads N] [--k K] [--below M]
//
// --k tries one k alone, --below only the mantissas below M (a quick look).
// Prints one line per k (mantissas tried, mismatches, the first of them) and
// exits 1 when any quotient differs.
#include <immintrin.h>

#include <atomic>
#include <bit>
#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "base/field_reader.h"
#include "base/text.h"

namespace {

struct Tally {
  uint64_t mismatches = 0;
  uint64_t first = UINT64_MAX;
};

// The X of [from, to), four a step: the quotient as the block path computes it
// (mul, then fma) against the division.
[[gnu::target("avx2,fma")]] Tally tryRange(uint64_t from, uint64_t to, int k) {
  const plot::PowerSplit split = plot::powerSplitOf(k);
  const __m256d hi = _mm256_set1_pd(split.hi);
  const __m256d lo = _mm256_set1_pd(split.lo);
  const __m256d p = _mm256_set1_pd(plot::exactPowersOfTen[static_cast<std::size_t>(k)]);
  const __m256d four = _mm256_set1_pd(4);
  Tally t;
  uint64_t x0 = from;
  __m256d x = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(from)), _mm256_set_pd(3, 2, 1, 0));
  for (; x0 + 4 <= to; x0 += 4, x = _mm256_add_pd(x, four)) {
    const __m256d q = _mm256_fmadd_pd(x, hi, _mm256_mul_pd(x, lo));
    const __m256d d = _mm256_div_pd(x, p);
    const int differ = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_xor_si256(
        _mm256_cmpeq_epi64(_mm256_castpd_si256(q), _mm256_castpd_si256(d)), _mm256_set1_epi64x(-1))));
    if (differ != 0) {
      for (int lane = 0; lane < 4; ++lane) {
        if ((differ >> lane) & 1) {
          ++t.mismatches;
          if (t.first == UINT64_MAX) t.first = x0 + static_cast<uint64_t>(lane);
        }
      }
    }
  }
  for (; x0 < to; ++x0) {
    const auto xd = static_cast<double>(x0);
    if (std::bit_cast<uint64_t>(plot::blockQuotient(xd, k)) !=
        std::bit_cast<uint64_t>(xd / plot::exactPowersOfTen[static_cast<std::size_t>(k)])) {
      ++t.mismatches;
      if (t.first == UINT64_MAX) t.first = x0;
    }
  }
  return t;
}

uint64_t numberOf(const char* text) {
  uint64_t n = 0;
  const std::string_view s(text);
  const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
    std::fprintf(stderr, "quotient-check: not a number: %s\n", text);
    std::exit(2);
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned threads = 4;
  int onlyK = -1;
  uint64_t below = UINT64_MAX;
  for (int a = 1; a < argc; ++a) {
    const std::string_view arg(argv[a]);
    if (a + 1 < argc && arg == "--threads") {
      threads = static_cast<unsigned>(numberOf(argv[++a]));
    } else if (a + 1 < argc && arg == "--k") {
      onlyK = static_cast<int>(numberOf(argv[++a]));
    } else if (a + 1 < argc && arg == "--below") {
      below = numberOf(argv[++a]);
    } else {
      std::fprintf(stderr, "usage: quotient-check [--threads N] [--k K] [--below M]\n");
      return 2;
    }
  }
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
    std::fprintf(stderr, "quotient-check: this processor lacks AVX2 or FMA (as does the block path)\n");
    return 2;
  }
  if (threads == 0) threads = 1;
  bool allEqual = true;
  for (int k = 1; k < static_cast<int>(std::size(plot::blockProvenDigits)); ++k) {
    if (onlyK >= 0 && k != onlyK) continue;
    const int digits = plot::blockProvenDigits[k];
    if (digits <= 0) continue;
    uint64_t end = 1;
    for (int d = 0; d < digits; ++d) end *= 10;
    if (below < end) end = below;
    // Chunks handed out one after the other, so that a busy processor holds no
    // thread back.
    constexpr uint64_t chunk = uint64_t{1} << 26;
    std::atomic<uint64_t> next{0};
    std::vector<Tally> tallies(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        for (;;) {
          const uint64_t from = next.fetch_add(chunk);
          if (from >= end) return;
          const Tally got = tryRange(from, from + chunk < end ? from + chunk : end, k);
          tallies[t].mismatches += got.mismatches;
          if (got.first < tallies[t].first) tallies[t].first = got.first;
        }
      });
    }
    for (std::thread& w : workers) w.join();
    Tally all;
    for (const Tally& t : tallies) {
      all.mismatches += t.mismatches;
      if (t.first < all.first) all.first = t.first;
    }
    if (all.mismatches == 0) {
      std::printf("k = %2d: every X below %" PRIu64 " (%d digits): equal\n", k, end, digits);
    } else {
      allEqual = false;
      std::printf("k = %2d: X below %" PRIu64 ": %" PRIu64 " differ, the first X = %" PRIu64 "\n", k, end,
                  all.mismatches, all.first);
    }
    std::fflush(stdout);
  }
  return allEqual ? 0 : 1;
}
