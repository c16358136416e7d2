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

#include "base/field_kernels.h"
#include "base/field_layout.h"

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
//
// The layout's checks run in the registers here, byte by byte (the same rules as
// field_layout::misfits), so that a group costs two byte masks, and the signs are
// summed per field there too.

PLOT_TARGET_AVX2 inline __m256i loadTwo(const char* a, const char* b) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
}

PLOT_TARGET_AVX2 inline __m256i twice(const std::array<uint8_t, 16>& bytes) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data())));
}

// The constants of the AVX2 kernel, loaded from memory (most become operands of the
// instructions that use them, rather than being built in registers at every call).
struct alignas(32) Bytes32 {
  uint8_t b[32];
};

constexpr Bytes32 splat(uint8_t v) {
  Bytes32 r{};
  for (uint8_t& x : r.b) x = v;
  return r;
}

// Little-endian 32-bit words.
constexpr Bytes32 words(const uint32_t (&w)[8]) {
  Bytes32 r{};
  for (int i = 0; i < 32; ++i) r.b[i] = static_cast<uint8_t>(w[i / 4] >> (8 * (i % 4)));
  return r;
}

struct Avx2Constants {
  Bytes32 zero = splat('0');
  Bytes32 nine = splat(9);
  Bytes32 blank = splat(' ');
  Bytes32 minus = splat('-');
  Bytes32 plus = splat('+');
  Bytes32 pairWeights = words({0x010A010A, 0x010A010A, 0x010A010A, 0x010A010A, 0x010A010A, 0x010A010A,
                               0x010A010A, 0x010A010A});  // 10, 1
  Bytes32 fourWeights = words({0x00010064, 0x00010064, 0x00010064, 0x00010064, 0x00010064, 0x00010064,
                               0x00010064, 0x00010064});  // 100, 1
  Bytes32 eightWeights = words({0x00012710, 0x00012710, 0x00012710, 0x00012710, 0x00012710, 0x00012710,
                                0x00012710, 0x00012710});  // 10^4, 1
  Bytes32 halvesOfFour = words({0, 4, 2, 6, 1, 5, 3, 7});
  Bytes32 halvesOfTwo = words({0, 4, 0, 4, 1, 5, 1, 5});
};

inline constexpr Avx2Constants avx2Constants;

PLOT_TARGET_AVX2 inline __m256i loadConstant(const Bytes32& bytes) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes.b));
}

// A layout in registers.
struct Avx2Layout {
  __m256i shuffle;
  __m256i caseFold;
  __m256i fixedChar;
  __m256i leading;
  __m256i digits;
  __m256i fixed;
  __m256i exponentSign;
  __m256d divisor;
};

PLOT_TARGET_AVX2 inline Avx2Layout avx2Layout(const Layout& l) {
  return {twice(l.shuffle),
          twice(l.caseFold),
          twice(l.fixedChar),
          twice(l.leadingBytes),
          twice(l.digitBytes),
          twice(l.fixedBytes),
          twice(l.exponentSignBytes),
          _mm256_set1_pd(field_layout::exactPowersOfTen[static_cast<std::size_t>(l.fraction)])};
}

// Two fields of one register, looked at: their digit values (0 elsewhere), the bytes
// that break the layout, and the sums of their minus signs in the leading part (one
// per eight bytes).
struct Avx2Pair {
  __m256i digitValues;
  __m256i misfits;
  __m256i minusSums;
};

