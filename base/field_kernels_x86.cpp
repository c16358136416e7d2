// The x86-64 field kernels (field_kernels.h): AVX2 and AVX-512.
//
// Both take a group of fields at a time, each field in a 16-byte lane of its own
// (loaded from the field's start, its first character in byte 0), and go through
// the same steps:
//   1. the class masks of the group's characters (digits, blanks, signs, the
//      layout's point and exponent letter), 16 bits a field, and the layout's checks
//      on them (field_layout.h): the first field that is not of the layout ends the
//      kernel's work;
//   2. the mantissa: digit values, shuffled by the layout so that the point drops out
//      and the digits stand right-aligned as one 16-digit number, then multiplied and
//      added in pairs, fours and eights into two 8-digit halves, which become the
//      double high * 10^8 + low, exact below 2^53;
//   3. one exact operation with the power of ten, then the sign as a bit, so that -0
//      stays -0: the value numericValue gives. A field whose value needs more than one
//      exact operation is read by numericValue.
// A group at the end of the line that is not full repeats its last field in the lanes
// left over; what they give is never stored.
//
// Each function here carries the target of its instruction set alone, so nothing
// else in the program is compiled for it.
// GCC 12's AVX-512 intrinsics (broadcasts, conversions, permutes) pass an
// undefined register as the unused merge source, and -Wall reports it in the header.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <bit>

#include "field_kernels.h"
#include "field_layout.h"

#define PLOT_TARGET_AVX2 __attribute__((target("avx2")))
#define PLOT_TARGET_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))

namespace plot {

using field_layout::ClassMasks;
using field_layout::Kind;
using field_layout::Layout;

namespace {

// Reads what no lane could: the power of ten of field i of a group (an exponent
// layout), the numericValue fallbacks.
struct GroupPowers {
  double factor[8];
  double divisor[8];
  unsigned slow = 0;  // bit i: field i needs numericValue
};

inline void powersOf(const char* const* fields, int lanes, const Layout& layout, GroupPowers& g) {
  for (int i = 0; i < lanes; ++i) {
    const int index = field_layout::powerIndex(field_layout::powerOf(fields[i], layout));
    g.slow |= static_cast<unsigned>(index < 0) << i;
    const auto at = static_cast<std::size_t>(index < 0 ? 22 : index);
    g.factor[i] = field_layout::powerFactors.factor[at];
    g.divisor[i] = field_layout::powerFactors.divisor[at];
  }
}

// The fields of a group that were stored but need numericValue.
inline void slowFields(const char* const* fields, unsigned slow, const Layout& layout, double* values) {
  for (; slow != 0; slow &= slow - 1) {
    const int i = std::countr_zero(slow);
    values[i] = field_layout::slowField(fields[i], layout);
  }
}

// How many fields of a group to store: those before the first misfit, of the
// valid ones.
inline std::size_t goodFields(uint64_t badLow, uint64_t badHigh, std::size_t valid) {
  std::size_t first = 8;
  if (badLow != 0) {
    first = static_cast<std::size_t>(std::countr_zero(badLow)) / 16;
  } else if (badHigh != 0) {
    first = 4 + static_cast<std::size_t>(std::countr_zero(badHigh)) / 16;
  }
  return std::min(first, valid);
}

// ---- AVX2: four fields a step, two in each 256-bit register ----------------------

PLOT_TARGET_AVX2 inline __m256i loadTwo(const char* a, const char* b) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
}

PLOT_TARGET_AVX2 inline __m256i twice(const std::array<uint8_t, 16>& bytes) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data())));
}

PLOT_TARGET_AVX2 inline uint64_t maskOf(__m256i low, __m256i high) {
  return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(low))} |
         uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

