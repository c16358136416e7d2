// The block path (field_reader.h, road 1; AVX2 and FMA, chosen at run time):
// the quotient and its proof's helpers, a block's plan of the reader's layout,
// the fields of a block four at a time, and FieldReader::readBlock.
//
// A block is blockLines data lines of exactly count fields each, every one
// followed by '\n': its fields stand at fixed offsets from its start, so they are
// read four at a time without looking for line ends, two fields a 256-bit
// register (one a 128-bit lane). A field of the layout (width W, the point at
// place P, or none) is
//
//   blanks, an optional '-', digits up to the point; the point; digits to the
//   field's end (an integer: blanks, an optional '-', digits, a digit last),
//
// tested with bit masks of its digits, blanks, minus signs and points. Its digits,
// the point left out, are an integer X below 10^12 (10^15 for an integer), which
// the 2^52 trick makes a double exactly, and its value is X / 10^k for the k
// digits behind the point: blockQuotient, without a division, and proven equal
// to the correctly rounded quotient for every mantissa the layout can hold
// (blockProvenDigits, bench/quotient_check.cpp). The sign is applied afterwards
// as a bit, so "-0.000000" reads -0 as scanNumber reads it. A block with one
// field not of the layout is not taken at all: the line path reads its lines.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/cpu_features.h"
#include "base/field_reader.h"
#include "base/field_reader_detail.h"
#include "base/text.h"

namespace plot {

using field_reader_detail::BlockPlan;
using field_reader_detail::signMasks;

namespace {

const std::array<PowerSplit, exactPowersOfTen.size()> powerSplits = [] {
  std::array<PowerSplit, exactPowersOfTen.size()> splits{};
  for (std::size_t k = 0; k < splits.size(); ++k) {
    const double p = exactPowersOfTen[k];
    // hi = RN(1 / 10^k) = RN(10^-k), 10^k being exact; the remainder 1 - hi * 10^k
    // of a correctly rounded quotient is exact in a double, and so is one fma
    // of it; lo = RN(remainder / 10^k) = RN(10^-k - hi).
    const double hi = 1.0 / p;
    const double remainder = std::fma(-hi, p, 1.0);
    splits[k] = {hi, remainder / p};
  }
  return splits;
}();

// Bytes from .. to - 1 of a 16-byte field, 0xFF, in both lanes of 32 bytes.
constexpr std::array<uint8_t, 32> twoFields(int from, int to) {
  std::array<uint8_t, 32> bytes{};
  for (std::size_t b = 0; b < bytes.size(); ++b) {
    const auto place = static_cast<int>(b % 16);
    bytes[b] = place >= from && place < to ? 0xFF : 0;
  }
  return bytes;
}

#if defined(__x86_64__)

// Two fields, field a in the low lane, b in the high one, tested and made ready
// for their value, all in vector registers: the block's verdict and the fields'
// signs are gathered across the block and looked at once, so the loop holds no
// scalar work but the offsets.
struct TwoFieldScan {
  __m256i digits;     // of the two, right-aligned in their lanes, the point left out
  __m256i bad;        // not 0 at each place not of the layout; all 0 when both fields are
  uint32_t negative;  // a bit for each minus sign before the point, field a's in the low half
};

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i loadBytes(const std::array<uint8_t, 32>& bytes) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes.data()));
}

// The block's constant registers.
struct BlockRegisters {
  __m256i low;
  __m256i span;
  __m256i shuffle;
  __m256i lead;
  __m256i rest;
  uint32_t leadBits;
};