template <Kind K>
PLOT_TARGET_AVX2 inline Avx2Pair lookAt(__m256i bytes, const Avx2Layout& c) {
  const Avx2Constants& k = avx2Constants;
  const __m256i values = _mm256_sub_epi8(bytes, loadConstant(k.zero));
  const __m256i digit = _mm256_cmpeq_epi8(_mm256_min_epu8(values, loadConstant(k.nine)), values);
  const __m256i blank = _mm256_cmpeq_epi8(bytes, loadConstant(k.blank));
  const __m256i minus = _mm256_cmpeq_epi8(bytes, loadConstant(k.minus));
  const __m256i signs = _mm256_or_si256(minus, _mm256_cmpeq_epi8(bytes, loadConstant(k.plus)));
  __m256i bad = _mm256_andnot_si256(digit, c.digits);
  if constexpr (K != Kind::integer) {
    bad = _mm256_or_si256(
        bad,
        _mm256_andnot_si256(_mm256_cmpeq_epi8(_mm256_or_si256(bytes, c.caseFold), c.fixedChar), c.fixed));
  }
  if constexpr (K == Kind::exponent) bad = _mm256_or_si256(bad, _mm256_andnot_si256(signs, c.exponentSign));
  const __m256i nonBlank = _mm256_andnot_si256(blank, c.leading);
  const __m256i nonDigit = _mm256_andnot_si256(digit, nonBlank);  // may only be the sign
  bad = _mm256_or_si256(bad, _mm256_andnot_si256(signs, nonDigit));
  // A blank or a sign behind a non-blank of the leading part ("1 2", "1-2", "--1").
  const __m256i afterNonBlank = _mm256_slli_si256(nonBlank, 1);
  bad = _mm256_or_si256(
      bad, _mm256_and_si256(afterNonBlank, _mm256_and_si256(_mm256_or_si256(blank, nonDigit), c.leading)));
  return {_mm256_and_si256(values, digit), bad,
          _mm256_sad_epu8(_mm256_and_si256(minus, c.leading), _mm256_setzero_si256())};
}

// Four fields: their values (before any numericValue fallback), the misfit bits
// (16 a field) and the fields that need numericValue.
struct Avx2Group {
  __m256d values;
  uint64_t misfits;
  unsigned slow;
};

template <Kind K>
PLOT_TARGET_AVX2 inline Avx2Group avx2Group(const char* const* fields, const Layout& layout,
                                            const Avx2Layout& c) {
  const Avx2Pair a = lookAt<K>(loadTwo(fields[0], fields[1]), c);
  const Avx2Pair b = lookAt<K>(loadTwo(fields[2], fields[3]), c);
  Avx2Group g;
  g.misfits = uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(a.misfits))} |
              uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(b.misfits))} << 32;

  // Mantissas: [high, low] of fields 0, 2 in the low lane, 1, 3 in the high one,
  // then all highs before all lows.
  const Avx2Constants& k = avx2Constants;
  const __m256i pairWeights = loadConstant(k.pairWeights);
  const __m256i fourWeights = loadConstant(k.fourWeights);
  const __m256i aFours = _mm256_madd_epi16(
      _mm256_maddubs_epi16(_mm256_shuffle_epi8(a.digitValues, c.shuffle), pairWeights), fourWeights);
  const __m256i bFours = _mm256_madd_epi16(
      _mm256_maddubs_epi16(_mm256_shuffle_epi8(b.digitValues, c.shuffle), pairWeights), fourWeights);
  const __m256i eights = _mm256_permutevar8x32_epi32(
      _mm256_madd_epi16(_mm256_packus_epi32(aFours, bFours), loadConstant(k.eightWeights)),
      loadConstant(k.halvesOfFour));
  const __m256d high = _mm256_cvtepi32_pd(_mm256_castsi256_si128(eights));
  const __m256d low = _mm256_cvtepi32_pd(_mm256_extracti128_si256(eights, 1));
  const __m256d x = _mm256_add_pd(_mm256_mul_pd(high, _mm256_set1_pd(1e8)), low);

  // The power of ten.
  GroupPowers powers;
  __m256d v = x;
  if constexpr (K == Kind::fixed) v = _mm256_div_pd(x, c.divisor);
  if constexpr (K == Kind::exponent) {
    powersOf(fields, 4, layout, powers);
    v = _mm256_div_pd(_mm256_mul_pd(x, _mm256_loadu_pd(powers.factor)), _mm256_loadu_pd(powers.divisor));
  }
  g.slow = powers.slow;
  if (layout.maybeBeyond2To53) {
    g.slow |= static_cast<unsigned>(
        _mm256_movemask_pd(_mm256_cmp_pd(x, _mm256_set1_pd(field_layout::twoTo53), _CMP_GE_OQ)));
  }

  // The signs: the two sums of each field, then fields 0 .. 3 in order.
  const __m256i aSums =
      _mm256_or_si256(a.minusSums, _mm256_shuffle_epi32(a.minusSums, _MM_SHUFFLE(1, 0, 3, 2)));
  const __m256i bSums =
      _mm256_or_si256(b.minusSums, _mm256_shuffle_epi32(b.minusSums, _MM_SHUFFLE(1, 0, 3, 2)));
  const __m256i sums = _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(aSums, bSums), _MM_SHUFFLE(3, 1, 2, 0));
  const __m256i signs = _mm256_and_si256(_mm256_cmpgt_epi64(sums, _mm256_setzero_si256()),
                                         _mm256_set1_epi64x(static_cast<int64_t>(uint64_t{1} << 63)));
  g.values = _mm256_xor_pd(v, _mm256_castsi256_pd(signs));
  return g;
}