template <Kind K>
PLOT_TARGET_AVX2 std::size_t avx2Fields(const char* line, std::size_t whole, const Layout& layout,
                                        double* values) {
  const std::size_t width = layout.width;
  const __m256i shuffle = twice(layout.shuffle);
  const __m256i caseFold = twice(layout.caseFold);
  const __m256i fixedChar = twice(layout.fixedChar);
  const __m256i zero = _mm256_set1_epi8('0');
  const __m256i nine = _mm256_set1_epi8(9);
  const __m256i blank = _mm256_set1_epi8(' ');
  const __m256i minus = _mm256_set1_epi8('-');
  const __m256i plus = _mm256_set1_epi8('+');
  const __m256i pairWeights = _mm256_set1_epi16(0x010A);       // 10, 1
  const __m256i fourWeights = _mm256_set1_epi32(0x00010064);   // 100, 1
  const __m256i eightWeights = _mm256_set1_epi32(0x00012710);  // 10^4, 1
  const __m256i halves = _mm256_setr_epi32(0, 4, 2, 6, 1, 5, 3, 7);
  const __m256i laneNumbers = _mm256_setr_epi64x(0, 1, 2, 3);
  const __m256d fractionDivisor =
      _mm256_set1_pd(field_layout::exactPowersOfTen[static_cast<std::size_t>(layout.fraction)]);

  for (std::size_t j = 0; j < whole; j += 4) {
    const std::size_t valid = std::min<std::size_t>(4, whole - j);
    const char* fields[4];
    for (std::size_t i = 0; i < 4; ++i) fields[i] = line + std::min(j + i, whole - 1) * width;
    const __m256i a = loadTwo(fields[0], fields[1]);
    const __m256i b = loadTwo(fields[2], fields[3]);

    // 1. Classes and checks.
    const __m256i aValues = _mm256_sub_epi8(a, zero);
    const __m256i bValues = _mm256_sub_epi8(b, zero);
    const __m256i aDigit = _mm256_cmpeq_epi8(_mm256_min_epu8(aValues, nine), aValues);
    const __m256i bDigit = _mm256_cmpeq_epi8(_mm256_min_epu8(bValues, nine), bValues);
    ClassMasks m;
    m.digit = maskOf(aDigit, bDigit);
    m.blank = maskOf(_mm256_cmpeq_epi8(a, blank), _mm256_cmpeq_epi8(b, blank));
    m.minus = maskOf(_mm256_cmpeq_epi8(a, minus), _mm256_cmpeq_epi8(b, minus));
    m.plus = maskOf(_mm256_cmpeq_epi8(a, plus), _mm256_cmpeq_epi8(b, plus));
    if constexpr (K != Kind::integer) {
      m.fixed = maskOf(_mm256_cmpeq_epi8(_mm256_or_si256(a, caseFold), fixedChar),
                       _mm256_cmpeq_epi8(_mm256_or_si256(b, caseFold), fixedChar));
    }
    const std::size_t good = goodFields(field_layout::misfits(m, layout), 0, valid);

    // 2. Mantissas: [high, low] of fields 0, 2 in the low lane, 1, 3 in the high one,
    // then all highs before all lows.
    const __m256i aDigits = _mm256_shuffle_epi8(_mm256_and_si256(aValues, aDigit), shuffle);
    const __m256i bDigits = _mm256_shuffle_epi8(_mm256_and_si256(bValues, bDigit), shuffle);
    const __m256i aFours = _mm256_madd_epi16(_mm256_maddubs_epi16(aDigits, pairWeights), fourWeights);
    const __m256i bFours = _mm256_madd_epi16(_mm256_maddubs_epi16(bDigits, pairWeights), fourWeights);
    const __m256i eights = _mm256_permutevar8x32_epi32(
        _mm256_madd_epi16(_mm256_packus_epi32(aFours, bFours), eightWeights), halves);
    const __m256d high = _mm256_cvtepi32_pd(_mm256_castsi256_si128(eights));
    const __m256d low = _mm256_cvtepi32_pd(_mm256_extracti128_si256(eights, 1));
    const __m256d x = _mm256_add_pd(_mm256_mul_pd(high, _mm256_set1_pd(1e8)), low);

    // 3. The power of ten and the sign.
    GroupPowers g;
    __m256d v = x;
    if constexpr (K == Kind::fixed) v = _mm256_div_pd(x, fractionDivisor);
    if constexpr (K == Kind::exponent) {
      powersOf(fields, 4, layout, g);
      v = _mm256_div_pd(_mm256_mul_pd(x, _mm256_loadu_pd(g.factor)), _mm256_loadu_pd(g.divisor));
    }
    if (layout.maybeBeyond2To53) {
      g.slow |= static_cast<unsigned>(
          _mm256_movemask_pd(_mm256_cmp_pd(x, _mm256_set1_pd(field_layout::twoTo53), _CMP_GE_OQ)));
    }
    const __m256i signs = _mm256_load_si256(reinterpret_cast<const __m256i*>(
        field_layout::signPatterns.patterns[field_layout::negativeFields(m, layout)].data()));
    v = _mm256_xor_pd(v, _mm256_castsi256_pd(signs));
    if (good == 4) {
      _mm256_storeu_pd(values + j, v);
    } else {
      const __m256i stored = _mm256_cmpgt_epi64(_mm256_set1_epi64x(static_cast<int64_t>(good)), laneNumbers);
      _mm256_maskstore_pd(values + j, stored, v);
    }
    slowFields(fields, g.slow & ((1u << good) - 1), layout, values + j);
    if (good < 4) return j + good;
  }
  return whole;
}