[[gnu::target("avx2,fma"), gnu::always_inline]] inline TwoFieldScan scanTwoFields(const char* a,
                                                                                  const char* b,
                                                                                  const BlockRegisters& r) {
  const __m256i bytes =
      _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
  // unknown: not 0 where the place holds what the layout does not allow there (a
  // digit; the point at its place): how far the byte lies above the allowed span.
  const __m256i unknown = _mm256_subs_epu8(_mm256_sub_epi8(bytes, r.low), r.span);
  const __m256i blank = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' '));
  const __m256i minus = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('-'));
  // Before the point: blanks, then what is no blank: a minus or a digit first,
  // digits behind it. Behind the point, and at it, only what the layout allows.
  // So a place must be known where it is (a) before the point, no blank and no
  // minus, (b) behind a place before the point that is no blank (the shift moves
  // each place's test to the next place within the lane, that is within the
  // field; it reaches the point at most), or (c) at the point or behind it.
  const __m256i nonBlank = _mm256_andnot_si256(blank, r.lead);
  const __m256i needed = _mm256_or_si256(
      _mm256_or_si256(_mm256_andnot_si256(minus, nonBlank), _mm256_bslli_epi128(nonBlank, 1)), r.rest);
  TwoFieldScan scan;
  scan.bad = _mm256_and_si256(unknown, needed);
  scan.negative = static_cast<uint32_t>(_mm256_movemask_epi8(minus)) & r.leadBits;
  // Digit values: 0 for the blanks, the minus and the point (below '0').
  scan.digits = _mm256_shuffle_epi8(_mm256_subs_epu8(bytes, _mm256_set1_epi8('0')), r.shuffle);
  return scan;
}

// The sign bits of four fields in their order f, f + 1, f + 2, f + 3, from the
// scans of fields f and f + 2 (a) and f + 1 and f + 3 (b), as the lanes come out
// of the packing of their digits: worked out in the scalar registers, which the
// vector work leaves idle, and taken from a table.
[[gnu::target("avx2,fma"), gnu::always_inline]] inline __m256d signsOf(const TwoFieldScan& a,
                                                                       const TwoFieldScan& b) {
  const unsigned negative = ((a.negative & 0xFFFF) != 0 ? 1U : 0U) | ((b.negative & 0xFFFF) != 0 ? 2U : 0U) |
                            ((a.negative >> 16) != 0 ? 4U : 0U) | ((b.negative >> 16) != 0 ? 8U : 0U);
  return _mm256_load_pd(reinterpret_cast<const double*>(signMasks.masks[negative].data()));
}

// The fields of one block (fieldCount of them, a multiple of four), at the
// offsets block.offsets from text, into values; false when a field is not of
// the layout.
// What blockFields measures of the values it reads (ValueMeasure).
enum class BlockMeasure { none, peak, sumAndRange };