// Two fields, the last ones of a line (a register's worth): as avx2Group, the
// values in a 128-bit register.
struct Avx2Two {
  __m128d values;
  uint64_t misfits;
  unsigned slow;
};

template <Kind K>
PLOT_TARGET_AVX2 inline Avx2Two avx2Two(const char* const* fields, const Layout& layout,
                                        const Avx2Layout& c) {
  const Avx2Pair a = lookAt<K>(loadTwo(fields[0], fields[1]), c);
  Avx2Two g;
  g.misfits = uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(a.misfits))};

  // Mantissas: [high, low] of field 0 in the low lane, of field 1 in the high one,
  // then the highs, then the lows.
  const Avx2Constants& k = avx2Constants;
  const __m256i fours = _mm256_madd_epi16(
      _mm256_maddubs_epi16(_mm256_shuffle_epi8(a.digitValues, c.shuffle), loadConstant(k.pairWeights)),
      loadConstant(k.fourWeights));
  const __m256i eights = _mm256_permutevar8x32_epi32(
      _mm256_madd_epi16(_mm256_packus_epi32(fours, fours), loadConstant(k.eightWeights)),
      loadConstant(k.halvesOfTwo));
  const __m128d high = _mm_cvtepi32_pd(_mm256_castsi256_si128(eights));
  const __m128d low = _mm_cvtepi32_pd(_mm256_extracti128_si256(eights, 1));
  const __m128d x = _mm_add_pd(_mm_mul_pd(high, _mm_set1_pd(1e8)), low);

  GroupPowers powers;
  __m128d v = x;
  if constexpr (K == Kind::fixed) v = _mm_div_pd(x, _mm256_castpd256_pd128(c.divisor));
  if constexpr (K == Kind::exponent) {
    powersOf(fields, 2, layout, powers);
    v = _mm_div_pd(_mm_mul_pd(x, _mm_loadu_pd(powers.factor)), _mm_loadu_pd(powers.divisor));
  }
  g.slow = powers.slow;
  if (layout.maybeBeyond2To53) {
    g.slow |= static_cast<unsigned>(_mm_movemask_pd(_mm_cmpge_pd(x, _mm_set1_pd(field_layout::twoTo53))));
  }
  // The two sums of each field: field 0's in the low lane, field 1's in the high one.
  const __m256i sums =
      _mm256_or_si256(a.minusSums, _mm256_shuffle_epi32(a.minusSums, _MM_SHUFFLE(1, 0, 3, 2)));
  const __m128i both = _mm256_castsi256_si128(_mm256_permute4x64_epi64(sums, _MM_SHUFFLE(3, 1, 2, 0)));
  const __m128i signs = _mm_and_si128(_mm_cmpgt_epi64(both, _mm_setzero_si128()),
                                      _mm_set1_epi64x(static_cast<int64_t>(uint64_t{1} << 63)));
  g.values = _mm_xor_pd(v, _mm_castsi128_pd(signs));
  return g;
}