// ---- AVX-512: eight fields a step, four in each 512-bit register -----------------

PLOT_TARGET_AVX512 inline __m512i loadFour(const char* const* f) {
  __m512i r = _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f[0])));
  r = _mm512_inserti32x4(r, _mm_loadu_si128(reinterpret_cast<const __m128i*>(f[1])), 1);
  r = _mm512_inserti32x4(r, _mm_loadu_si128(reinterpret_cast<const __m128i*>(f[2])), 2);
  return _mm512_inserti32x4(r, _mm_loadu_si128(reinterpret_cast<const __m128i*>(f[3])), 3);
}

PLOT_TARGET_AVX512 inline __m512i fourTimes(const std::array<uint8_t, 16>& bytes) {
  return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data())));
}

template <Kind K>
PLOT_TARGET_AVX512 std::size_t avx512Fields(const char* line, std::size_t whole, const Layout& layout,
                                            double* values) {
  const std::size_t width = layout.width;
  const __m512i shuffle = fourTimes(layout.shuffle);
  const __m512i caseFold = fourTimes(layout.caseFold);
  const __m512i fixedChar = fourTimes(layout.fixedChar);
  const __m512i zero = _mm512_set1_epi8('0');
  const __m512i nine = _mm512_set1_epi8(9);
  const __m512i blank = _mm512_set1_epi8(' ');
  const __m512i minus = _mm512_set1_epi8('-');
  const __m512i plus = _mm512_set1_epi8('+');
  const __m512i pairWeights = _mm512_set1_epi16(0x010A);       // 10, 1
  const __m512i fourWeights = _mm512_set1_epi32(0x00010064);   // 100, 1
  const __m512i eightWeights = _mm512_set1_epi32(0x00012710);  // 10^4, 1
  const __m512i halves = _mm512_setr_epi32(0, 4, 8, 12, 2, 6, 10, 14, 1, 5, 9, 13, 3, 7, 11, 15);
  const __m512d fractionDivisor =
      _mm512_set1_pd(field_layout::exactPowersOfTen[static_cast<std::size_t>(layout.fraction)]);

  for (std::size_t j = 0; j < whole; j += 8) {
    const std::size_t valid = std::min<std::size_t>(8, whole - j);
    const char* fields[8];
    for (std::size_t i = 0; i < 8; ++i) fields[i] = line + std::min(j + i, whole - 1) * width;
    const __m512i a = loadFour(fields);
    const __m512i b = loadFour(fields + 4);

    // 1. Classes and checks.
    const __m512i aValues = _mm512_sub_epi8(a, zero);
    const __m512i bValues = _mm512_sub_epi8(b, zero);
    ClassMasks ma;
    ClassMasks mb;
    ma.digit = _mm512_cmple_epu8_mask(aValues, nine);
    mb.digit = _mm512_cmple_epu8_mask(bValues, nine);
    ma.blank = _mm512_cmpeq_epi8_mask(a, blank);
    mb.blank = _mm512_cmpeq_epi8_mask(b, blank);
    ma.minus = _mm512_cmpeq_epi8_mask(a, minus);
    mb.minus = _mm512_cmpeq_epi8_mask(b, minus);
    ma.plus = _mm512_cmpeq_epi8_mask(a, plus);
    mb.plus = _mm512_cmpeq_epi8_mask(b, plus);
    if constexpr (K != Kind::integer) {
      ma.fixed = _mm512_cmpeq_epi8_mask(_mm512_or_si512(a, caseFold), fixedChar);
      mb.fixed = _mm512_cmpeq_epi8_mask(_mm512_or_si512(b, caseFold), fixedChar);
    }
    const std::size_t good =
        goodFields(field_layout::misfits(ma, layout), field_layout::misfits(mb, layout), valid);

    // 2. Mantissas: [high, low] of fields i and 4 + i in lane i, then all highs
    // before all lows.
    const __m512i aDigits = _mm512_shuffle_epi8(_mm512_maskz_mov_epi8(ma.digit, aValues), shuffle);
    const __m512i bDigits = _mm512_shuffle_epi8(_mm512_maskz_mov_epi8(mb.digit, bValues), shuffle);
    const __m512i aFours = _mm512_madd_epi16(_mm512_maddubs_epi16(aDigits, pairWeights), fourWeights);
    const __m512i bFours = _mm512_madd_epi16(_mm512_maddubs_epi16(bDigits, pairWeights), fourWeights);
    const __m512i eights = _mm512_permutexvar_epi32(
        halves, _mm512_madd_epi16(_mm512_packus_epi32(aFours, bFours), eightWeights));
    const __m512d high = _mm512_cvtepi32_pd(_mm512_castsi512_si256(eights));
    const __m512d low = _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(eights, 1));
    const __m512d x = _mm512_add_pd(_mm512_mul_pd(high, _mm512_set1_pd(1e8)), low);

    // 3. The power of ten and the sign.
    GroupPowers g;
    __m512d v = x;
    if constexpr (K == Kind::fixed) v = _mm512_div_pd(x, fractionDivisor);
    if constexpr (K == Kind::exponent) {
      powersOf(fields, 8, layout, g);
      v = _mm512_div_pd(_mm512_mul_pd(x, _mm512_loadu_pd(g.factor)), _mm512_loadu_pd(g.divisor));
    }
    if (layout.maybeBeyond2To53) {
      g.slow |= _mm512_cmp_pd_mask(x, _mm512_set1_pd(field_layout::twoTo53), _CMP_GE_OQ);
    }
    const auto& patterns = field_layout::signPatterns.patterns;
    const __m512i signs = _mm512_inserti64x4(
        _mm512_castsi256_si512(_mm256_load_si256(
            reinterpret_cast<const __m256i*>(patterns[field_layout::negativeFields(ma, layout)].data()))),
        _mm256_load_si256(
            reinterpret_cast<const __m256i*>(patterns[field_layout::negativeFields(mb, layout)].data())),
        1);
    v = _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(v), signs));
    _mm512_mask_storeu_pd(values + j, static_cast<__mmask8>((1u << good) - 1), v);
    slowFields(fields, g.slow & ((1u << good) - 1), layout, values + j);
    if (good < 8) return j + good;
  }
  return whole;
}

