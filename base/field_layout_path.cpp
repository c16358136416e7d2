// The fast path of each layout shape (field_reader.h, road 2; SSE2): the layout
// of a field and its preparation, then the fields of a line two at a time
// (integers four at a time, AVX2), and FieldReader::layoutFields, which goes
// from layout to layout along a line. Without SSE2 every field takes the general
// path.
//
// The fast paths and scanNumber share the powers of ten (text.h); the fast paths
// gather digits one way, by the multiply-adds of prepare() below.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/field_reader.h"
#include "base/field_reader_detail.h"
#include "base/text.h"

namespace plot {

using field_reader_detail::fastFieldLength;
using field_reader_detail::generalValue;
using field_reader_detail::LayoutPath;
using field_reader_detail::signMasks;

#if defined(__SSE2__)

namespace {

// The fields of a line share their width and nearly always their layout: where
// the point stands and whether a two-digit exponent ("E+02") ends them; and so do
// the lines of a file. A line is read in the reader's layout, every field checked
// against it, two fields at a time so that their independent work interleaves and
// their conversions and divisions go in pairs. A field of the layout is
//
//   blanks, an optional '-', then the mantissa's digits up to its end, with the
//   point (if the layout has one) at its place and a digit in the mantissa's last
//   place; then, in the exponent layout, 'E' or 'e', '+' or '-' and two digits.
//
// Each byte is tested against what the layout allows at its place (a digit, the
// point, the exponent's letter and sign) by one unsigned range comparison,
// low[k] <= byte <= low[k] + span[k]; together with the masks of the blanks and
// minus signs this recognises the layout's fields. The mantissa's digits with the
// point squeezed out are an integer X below 10^15 (or a 16-digit integer), exact
// in a double, whose value is X divided by a power of ten (exact up to 10^22): one
// correctly rounded division of exact operands, so the double scanNumber gives.
// An integer's divisor is 1, and a multiplication by it does as well. The sign is
// the divisor's: X / -10^k is -(X / 10^k), and 0 / -10^k is -0. A pair with a
// field not of the layout stops the fast path there (layoutFields, below, then
// takes the layout of that field, or reads it by the general path: a field of no
// layout, a '+' sign, an exponent whose power of ten is outside 0 .. 22, a blank
// field).

using Kind = NumberLayout::Kind;

// The divisors of two fields at once: pairDivisors.divisors[k] holds the pairs
// (10^k, 10^k), (-10^k, 10^k), (10^k, -10^k), (-10^k, -10^k), the first field's
// sign in the low lane.
struct PairDivisors {
  alignas(16) std::array<std::array<double, 8>, 23> divisors{};
  constexpr PairDivisors() {
    for (std::size_t k = 0; k < 23; ++k) {
      for (std::size_t signs = 0; signs < 4; ++signs) {
        divisors[k][2 * signs] = (signs & 1) != 0 ? -exactPowersOfTen[k] : exactPowersOfTen[k];
        divisors[k][2 * signs + 1] = (signs & 2) != 0 ? -exactPowersOfTen[k] : exactPowersOfTen[k];
      }
    }
  }
};
constexpr PairDivisors pairDivisors;

// One-hot byte masks: oneByte.masks[n] has byte n set (n < 16); masks[16] is empty.
struct OneByteMasks {
  alignas(16) std::array<std::array<uint8_t, 16>, 17> masks{};
  constexpr OneByteMasks() {
    for (std::size_t n = 0; n < 16; ++n) masks[n][n] = 0xFF;
  }
};
constexpr OneByteMasks oneByte;

__m128i oneByteMask(int n) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(oneByte.masks[static_cast<std::size_t>(n)].data()));
}

// 16 aligned bytes of an array into a vector register, and back.
template <class T, std::size_t n>
__m128i loaded(const std::array<T, n>& a) {
  static_assert(sizeof(T) * n == 16);
  return _mm_load_si128(reinterpret_cast<const __m128i*>(a.data()));
}
template <class T, std::size_t n>
void store(std::array<T, n>& a, __m128i v) {
  static_assert(sizeof(T) * n == 16);
  _mm_store_si128(reinterpret_cast<__m128i*>(a.data()), v);
}

