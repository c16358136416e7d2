// The field reader (field_reader.h).
//
// Sections, in the order a line meets them:
//   1. readLines and readLine: the block path, then the layout's fast path, then
//      the general path
//   2. the fast path of each layout shape (SSE2): its tables, the layout of a
//      field, the preparation of a layout, the fields read two at a time
//   3. the block path (AVX2 and FMA): the quotient, a block's layout, the fields
//      of a block four at a time
//
// The fast paths and scanNumber share the powers of ten (text.h); the fast paths
// gather digits one way, by the multiply-adds of prepare() below.
#include "base/field_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/line_reader.h"
#include "base/text.h"

namespace plot {

// The block path's layout, prepared by prepareBlock (section 3).
struct FieldReader::BlockLayout {
  bool ready = false;     // the reader's layout is one the block path takes
  std::size_t width = 0;  // of its fields
  bool integer = false;   // no point: the value is X itself
  PowerSplit split;       // of 10^-k, k the digits behind the point
  uint32_t lead = 0;      // two fields' places before the point (an integer: before its last digit)
  uint32_t tail = 0;      // behind the point (an integer: its last digit): digits only
  uint32_t point = 0;     // the point's place
  // Per byte of two fields: the least character allowed at its place and how far
  // above it the allowed ones reach (a digit; the point at its place).
  alignas(32) std::array<uint8_t, 32> low{};
  alignas(32) std::array<uint8_t, 32> span{};
  // A field's digits to the end of its lane, the point left out.
  alignas(32) std::array<uint8_t, 32> shuffle{};
  // The offsets of the fields of a block of lines of offsetsCount fields.
  std::size_t offsetsCount = 0;
  std::array<uint32_t, blockLines * blockFieldLimit> offsets{};
};

namespace {
void prepareBlock(FieldReader::BlockLayout& block, const NumberLayout& layout);
}  // namespace

namespace {

// Fields up to this wide have a fast path.
constexpr std::size_t fastFieldLength = 16;

// The general path: a field of length characters at p.
double generalValue(const char* p, std::size_t length) {
  return scanNumber(std::string_view(p, length)).value;
}

}  // namespace

// ---------------------------------------------------------------------------
// 2. The fast path of each layout shape
// ---------------------------------------------------------------------------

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

}  // namespace

// What reading a line in a layout takes, made once for the layout.
struct FieldReader::Layout {
  NumberLayout key;
  __m128i low;   // per byte: the least character allowed at its place
  __m128i span;  // per byte: how far above it the allowed ones reach
  // The weights that gather the digits into X, the point left out (see prepare).
  __m128i pairWeights;     // per 16-bit word, as multipliers: 2561, 2560, 256 or 0
  __m128i fourWeights;     // per 32-bit group of two pairs: (100 or 10, 1)
  __m128i eightWeights;    // per 32-bit group of two fours: (10^4 or 10^3, 1)
  __m128i highWeight;      // of the high eight digits, in each 64-bit lane: 10^8 or 10^7
  uint32_t required;       // places that must hold what the layout allows there
  int power;               // of ten that divides X, before the exponent
  const double* divisors;  // pairDivisors.divisors[power]
  // The fast path of this layout's shape (fieldsOfLayout<W, L>), and the one four
  // fields a step (integerFieldsByFour<W>; the same where there is none).
  LayoutFields fields = nullptr;
  LayoutFields fieldsByFour = nullptr;
};

namespace {

using PreparedLayout = FieldReader::Layout;

template <int W, Kind L>
std::size_t fieldsOfLayout(const char* field, std::size_t count, double* values,
                           const PreparedLayout& prepared);
#if defined(__x86_64__)
template <int W>
[[gnu::target("avx2")]] std::size_t integerFieldsByFour(const char* field, std::size_t count, double* values,
                                                        const PreparedLayout& prepared);
#endif

template <int W, Kind L>
struct LineLayout {
  static constexpr int mantissaWidth = Allowed<W, L>::mantissaWidth;
  static constexpr uint32_t inField = (uint32_t{1} << W) - 1;
  static constexpr Allowed<W, L> allowed{};
  // A fixed mantissa stays where it is, at the start of the vector (its bytes
  // behind the field are left out by the pair weights below); X is then the
  // mantissa times 10^(16 - mantissaWidth), still below 10^15. An integer or an
  // exponent mantissa is moved to the end of the vector, so that X is the
  // mantissa itself.
  static constexpr bool leftAligned = L == Kind::fixed;