// The layout of the line and its number of whole fields, or none.
struct LineStart {
  const Layout* layout = nullptr;
  std::size_t whole = 0;
};

inline LineStart lineStart(const char* line, std::size_t lineLength, std::size_t fieldWidth,
                           std::size_t count) {
  if (fieldWidth == 0 || fieldWidth > kernelWidthLimit) return {};
  const std::size_t whole = std::min(count, lineLength / fieldWidth);
  if (whole == 0) return {};
  const Layout& layout = field_layout::layoutOf(line, fieldWidth);
  if (layout.kind == Kind::none) return {};
  return {&layout, whole};
}

}  // namespace

std::size_t avx2FieldKernel(const char* line, std::size_t lineLength, std::size_t fieldWidth,
                            std::size_t count, double* values) {
  const LineStart start = lineStart(line, lineLength, fieldWidth, count);
  if (start.layout == nullptr) return 0;
  switch (start.layout->kind) {
    case Kind::integer:
      return avx2Fields<Kind::integer>(line, start.whole, *start.layout, values);
    case Kind::fixed:
      return avx2Fields<Kind::fixed>(line, start.whole, *start.layout, values);
    case Kind::exponent:
      return avx2Fields<Kind::exponent>(line, start.whole, *start.layout, values);
    case Kind::none:
      break;
  }
  return 0;
}

std::size_t avx512FieldKernel(const char* line, std::size_t lineLength, std::size_t fieldWidth,
                              std::size_t count, double* values) {
  const LineStart start = lineStart(line, lineLength, fieldWidth, count);
  if (start.layout == nullptr) return 0;
  switch (start.layout->kind) {
    case Kind::integer:
      return avx512Fields<Kind::integer>(line, start.whole, *start.layout, values);
    case Kind::fixed:
      return avx512Fields<Kind::fixed>(line, start.whole, *start.layout, values);
    case Kind::exponent:
      return avx512Fields<Kind::exponent>(line, start.whole, *start.layout, values);
    case Kind::none:
      break;
  }
  return 0;
}

}  // namespace plot