// What a field of W characters in layout L allows at each place, but for the point.
template <int W, Kind L>
struct Allowed {
  static constexpr int mantissaWidth = L == Kind::exponent ? W - 4 : W;
  static constexpr int letterAt = mantissaWidth;  // exponent layout only
  static constexpr int exponentSignAt = mantissaWidth + 1;
  alignas(16) std::array<uint8_t, 16> low{};
  alignas(16) std::array<uint8_t, 16> span{};
  alignas(16) std::array<uint8_t, 16> caseFold{};  // 0x20 at the letter: 'E' reads as 'e'
  constexpr Allowed() {
    for (std::size_t k = 0; k < 16; ++k) {
      low[k] = '0';
      span[k] = 9;
    }
    if constexpr (L == Kind::exponent) {
      low[letterAt] = 'e';
      span[letterAt] = 0;
      caseFold[letterAt] = 0x20;
      low[exponentSignAt] = '+';  // a '-' there is taken from the minus mask
      span[exponentSignAt] = 0;
    }
  }
};

template <int W, Kind L>
std::size_t fieldsOfLayout(const char* field, std::size_t count, double* values, const LayoutPath& prepared);
#if defined(__x86_64__)
template <int W>
[[gnu::target("avx2")]] std::size_t integerFieldsByFour(const char* field, std::size_t count, double* values,
                                                        const LayoutPath& prepared);
#endif

template <int W, Kind L>
struct LayoutRegisters {
  static constexpr int mantissaWidth = Allowed<W, L>::mantissaWidth;
  static constexpr uint32_t inField = (uint32_t{1} << W) - 1;
  static constexpr Allowed<W, L> allowed{};
  // A fixed mantissa stays where it is, at the start of the vector (its bytes
  // behind the field are left out by the pair weights below); X is then the
  // mantissa times 10^(16 - mantissaWidth), still below 10^15. An integer or an
  // exponent mantissa is moved to the end of the vector, so that X is the
  // mantissa itself.
  static constexpr bool leftAligned = L == Kind::fixed;

  // The members of LayoutPath that the field loop uses, loaded one by one: with
  // the whole LayoutPath as a base (its key too) the loop runs slower.
  __m128i low;
  __m128i span;
  __m128i pairWeights;
  __m128i fourWeights;
  __m128i eightWeights;
  __m128i highWeight;
  uint32_t required;
  int power;
  const double* divisors;

  explicit LayoutRegisters(const LayoutPath& prepared)
      : low(loaded(prepared.low)),
        span(loaded(prepared.span)),
        pairWeights(loaded(prepared.pairWeights)),
        fourWeights(loaded(prepared.fourWeights)),
        eightWeights(loaded(prepared.eightWeights)),
        highWeight(loaded(prepared.highWeight)),
        required(prepared.required),
        power(prepared.power),
        divisors(prepared.divisors) {}