template <bool integer, BlockMeasure measured>
[[gnu::target("avx2,fma")]] bool blockFields(const char* text, std::size_t fieldCount, const BlockPlan& block,
                                             double* values, ValueMeasure* measure) {
  const BlockRegisters registers{loadBytes(block.low),  loadBytes(block.span), loadBytes(block.shuffle),
                                 loadBytes(block.lead), loadBytes(block.rest), block.leadBits};
  const __m256i pairWeights = _mm256_set1_epi16(0x010A);       // bytes 10, 1
  const __m256i fourWeights = _mm256_set1_epi32(0x00010064);   // words 100, 1
  const __m256i eightWeights = _mm256_set1_epi32(0x00012710);  // words 10000, 1
  const __m256i highWeight = _mm256_set1_epi64x(100000000);
  const __m256i twoTo52 = _mm256_set1_epi64x(0x4330000000000000);
  const __m256d hi = _mm256_set1_pd(block.split.hi);
  const __m256d lo = _mm256_set1_pd(block.split.lo);
  const uint32_t* offsets = block.offsets.data();
  // The block is tried whole: a field not of the layout is known at the end (the
  // values are then the caller's to throw away), so the loop has no branch but
  // its own.
  __m256i bad = _mm256_setzero_si256();
  // The sum one value after the other, as measureValues adds them; the peak and
  // the range four lanes at a time (no value here is NaN). The sum takes the
  // four values of the step before from where that step stored them (the last
  // four behind the loop): loads, where taking this step's four out of their
  // register would cost the vector units three shuffles, the loop's bound.
  constexpr bool summed = measured == BlockMeasure::sumAndRange;
  constexpr std::size_t lag = 4;
  double sum = summed ? measure->sum : 0;
  constexpr double inf = std::numeric_limits<double>::infinity();
  __m256d peaks = _mm256_setzero_pd();
  __m256d lows = _mm256_set1_pd(inf);
  __m256d highs = _mm256_set1_pd(-inf);
  const __m256d magnitudeBits = _mm256_castsi256_pd(_mm256_set1_epi64x(INT64_MAX));
  for (std::size_t f = 0; f < fieldCount; f += 4) {
    // Fields 0 and 2 in one register, 1 and 3 in the other, so that the packing
    // of the lanes below puts the four in order.
    const TwoFieldScan a = scanTwoFields(text + offsets[f], text + offsets[f + 2], registers);
    const TwoFieldScan b = scanTwoFields(text + offsets[f + 1], text + offsets[f + 3], registers);
    bad = _mm256_or_si256(bad, _mm256_or_si256(a.bad, b.bad));
    // Pairs, fours, then per lane the [high, low] eight-digit halves of two
    // fields, and X = high * 10^8 + low in 64 bits.
    const __m256i foursA = _mm256_madd_epi16(_mm256_maddubs_epi16(a.digits, pairWeights), fourWeights);
    const __m256i foursB = _mm256_madd_epi16(_mm256_maddubs_epi16(b.digits, pairWeights), fourWeights);
    const __m256i eights = _mm256_madd_epi16(_mm256_packus_epi32(foursA, foursB), eightWeights);
    const __m256i whole =
        _mm256_add_epi64(_mm256_mul_epu32(eights, highWeight), _mm256_srli_epi64(eights, 32));
    // X below 2^52: its bits under those of 2^52 make the double 2^52 + X.
    const __m256d x =
        _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(whole, twoTo52)), _mm256_castsi256_pd(twoTo52));
    const __m256d q = integer ? x : _mm256_fmadd_pd(x, hi, _mm256_mul_pd(x, lo));
    const __m256d v = _mm256_or_pd(q, signsOf(a, b));
    _mm256_storeu_pd(values + f, v);
    if constexpr (summed) {
      if (f >= lag) {
        sum += values[f - lag];
        sum += values[f - lag + 1];
        sum += values[f - lag + 2];
        sum += values[f - lag + 3];
      }
      lows = _mm256_min_pd(lows, v);
      highs = _mm256_max_pd(highs, v);
    } else if constexpr (measured == BlockMeasure::peak) {
      peaks = _mm256_max_pd(peaks, _mm256_and_pd(v, magnitudeBits));
    }
  }
  if (!_mm256_testz_si256(bad, bad)) return false;
  if constexpr (summed) {
    for (std::size_t k = fieldCount > lag ? fieldCount - lag : 0; k < fieldCount; ++k) sum += values[k];
    const __m128d twoLows = _mm_min_pd(_mm256_castpd256_pd128(lows), _mm256_extractf128_pd(lows, 1));
    const __m128d twoHighs = _mm_max_pd(_mm256_castpd256_pd128(highs), _mm256_extractf128_pd(highs, 1));
    const double low = _mm_cvtsd_f64(_mm_min_sd(twoLows, _mm_unpackhi_pd(twoLows, twoLows)));
    const double high = _mm_cvtsd_f64(_mm_max_sd(twoHighs, _mm_unpackhi_pd(twoHighs, twoHighs)));
    measure->sum = sum;
    measure->low = low < measure->low ? low : measure->low;
    measure->high = high > measure->high ? high : measure->high;
  } else if constexpr (measured == BlockMeasure::peak) {
    const __m128d two = _mm_max_pd(_mm256_castpd256_pd128(peaks), _mm256_extractf128_pd(peaks, 1));
    const double peak = _mm_cvtsd_f64(_mm_max_sd(two, _mm_unpackhi_pd(two, two)));
    measure->peak = peak > measure->peak ? peak : measure->peak;
  }
  return true;
}

#endif

}  // namespace

bool blockPathAvailable() {
#if defined(__x86_64__)
  static const bool available = cpuHas(CpuFeature::avx2) && cpuHas(CpuFeature::fma);
  return available;
#else
  return false;
#endif
}

PowerSplit powerSplitOf(int k) {
  return k >= 0 && static_cast<std::size_t>(k) < powerSplits.size() ? powerSplits[static_cast<std::size_t>(k)]
                                                                    : PowerSplit{};
}