// Stores the first good values of a group, then its numericValue fallbacks.
PLOT_TARGET_AVX2 inline void storeAvx2Group(const Avx2Group& g, std::size_t good, const char* const* fields,
                                            const Layout& layout, double* values) {
  if (good == 4) {
    _mm256_storeu_pd(values, g.values);
  } else {
    alignas(32) double all[4];
    _mm256_store_pd(all, g.values);
    for (std::size_t i = 0; i < good; ++i) values[i] = all[i];
  }
  slowFields(fields, g.slow & ((1u << good) - 1), layout, values);
}

template <Kind K>
PLOT_TARGET_AVX2 std::size_t avx2Fields(const char* line, std::size_t whole, const Layout& layout,
                                        double* values) {
  const std::size_t width = layout.width;
  const Avx2Layout c = avx2Layout(layout);
  std::size_t j = 0;
  for (; j + 4 <= whole; j += 4) {
    const char* p = line + j * width;
    const char* const fields[4] = {p, p + width, p + 2 * width, p + 3 * width};
    const Avx2Group g = avx2Group<K>(fields, layout, c);
    const std::size_t good = goodFields(g.misfits, 0, 4);
    storeAvx2Group(g, good, fields, layout, values + j);
    if (good < 4) return j + good;
  }
  if (j == whole) return whole;
  // The last fields, two or less at a time: a lane left over repeats the line's
  // last field.
  for (; j < whole; j += 2) {
    const char* p = line + j * width;
    const char* const fields[2] = {p, j + 1 < whole ? p + width : p};
    const Avx2Two g = avx2Two<K>(fields, layout, c);
    const std::size_t good = goodFields(g.misfits, 0, std::min<std::size_t>(2, whole - j));
    if (good == 2) {
      _mm_storeu_pd(values + j, g.values);
    } else if (good == 1) {
      _mm_store_sd(values + j, g.values);
    }
    slowFields(fields, g.slow & ((1u << good) - 1), layout, values + j);
    if (good < 2) return j + good;
  }
  return whole;
}

// The layout of a line from its first field (field_layout::layoutOf) with one load.
PLOT_TARGET_AVX2 inline const Layout& avx2LayoutOf(const char* field, std::size_t width) {
  const bool exponent = width >= 6 && (field[width - 4] | 0x20) == 'e';
  const std::size_t mantissaEnd = exponent ? width - 4 : width;
  const auto points = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(field)), _mm_set1_epi8('.')))) &
                      ((uint32_t{1} << mantissaEnd) - 1);
  return field_layout::layoutAt(width, exponent, points == 0 ? -1 : std::countr_zero(points));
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
  const std::size_t whole = field_layout::wholeFields(lineLength, fieldWidth, count);
  if (whole == 0) return {};
  const Layout& layout = field_layout::layoutOf(line, fieldWidth);
  if (layout.kind == Kind::none) return {};
  return {&layout, whole};
}

}  // namespace

PLOT_TARGET_AVX2 std::size_t avx2FieldKernel(const char* line, std::size_t lineLength, std::size_t fieldWidth,
                                             std::size_t count, double* values) {
  if (fieldWidth == 0 || fieldWidth > kernelWidthLimit) return 0;
  const std::size_t whole = field_layout::wholeFields(lineLength, fieldWidth, count);
  if (whole == 0) return 0;
  const Layout& layout = avx2LayoutOf(line, fieldWidth);
  switch (layout.kind) {
    case Kind::integer:
      return avx2Fields<Kind::integer>(line, whole, layout, values);
    case Kind::fixed:
      return avx2Fields<Kind::fixed>(line, whole, layout, values);
    case Kind::exponent:
      return avx2Fields<Kind::exponent>(line, whole, layout, values);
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