  // point: the point's place in the mantissa, -1 for none; at most mantissaWidth - 2.
  static LayoutPath prepare(int point) {
    LayoutPath p;
    p.key = {static_cast<std::size_t>(W), L, point};
    const __m128i pointByte = point < 0 ? _mm_setzero_si128() : oneByteMask(point);
    store(p.low, _mm_sub_epi8(loaded(allowed.low), _mm_and_si128(pointByte, _mm_set1_epi8('0' - '.'))));
    store(p.span, _mm_andnot_si128(pointByte, loaded(allowed.span)));
    // The digits stand at their places in the vector (a fixed mantissa) or moved
    // to its end; the point, a 0 there, at byte at. Its group at each step of the
    // gathering is a digit short, and is weighted so: the pair that holds it is
    // the other digit alone (a 0 in front counts nothing; a digit in front is
    // taken alone, by 256), and at each later step the group in front of a short
    // one is weighted by a tenth less. The digits so gathered are those of X.
    const int at = point < 0 ? -1 : point + (leftAligned ? 0 : 16 - mantissaWidth);
    alignas(16) std::array<uint16_t, 8> pairs{};
    for (std::size_t k = 0; k < 8; ++k) pairs[k] = leftAligned ? leftPairWeights<mantissaWidth>[k] : 2561;
    if (at >= 0 && at % 2 == 1) pairs[static_cast<std::size_t>(at / 2)] = 256;
    alignas(16) std::array<uint16_t, 8> fours{};
    for (int k = 0; k < 4; ++k) {
      fours[static_cast<std::size_t>(2 * k)] = at >= 4 * k + 2 && at <= 4 * k + 3 ? 10 : 100;
      fours[static_cast<std::size_t>(2 * k + 1)] = 1;
    }
    alignas(16) std::array<uint16_t, 8> eights{};
    for (int k = 0; k < 4; ++k) {
      const int half = 8 * (k % 2);  // the high, then the low eight digits of each field
      eights[static_cast<std::size_t>(2 * k)] = at >= half + 4 && at <= half + 7 ? 1000 : 10000;
      eights[static_cast<std::size_t>(2 * k + 1)] = 1;
    }
    p.pairWeights = pairs;
    p.fourWeights = fours;
    p.eightWeights = eights;
    const uint64_t high = at >= 8 ? 10000000 : 100000000;
    p.highWeight = {high, high};
    p.required = uint32_t{1} << (mantissaWidth - 1);
    if (point >= 0) p.required |= uint32_t{1} << point;
    if constexpr (L == Kind::exponent) {
      // The letter and the two digits; the sign between them is a '+' the range
      // test allows or a '-' of the minus mask.
      p.required |= uint32_t{0xD} << mantissaWidth;
    }
    const int fraction = point < 0 ? 0 : mantissaWidth - 1 - point;
    p.power = fraction + (leftAligned ? 16 - mantissaWidth : 0);
    p.divisors = pairDivisors.divisors[static_cast<std::size_t>(p.power)].data();
    p.fields = &fieldsOfLayout<W, L>;
    p.fieldsByFour = p.fields;
#if defined(__x86_64__)
    // Integers only: there four fields a step read faster than pairs, while a
    // fixed point (f13.6) reads as fast either way and an exponent (e15.7)
    // slower by four (bench/README.md). Sixteen digits
    // can pass 2^52, below which the conversion by four needs X; they keep pairs.
    if constexpr (L == Kind::integer && W < 16) p.fieldsByFour = &integerFieldsByFour<W>;
#endif
    return p;
  }

  // The pair weights of a mantissa of n characters at the start of the vector.
  template <int n>
  static constexpr std::array<uint16_t, 8> leftPairWeightsOf() {
    std::array<uint16_t, 8> w{};
    for (int k = 0; k < 8; ++k) w[k] = 2 * k + 1 < n ? 2561 : 2 * k < n ? 2560 : 0;
    return w;
  }
  template <int n>
  alignas(16) static constexpr std::array<uint16_t, 8> leftPairWeights = leftPairWeightsOf<n>();
};

// A field's masks and its digits gathered into four-digit groups.
struct FieldScan {
  __m128i fours;    // X as four 32-bit groups of four digits, the most significant first
  uint32_t known;   // bytes holding what the layout allows at their place
  uint32_t blanks;  // the masks cover all 16 bytes; only the field's places are looked at
  uint32_t minus;
  uint32_t power;  // exponent layout: of ten that divides X (above 22 when out of range)
};