double blockQuotient(double x, int k) {
  const PowerSplit split = powerSplitOf(k);
  return std::fma(x, split.hi, x * split.lo);
}

bool blockQuotientProven(int k, int digits) {
  return k >= 0 && static_cast<std::size_t>(k) < std::size(blockProvenDigits) &&
         digits <= blockProvenDigits[static_cast<std::size_t>(k)];
}

std::size_t FieldReader::readBlock(const char* text, std::size_t size, std::size_t fieldWidth,
                                   std::size_t count, double* values, ValueMeasure* measure) {
#if defined(__x86_64__)
  BlockPlan& block = *block_;
  if (!blockOn_ || !block.ready || fieldWidth != block.width || count == 0 || count > blockFieldLimit)
    return 0;
  const std::size_t lineBytes = count * fieldWidth + 1;
  if (size < blockLines * lineBytes) return 0;
  for (std::size_t line = 1; line <= blockLines; ++line) {
    if (text[line * lineBytes - 1] != '\n') return 0;
  }
  if (block.offsetsCount != count) {
    for (std::size_t line = 0; line < blockLines; ++line) {
      for (std::size_t j = 0; j < count; ++j)
        block.offsets[line * count + j] = static_cast<uint32_t>(line * lineBytes + j * fieldWidth);
    }
    block.offsetsCount = count;
  }
  // blockLines * count is a multiple of four.
  static_assert(blockLines % 4 == 0);
  const std::size_t fields = blockLines * count;
  const auto read = [&]<BlockMeasure measured>() {
    return block.integer ? blockFields<true, measured>(text, fields, block, values, measure)
                         : blockFields<false, measured>(text, fields, block, values, measure);
  };
  bool taken = false;
  if (measure == nullptr) {
    taken = read.template operator()<BlockMeasure::none>();
  } else if (measure->kind == ValueMeasure::Kind::peak) {
    taken = read.template operator()<BlockMeasure::peak>();
  } else {
    taken = read.template operator()<BlockMeasure::sumAndRange>();
  }
  return taken ? blockLines : 0;
#else
  (void)text;
  (void)size;
  (void)fieldWidth;
  (void)count;
  (void)values;
  (void)measure;
  return 0;
#endif
}

namespace field_reader_detail {

void prepareBlock(BlockPlan& block, const NumberLayout& layout) {
  block.ready = false;
  const int w = static_cast<int>(layout.width);
  if (w < 1 || w > 16 ||
      (layout.kind != NumberLayout::Kind::fixed && layout.kind != NumberLayout::Kind::integer))
    return;
  block.integer = layout.kind == NumberLayout::Kind::integer;
  const int point = block.integer ? w - 1 : layout.point;  // an integer's "point": its last digit
  const int digits = block.integer ? w : w - 1;
  const int k = block.integer ? 0 : w - 1 - point;
  if (point < 0 || point >= w || !blockQuotientProven(k, digits)) return;
  block.width = layout.width;
  block.split = powerSplitOf(k);
  block.lead = twoFields(0, point);
  block.leadBits = 0;
  for (std::size_t b = 0; b < 32; ++b) block.leadBits |= block.lead[b] != 0 ? uint32_t{1} << b : 0;
  block.rest = twoFields(point, w);  // the point and behind it; an integer's last digit
  for (std::size_t b = 0; b < 32; ++b) {
    const bool atPoint = !block.integer && static_cast<int>(b % 16) == point;
    block.low[b] = atPoint ? '.' : '0';
    block.span[b] = atPoint ? 0 : 9;
  }
  for (std::size_t lane = 0; lane < 2; ++lane) {
    int source = w - 1;
    for (int b = 15; b >= 0; --b) {
      if (!block.integer && source == point) --source;
      block.shuffle[lane * 16 + static_cast<std::size_t>(b)] =
          source >= 0 ? static_cast<uint8_t>(source) : uint8_t{0x80};
      --source;
    }
  }
  block.offsetsCount = 0;
  block.ready = true;
}

}  // namespace field_reader_detail

}  // namespace plot