  // The members of PreparedLayout that the field loop uses, copied one by one:
  // with the whole PreparedLayout as a base (its key too) the loop runs slower.
  __m128i low;
  __m128i span;
  __m128i pairWeights;
  __m128i fourWeights;
  __m128i eightWeights;
  __m128i highWeight;
  uint32_t required;
  int power;
  const double* divisors;

  explicit LineLayout(const PreparedLayout& prepared)
      : low(prepared.low),
        span(prepared.span),
        pairWeights(prepared.pairWeights),
        fourWeights(prepared.fourWeights),
        eightWeights(prepared.eightWeights),
        highWeight(prepared.highWeight),
        required(prepared.required),
        power(prepared.power),
        divisors(prepared.divisors) {}

  // point: the point's place in the mantissa, -1 for none; at most mantissaWidth - 2.
  static PreparedLayout prepare(int point) {
    PreparedLayout p;
    p.key = {static_cast<std::size_t>(W), L, point};
    const __m128i pointByte = point < 0 ? _mm_setzero_si128() : oneByteMask(point);
    const auto load = [](const std::array<uint8_t, 16>& a) {
      return _mm_load_si128(reinterpret_cast<const __m128i*>(a.data()));
    };
    p.low = _mm_sub_epi8(load(allowed.low), _mm_and_si128(pointByte, _mm_set1_epi8('0' - '.')));
    p.span = _mm_andnot_si128(pointByte, load(allowed.span));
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
    const auto load16 = [](const std::array<uint16_t, 8>& a) {
      return _mm_load_si128(reinterpret_cast<const __m128i*>(a.data()));
    };
    p.pairWeights = load16(pairs);
    p.fourWeights = load16(fours);
    p.eightWeights = load16(eights);
    p.highWeight = _mm_set1_epi64x(at >= 8 ? 10000000 : 100000000);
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
[[gnu::always_inline]] inline FieldScan scanField(const char* p, const LineLayout<W, L>& layout) {
  using Line = LineLayout<W, L>;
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
[[gnu::always_inline]] inline bool fieldPair(const char* a, const char* b, const LineLayout<W, L>& layout,
                                             double* out) {
  using Line = LineLayout<W, L>;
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
std::size_t fieldsOfLayout(const char* field, std::size_t count, double* values,
                           const PreparedLayout& prepared) {
  const LineLayout<W, L> layout(prepared);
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
struct ByFourLayout {
  __m256i low;
  __m256i span;
  __m256i pairWeights;
  __m256i fourWeights;
  __m256i eightWeights;
  __m256i highWeight;
};

// Sign bits of four doubles: signMasks.masks[n] has lane k negative for bit k of n.
struct SignMasks {
  alignas(32) std::array<std::array<uint64_t, 4>, 16> masks{};
  constexpr SignMasks() {
    for (std::size_t n = 0; n < 16; ++n) {
      for (std::size_t k = 0; k < 4; ++k) masks[n][k] = ((n >> k) & 1) != 0 ? uint64_t{1} << 63 : 0;
    }
  }
};
constexpr SignMasks signMasks;

// Two integer fields, at a (low lane) and b (high lane): their digits gathered
// into four groups a lane, and the minus signs that lead them. Returns fieldPair's
// bad bits: 0 when both are of the layout.
template <int W>
[[gnu::target("avx2"), gnu::always_inline]] inline uint32_t scanTwoIntegers(
    const char* a, const char* b, const LineLayout<W, Kind::integer>& layout, const ByFourLayout& wide,
    __m256i& fours, uint32_t& signs) {
  using Line = LineLayout<W, Kind::integer>;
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
                                                        const PreparedLayout& prepared) {
  static_assert(W < 16, "sixteen digits can pass 2^52");
  const LineLayout<W, Kind::integer> layout(prepared);
  ByFourLayout wide;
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
PreparedLayout preparedOfWidth(const NumberLayout& key) {
  switch (key.kind) {
    case Kind::exponent:
      if constexpr (W >= 6) return LineLayout<W, Kind::exponent>::prepare(key.point);
      return PreparedLayout{};
    case Kind::fixed:
      return LineLayout<W, Kind::fixed>::prepare(key.point);
    case Kind::integer:
      return LineLayout<W, Kind::integer>::prepare(key.point);
    case Kind::none:
      break;
  }
  return PreparedLayout{};
}

template <std::size_t... widths>
constexpr auto preparations(std::index_sequence<widths...>) {
  return std::array<PreparedLayout (*)(const NumberLayout&), sizeof...(widths)>{
      &preparedOfWidth<static_cast<int>(widths) + 1>...};
}
constexpr auto preparationOfWidth = preparations(std::make_index_sequence<fastFieldLength>());

// key as layoutOf returns it: a kind other than none, a width of 1 .. 16.
PreparedLayout prepared(const NumberLayout& key) { return preparationOfWidth[key.width - 1](key); }

}  // namespace

NumberLayout FieldReader::layout() const { return layout_->key; }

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

// Without SSE2 every field takes the general path.
struct FieldReader::Layout {
  NumberLayout key;
  LayoutFields fields = nullptr;
  LayoutFields fieldsByFour = nullptr;
};

NumberLayout FieldReader::layout() const { return layout_->key; }

std::size_t FieldReader::layoutFields(const char* line, std::size_t fieldWidth, std::size_t from,
                                      std::size_t whole, double* values) {
  for (std::size_t j = from; j < whole; ++j) values[j] = generalValue(line + j * fieldWidth, fieldWidth);
  return whole;
}

#endif

// ---------------------------------------------------------------------------
// 1. readLine
// ---------------------------------------------------------------------------

LayoutStep chosenLayoutStep() {
#if defined(__x86_64__) && defined(__SSE2__)
  if (__builtin_cpu_supports("avx2")) return LayoutStep::fours;
#endif
  return LayoutStep::pairs;
}

FieldReader::FieldReader(LayoutStep step, BlockPath block)
    : blockOn_(block == BlockPath::automatic && blockPathAvailable()),
      block_(std::make_unique<BlockLayout>()),
      byFour_(step == LayoutStep::fours && chosenLayoutStep() == LayoutStep::fours),
      layout_(std::make_unique<Layout>()) {}

FieldReader::~FieldReader() = default;

void FieldReader::takeLayout(const Layout& layout) {
  *layout_ = layout;
  fields_ = byFour_ && layout.fieldsByFour != nullptr ? layout.fieldsByFour : layout.fields;
  fastWidth_ = fields_ != nullptr ? layout.key.width : noFastPath;
  prepareBlock(*block_, layout.key);
}

// The running values are locals the compiler keeps in registers; the peak and the
// range are taken apart from the measure's and joined once (the largest or
// smallest of a set does not depend on the order in which it is taken).
void measureValues(ValueMeasure& measure, const double* values, std::size_t count) {
  if (measure.kind == ValueMeasure::Kind::peak) {
    double peak = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const double magnitude = std::fabs(values[k]);
      peak = magnitude > peak ? magnitude : peak;
    }
    measure.peak = peak > measure.peak ? peak : measure.peak;
    return;
  }
  double sum = measure.sum;
  double low = measure.low;
  double high = measure.high;
  for (std::size_t k = 0; k < count; ++k) {
    const double v = values[k];
    sum += v;
    low = v < low ? v : low;
    high = v > high ? v : high;
  }
  measure.sum = sum;
  measure.low = low;
  measure.high = high;
}

std::size_t FieldReader::readLines(LineReader& file, std::size_t fieldWidth, std::size_t count,
                                   std::size_t maxLines, double* values, ValueMeasure* measure) {
  const std::size_t lineBytes = count * fieldWidth + 1;  // count * fieldWidth is at most the cut length
  std::size_t lines = 0;
  while (lines < maxLines) {
    // A block where one may follow; after a block the path did not take, the
    // line path reads a block's worth of lines before the next try, so that an
    // irregular file costs at most one more look at each line.
    if (blockOn_ && blockPause_ == 0 && maxLines - lines >= blockLines) {
      const std::string_view ahead = file.buffered();
      if (readBlock(ahead.data(), ahead.size(), fieldWidth, count, values + lines * count, measure) != 0) {
        file.consume(blockLines * lineBytes);
        lines += blockLines;
        continue;
      }
      if (ahead.size() >= blockLines * lineBytes) blockPause_ = blockLines;
    }
    if (file.atEnd()) break;
    readLine(file.nextLine(), fieldWidth, count, values + lines * count);
    if (measure != nullptr) measureValues(*measure, values + lines * count, count);
    ++lines;
    if (blockPause_ > 0) --blockPause_;
  }
  return lines;
}

void FieldReader::readLineApart(std::string_view line, std::size_t fieldWidth, std::size_t count,
                                double* values, std::size_t from) {
  if (fieldWidth == 0) {
    std::fill_n(values, count, 0.0);
    return;
  }
  // The fields the line holds whole, then one cut short by its end, then empty ones.
  std::size_t span = 0;
  const bool full = !__builtin_mul_overflow(count, fieldWidth, &span) && span <= line.size();
  const std::size_t whole = full ? count : line.size() / fieldWidth;
  std::size_t j = from;
  if (j < whole) {
    if (fieldWidth <= fastFieldLength) {
      j = layoutFields(line.data(), fieldWidth, j, whole, values);
    } else {
      for (; j < whole; ++j) values[j] = generalValue(line.data() + j * fieldWidth, fieldWidth);
    }
  }
  const std::size_t rest = line.size() - whole * fieldWidth;
  if (j == whole && j < count && rest > 0) {
    values[j] = generalValue(line.data() + whole * fieldWidth, std::min(rest, fieldWidth));
    ++j;
  }
  if (j < count) std::fill(values + j, values + count, 0.0);
}

// ---------------------------------------------------------------------------
// 3. The block path
// ---------------------------------------------------------------------------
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

// Bits from .. to - 1 of a 16-bit field mask, in both halves of a 32-bit one.
constexpr uint32_t twoFields(int from, int to) {
  const uint32_t one = to <= from ? 0 : ((uint32_t{1} << to) - 1) & ~((uint32_t{1} << from) - 1);
  return one | (one << 16);
}

void prepareBlock(FieldReader::BlockLayout& block, const NumberLayout& layout) {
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
  block.tail = block.integer ? twoFields(w - 1, w) : twoFields(point + 1, w);
  block.point = block.integer ? 0 : twoFields(point, point + 1);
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

#if defined(__x86_64__)

[[gnu::target("avx2"), gnu::always_inline]] inline uint32_t maskOf(__m256i m) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(m));
}

// Two fields' masks, field a in the low half, b in the high one: bad places
// (0 when both are of the layout) and minus signs before the point.
struct TwoFieldScan {
  __m256i digits;  // of the two, right-aligned in their lanes, the point left out
  uint32_t bad;
  uint32_t negative;
};

[[gnu::target("avx2,fma"), gnu::always_inline]] inline TwoFieldScan scanTwoFields(
    const char* a, const char* b, const FieldReader::BlockLayout& block, __m256i low, __m256i span,
    __m256i shuffle) {
  const __m256i bytes =
      _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
  // known: what the layout allows at the place (a digit, the point at its place).
  const __m256i shifted = _mm256_sub_epi8(bytes, low);
  const uint32_t known = maskOf(_mm256_cmpeq_epi8(_mm256_min_epu8(shifted, span), shifted));
  const uint32_t blank = maskOf(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' ')));
  const uint32_t minus = maskOf(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('-')));
  // Before the point: blanks, then what is no blank: a minus or a digit first,
  // digits behind it (the places before the point end below bit 15 of a field,
  // so the shift carries nothing into the other field).
  const uint32_t nonBlank = block.lead & ~blank;
  uint32_t bad = nonBlank & ~(known | minus);
  bad |= (nonBlank << 1) & block.lead & ~known;
  bad |= (block.tail | block.point) & ~known;
  TwoFieldScan scan;
  scan.bad = bad;
  scan.negative = minus & block.lead;
  // Digit values: 0 for the blanks, the minus and the point (below '0').
  scan.digits = _mm256_shuffle_epi8(_mm256_subs_epu8(bytes, _mm256_set1_epi8('0')), shuffle);
  return scan;
}

// The fields of one block (fieldCount of them, a multiple of four), at the
// offsets block.offsets from text, into values; false when a field is not of
// the layout.
// What blockFields measures of the values it reads (ValueMeasure).
enum class BlockMeasure { none, peak, sumAndRange };

template <bool integer, BlockMeasure measured>
[[gnu::target("avx2,fma")]] bool blockFields(const char* text, std::size_t fieldCount,
                                             const FieldReader::BlockLayout& block, double* values,
                                             ValueMeasure* measure) {
  const __m256i shuffle = _mm256_load_si256(reinterpret_cast<const __m256i*>(block.shuffle.data()));
  const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i*>(block.low.data()));
  const __m256i span = _mm256_load_si256(reinterpret_cast<const __m256i*>(block.span.data()));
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
  uint32_t bad = 0;
  // The sum one value after the other, as measureValues adds them; the peak and
  // the range four lanes at a time (no value here is NaN).
  constexpr bool summed = measured == BlockMeasure::sumAndRange;
  double sum = summed ? measure->sum : 0;
  constexpr double inf = std::numeric_limits<double>::infinity();
  __m256d peaks = _mm256_setzero_pd();
  __m256d lows = _mm256_set1_pd(inf);
  __m256d highs = _mm256_set1_pd(-inf);
  const __m256d magnitudeBits = _mm256_castsi256_pd(_mm256_set1_epi64x(INT64_MAX));
  for (std::size_t f = 0; f < fieldCount; f += 4) {
    // Fields 0 and 2 in one register, 1 and 3 in the other, so that the packing
    // of the lanes below puts the four in order.
    const TwoFieldScan a = scanTwoFields(text + offsets[f], text + offsets[f + 2], block, low, span, shuffle);
    const TwoFieldScan b =
        scanTwoFields(text + offsets[f + 1], text + offsets[f + 3], block, low, span, shuffle);
    bad |= a.bad | b.bad;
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
    // The sign bits of the four, in their order (as the lanes came out above).
    const unsigned negative = ((a.negative & 0xFFFF) != 0 ? 1U : 0U) |
                              ((b.negative & 0xFFFF) != 0 ? 2U : 0U) | ((a.negative >> 16) != 0 ? 4U : 0U) |
                              ((b.negative >> 16) != 0 ? 8U : 0U);
    const __m256d sign = _mm256_load_pd(reinterpret_cast<const double*>(signMasks.masks[negative].data()));
    const __m256d v = _mm256_or_pd(q, sign);
    _mm256_storeu_pd(values + f, v);
    if constexpr (summed) {
      const __m128d first = _mm256_castpd256_pd128(v);
      const __m128d second = _mm256_extractf128_pd(v, 1);
      sum += _mm_cvtsd_f64(first);
      sum += _mm_cvtsd_f64(_mm_unpackhi_pd(first, first));
      sum += _mm_cvtsd_f64(second);
      sum += _mm_cvtsd_f64(_mm_unpackhi_pd(second, second));
      lows = _mm256_min_pd(lows, v);
      highs = _mm256_max_pd(highs, v);
    } else if constexpr (measured == BlockMeasure::peak) {
      peaks = _mm256_max_pd(peaks, _mm256_and_pd(v, magnitudeBits));
    }
  }
  if (bad != 0) return false;
  if constexpr (summed) {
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
  static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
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
  BlockLayout& block = *block_;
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

}  // namespace plot