template <int W, Kind L>
[[gnu::always_inline]] inline FieldScan scanField(const char* p, const LayoutRegisters<W, L>& layout) {
  using Line = LayoutRegisters<W, L>;
  constexpr int mantissaWidth = Line::mantissaWidth;
  const auto maskOf = [](__m128i m) { return static_cast<uint32_t>(_mm_movemask_epi8(m)); };

  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i folded = bytes;
  if constexpr (L == Kind::exponent) {
    folded =
        _mm_or_si128(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(Line::allowed.caseFold.data())));
  }
  const __m128i shifted = _mm_sub_epi8(folded, layout.low);
  const __m128i fits = _mm_cmpeq_epi8(_mm_min_epu8(shifted, layout.span), shifted);
  FieldScan scan;
  scan.known = maskOf(fits);
  scan.blanks = maskOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
  scan.minus = maskOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')));
  if constexpr (L == Kind::exponent) {
    // Only used when the two places hold digits.
    const int e = (p[W - 2] - '0') * 10 + (p[W - 1] - '0');
    const bool negativeExponent = ((scan.minus >> Allowed<W, L>::exponentSignAt) & 1) != 0;
    scan.power = static_cast<uint32_t>(layout.power + (negativeExponent ? e : -e));
  } else {
    scan.power = 0;
  }

  // Digit values. The saturating
  // subtraction leaves the digits' values and 0 for the blanks, the sign and the
  // point (and the exponent's letter and '+'); whatever it leaves elsewhere
  // belongs to a field that fails the test above, or lies outside the mantissa
  // and is shifted out or weighted 0.
  __m128i x = _mm_subs_epu8(folded, layout.low);
  if constexpr (!Line::leftAligned) x = _mm_slli_si128(x, 16 - mantissaWidth);
  // Pairs: the low 16 bits of word * 2561 are (10 * first + second) << 8 plus
  // first, which is below 256 (2560 leaves the second out, 256 takes the first
  // alone). Then fours by a multiply-add.
  const __m128i pairs = _mm_srli_epi16(_mm_mullo_epi16(x, layout.pairWeights), 8);
  scan.fours = _mm_madd_epi16(pairs, layout.fourWeights);
  return scan;
}

// The fields at a and b (the same field when both is false) into out[0] and, with
// both, out[1]; false, with nothing written, when either is not of the layout.
template <int W, Kind L, bool both>
[[gnu::always_inline]] inline bool fieldPair(const char* a, const char* b,
                                             const LayoutRegisters<W, L>& layout, double* out) {
  using Line = LayoutRegisters<W, L>;
  const FieldScan first = scanField(a, layout);
  const FieldScan second = both ? scanField(b, layout) : first;
  // Both fields' masks side by side, the second's in the high half, and tested at
  // once: the blanks lead; the first byte behind them may be a minus (and so may
  // the exponent's sign); every other byte is what the layout allows at its place.
  // The first's lead carries into the high half only when all its 16 bytes are
  // blanks, and such a field fails on its required places anyway.
  constexpr uint32_t inFields = Line::inField | (Line::inField << 16);
  const uint32_t known = first.known | (second.known << 16);
  const uint32_t blanks = first.blanks | (second.blanks << 16);
  const uint32_t minus = first.minus | (second.minus << 16);
  const uint32_t lead = blanks + 0x10001;  // the first byte of each that is no blank
  uint32_t signPlaces = lead;
  if constexpr (L == Kind::exponent) signPlaces |= uint32_t{0x10001} << Allowed<W, L>::exponentSignAt;
  const uint32_t required = layout.required | (layout.required << 16);
  uint32_t bad =
      ((~((known | (minus & signPlaces)) ^ blanks) | (blanks & lead)) & inFields) | (required & ~known);
  if constexpr (L == Kind::exponent)
    bad |= static_cast<uint32_t>(first.power > 22) | static_cast<uint32_t>(second.power > 22);
  if (bad != 0) return false;
  const uint32_t signs = minus & lead & inFields;
  const uint32_t firstNegative = (signs & 0xFFFF) != 0 ? 1 : 0;
  const uint32_t secondNegative = (signs >> 16) != 0 ? 1 : 0;

  // [high, low] eight-digit halves of each (below 10^8), then X = high * 10^8 +
  // low in 64 bits. X is below 2^52 here, so its bits under those of 2^52 make
  // the double 2^52 + X, and the subtraction of 2^52 leaves X exactly.
  const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(first.fours, second.fours), layout.eightWeights);
  __m128d x;
  if constexpr (L == Kind::integer && W == 16) {
    // Sixteen digits can pass 2^52. As doubles each half is exact and so is high *
    // 10^8 (a multiple of 2^8 below 2^54), so their sum is X correctly rounded:
    // the value itself, as the divisor is +-1.
    const __m128d high = _mm_cvtepi32_pd(_mm_shuffle_epi32(eights, _MM_SHUFFLE(3, 1, 2, 0)));
    const __m128d low = _mm_cvtepi32_pd(_mm_shuffle_epi32(eights, _MM_SHUFFLE(2, 0, 3, 1)));
    x = _mm_add_pd(_mm_mul_pd(high, _mm_set1_pd(1e8)), low);
  } else {
    const __m128i whole = _mm_add_epi64(_mm_mul_epu32(eights, layout.highWeight), _mm_srli_epi64(eights, 32));
    const __m128i twoTo52 = _mm_set1_epi64x(0x4330000000000000);
    x = _mm_sub_pd(_mm_castsi128_pd(_mm_or_si128(whole, twoTo52)), _mm_castsi128_pd(twoTo52));
  }
  __m128d v;
  if constexpr (L == Kind::exponent) {
    // pairDivisors.divisors[k][2 * negative] is 10^k, or -10^k for a minus.
    const __m128d divisors = _mm_loadh_pd(_mm_load_sd(&pairDivisors.divisors[first.power][2 * firstNegative]),
                                          &pairDivisors.divisors[second.power][2 * secondNegative]);
    v = _mm_div_pd(x, divisors);
  } else {
    const __m128d divisors = _mm_load_pd(layout.divisors + 2 * (firstNegative + 2 * secondNegative));
    // An integer's divisor is +-1: a multiplication is as exact and cheaper.
    v = L == Kind::integer ? _mm_mul_pd(x, divisors) : _mm_div_pd(x, divisors);
  }
  if constexpr (both) {
    _mm_storeu_pd(out, v);
  } else {
    _mm_store_sd(out, v);
  }
  return true;
}

// The fields from field on, two at a time, while they are of layout L: how many
// were read (count, or where the first pair, or the last field alone, that is
// not of the layout starts).
template <int W, Kind L>
std::size_t fieldsOfLayout(const char* field, std::size_t count, double* values, const LayoutPath& prepared) {
  const LayoutRegisters<W, L> layout(prepared);
  std::size_t j = 0;
  for (; j + 2 <= count; j += 2, field += 2 * W) {
    if (!fieldPair<W, L, true>(field, field + W, layout, values + j)) return j;
  }
  if (j < count && !fieldPair<W, L, false>(field, field, layout, values + j)) return j;
  return count;
}

#if defined(__x86_64__)

// The fields of an integer layout four at a time (AVX2): two fields in the two
// 128-bit lanes of one register go through exactly the steps scanField and
// fieldPair take for a pair, their masks coming out side by side as fieldPair
// puts them; two such registers make four values, converted at once. From the
// first group of four with a field not of the layout, and after the last whole
// group, the fields are read pair by pair by fieldPair, as fieldsOfLayout would
// have read them from the start (the groups begin at pair boundaries), so the
// values and the count are fieldsOfLayout's own.

// The layout's per-byte constants in both lanes.
struct ByFourRegisters {
  __m256i low;
  __m256i span;
  __m256i pairWeights;
  __m256i fourWeights;
  __m256i eightWeights;
  __m256i highWeight;
};

// Two integer fields, at a (low lane) and b (high lane): their digits gathered
// into four groups a lane, and the minus signs that lead them. Returns fieldPair's
// bad bits: 0 when both are of the layout.
template <int W>
[[gnu::target("avx2"), gnu::always_inline]] inline uint32_t scanTwoIntegers(
    const char* a, const char* b, const LayoutRegisters<W, Kind::integer>& layout,
    const ByFourRegisters& wide, __m256i& fours, uint32_t& signs) {
  using Line = LayoutRegisters<W, Kind::integer>;
  const __m256i bytes =
      _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
  const __m256i shifted = _mm256_sub_epi8(bytes, wide.low);
  const __m256i fits = _mm256_cmpeq_epi8(_mm256_min_epu8(shifted, wide.span), shifted);
  const auto known = static_cast<uint32_t>(_mm256_movemask_epi8(fits));
  const auto blanks =
      static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' '))));
  const auto minus =
      static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('-'))));
  // fieldPair's test of both at once (no exponent sign in an integer).
  constexpr uint32_t inFields = Line::inField | (Line::inField << 16);
  const uint32_t lead = blanks + 0x10001;
  const uint32_t required = layout.required | (layout.required << 16);
  const uint32_t bad =
      ((~((known | (minus & lead)) ^ blanks) | (blanks & lead)) & inFields) | (required & ~known);
  signs = minus & lead & inFields;
  // scanField's gathering, the mantissa moved to the end of each lane.
  const __m256i x = _mm256_slli_si256(_mm256_subs_epu8(bytes, wide.low), 16 - W);
  const __m256i pairs = _mm256_srli_epi16(_mm256_mullo_epi16(x, wide.pairWeights), 8);
  fours = _mm256_madd_epi16(pairs, wide.fourWeights);
  return bad;
}

template <int W>
[[gnu::target("avx2")]] std::size_t integerFieldsByFour(const char* field, std::size_t count, double* values,
                                                        const LayoutPath& prepared) {
  static_assert(W < 16, "sixteen digits can pass 2^52");
  const LayoutRegisters<W, Kind::integer> layout(prepared);
  ByFourRegisters wide;
  wide.low = _mm256_broadcastsi128_si256(layout.low);
  wide.span = _mm256_broadcastsi128_si256(layout.span);
  wide.pairWeights = _mm256_broadcastsi128_si256(layout.pairWeights);
  wide.fourWeights = _mm256_broadcastsi128_si256(layout.fourWeights);
  wide.eightWeights = _mm256_broadcastsi128_si256(layout.eightWeights);
  wide.highWeight = _mm256_broadcastsi128_si256(layout.highWeight);
  const __m256i twoTo52 = _mm256_set1_epi64x(0x4330000000000000);

  std::size_t j = 0;
  for (; j + 4 <= count; j += 4, field += 4 * W) {
    // Fields 0 and 2 in one register, 1 and 3 in the other, so that the packing
    // of the lanes below puts the four in order.
    __m256i foursA;
    __m256i foursB;
    uint32_t signsA = 0;
    uint32_t signsB = 0;
    const uint32_t bad = scanTwoIntegers<W>(field, field + 2 * W, layout, wide, foursA, signsA) |
                         scanTwoIntegers<W>(field + W, field + 3 * W, layout, wide, foursB, signsB);
    if (bad != 0) break;
    // Per lane the [high, low] eight-digit halves of two fields, then X of each in
    // 64 bits, below 2^52, made a double exactly (as in fieldPair).
    const __m256i eights = _mm256_madd_epi16(_mm256_packs_epi32(foursA, foursB), wide.eightWeights);
    const __m256i whole =
        _mm256_add_epi64(_mm256_mul_epu32(eights, wide.highWeight), _mm256_srli_epi64(eights, 32));
    const __m256d x =
        _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(whole, twoTo52)), _mm256_castsi256_pd(twoTo52));
    // The value is X itself with its sign: -X, and -0 for a minus zero, as
    // fieldPair's X times -1.
    const uint32_t negative = ((signsA & 0xFFFF) != 0 ? 1U : 0U) | ((signsB & 0xFFFF) != 0 ? 2U : 0U) |
                              ((signsA >> 16) != 0 ? 4U : 0U) | ((signsB >> 16) != 0 ? 8U : 0U);
    const __m256d sign = _mm256_load_pd(reinterpret_cast<const double*>(signMasks.masks[negative].data()));
    _mm256_storeu_pd(values + j, _mm256_xor_pd(x, sign));
  }
  // The rest pair by pair, as fieldsOfLayout reads them.
  for (; j + 2 <= count; j += 2, field += 2 * W) {
    if (!fieldPair<W, Kind::integer, true>(field, field + W, layout, values + j)) return j;
  }
  if (j < count && !fieldPair<W, Kind::integer, false>(field, field, layout, values + j)) return j;
  return count;
}

#endif

// The layout of the field of width characters at p; none when it has two points
// or one in its mantissa's last place (such fields take the general path).
NumberLayout layoutOf(const char* p, std::size_t width) {
  const bool exponent = width >= 6 && (p[width - 4] | 0x20) == 'e';
  const int mantissaWidth = static_cast<int>(exponent ? width - 4 : width);
  const uint32_t points = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('.')))) &
                          ((uint32_t{1} << mantissaWidth) - 1);
  const int point = points == 0 ? -1 : std::countr_zero(points);
  if ((points & (points - 1)) != 0 || point > mantissaWidth - 2) return {};
  return {width, exponent ? Kind::exponent : point >= 0 ? Kind::fixed : Kind::integer, point};
}

// A layout prepared for its fast path: one preparation per width and kind.
template <int W>
LayoutPath preparedOfWidth(const NumberLayout& key) {
  switch (key.kind) {
    case Kind::exponent:
      if constexpr (W >= 6) return LayoutRegisters<W, Kind::exponent>::prepare(key.point);
      return LayoutPath{};
    case Kind::fixed:
      return LayoutRegisters<W, Kind::fixed>::prepare(key.point);
    case Kind::integer:
      return LayoutRegisters<W, Kind::integer>::prepare(key.point);
    case Kind::none:
      break;
  }
  return LayoutPath{};
}

template <std::size_t... widths>
constexpr auto preparations(std::index_sequence<widths...>) {
  return std::array<LayoutPath (*)(const NumberLayout&), sizeof...(widths)>{
      &preparedOfWidth<static_cast<int>(widths) + 1>...};
}
constexpr auto preparationOfWidth = preparations(std::make_index_sequence<fastFieldLength>());

// key as layoutOf returns it: a kind other than none, a width of 1 .. 16.
LayoutPath prepared(const NumberLayout& key) { return preparationOfWidth[key.width - 1](key); }

}  // namespace

// Fields from .. whole - 1 of fieldWidth (1 .. 16) characters, which the line holds
// whole: in the reader's layout while they are of it; at a field of another layout
// in that one; a field that none takes (no layout, or its pair's other field is of
// none) by the general path. Returns whole.
std::size_t FieldReader::layoutFields(const char* line, std::size_t fieldWidth, std::size_t from,
                                      std::size_t whole, double* values) {
  std::size_t j = from;
  while (j < whole) {
    if (fastWidth_ == fieldWidth) {
      j += fields_(line + j * fieldWidth, whole - j, values + j, *layout_);
      if (j == whole) break;
    }
    const char* const stopped = line + j * fieldWidth;
    const NumberLayout found = layoutOf(stopped, fieldWidth);
    if (found.kind != Kind::none && found != layout_->key) {
      takeLayout(prepared(found));
      continue;
    }
    values[j] = generalValue(stopped, fieldWidth);
    ++j;
  }
  return whole;
}

#else

// Without SSE2 no layout has a fast path: every field takes the general path.
std::size_t FieldReader::layoutFields(const char* line, std::size_t fieldWidth, std::size_t from,
                                      std::size_t whole, double* values) {
  for (std::size_t j = from; j < whole; ++j) values[j] = generalValue(line + j * fieldWidth, fieldWidth);
  return whole;
}

#endif

}  // namespace plot
