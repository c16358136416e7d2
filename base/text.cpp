// Text helpers: number reading, substrings by 1-based position, number texts.
//
// Sections, in the order a trace field meets them:
//   1. reading numbers   (scanNumber, numericValue, numericLength, the field loop readFields,
//                         integerValue)
//   2. positions         (leftOf, midOf, rightOf, findIn)
//   3. writing numbers   (formatNumber, formatFixed, roundTo)
//
// Everything here is locale independent: digits are compared as '0'..'9' and the
// conversions in both directions go through <charconv>.
#include "text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert.h"

namespace plot {

namespace {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Index of the first character that is not a blank (the space character alone).
size_t skipBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return i;
}

}  // namespace

// ---------------------------------------------------------------------------
// 1. Reading numbers
// ---------------------------------------------------------------------------
//
// One pass scans the grammar and gathers the leading significant digits (up to
// 19, which always fit) into an unsigned 64-bit mantissa with a decimal
// exponent. When the mantissa fits in 53 bits and the exponent is within 10^22
// (every power up to 10^22 is exact in a double), the value is one correctly
// rounded IEEE multiplication or division of exact operands. Everything else
// (long mantissas, large exponents) goes to std::from_chars over the very
// characters consumed, which also rounds correctly.

namespace {

constexpr std::array<double, 23> exactPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A digit is taken into the mantissa while it is below this; so the mantissa
// holds at most 19 digits and never overflows. Leading zeros cost nothing.
constexpr uint64_t mantissaRoom = 1000000000000000000ULL;  // 10^18
constexpr uint64_t maxExactMantissa = uint64_t{1} << 53;
constexpr int64_t exponentCap = 1000000;  // far beyond any double

int decimalDigits(uint64_t m) {
  int count = 0;
  for (; m != 0; m /= 10) ++count;
  return count;
}

// The slow path: from_chars over the consumed number (sign included, '+' dropped
// because from_chars does not take it). Out of range means the exact result
// rounds to zero or to infinity; its decimal magnitude tells which.
double slowValue(std::string_view number, bool negative, uint64_t mantissa, int64_t exponent) {
  if (number.front() == '+') number.remove_prefix(1);
  double value = 0;
  const auto result =
      std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // The value lies in [10^(magnitude - 1), 10^magnitude).
    const int64_t magnitude = exponent + decimalDigits(mantissa);
    const double size = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -size : size;
  }
  return value;
}

}  // namespace

NumberScan scanNumber(std::string_view text) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  while (p != end && *p == ' ') ++p;
  const char* const numberStart = p;

  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }

  uint64_t mantissa = 0;
  int64_t exponent = 0;  // value = mantissa * 10^exponent, before the exponent part
  const char* const digitsStart = p;
  for (; p != end && isDigit(*p); ++p) {
    if (mantissa < mantissaRoom) {
      mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    } else {
      ++exponent;  // a dropped digit of the integer part
    }
  }
  size_t digitCount = static_cast<size_t>(p - digitsStart);
  if (p != end && *p == '.') {
    const char* const fractionStart = ++p;
    for (; p != end && isDigit(*p); ++p) {
      if (mantissa < mantissaRoom) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        --exponent;
      }
    }
    digitCount += static_cast<size_t>(p - fractionStart);
  }
  if (digitCount == 0) return {};  // "", "-", "." and "-." are no numbers

  // An exponent counts only when at least one digit follows e/E and its sign.
  if (p != end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    bool negativeExponent = false;
    if (q != end && (*q == '+' || *q == '-')) {
      negativeExponent = *q == '-';
      ++q;
    }
    if (q != end && isDigit(*q)) {
      int64_t e = 0;
      for (; q != end && isDigit(*q); ++q) {
        if (e < exponentCap) e = e * 10 + (*q - '0');
      }
      exponent += negativeExponent ? -e : e;
      p = q;
    }
  }

  NumberScan scan;
  scan.length = saturateToInt(static_cast<int64_t>(p - begin));
  if (mantissa == 0) {
    // Only zeros were read (a dropped digit is never the first nonzero one).
    scan.value = negative ? -0.0 : 0.0;
  } else if (mantissa <= maxExactMantissa && exponent >= -22 && exponent <= 22) {
    // A mantissa of at most 2^53 has at most 16 digits, so no digit was dropped:
    // both operands are exact and the one operation rounds correctly.
    const auto m = static_cast<double>(mantissa);
    const double v = exponent >= 0 ? m * exactPowersOfTen[static_cast<size_t>(exponent)]
                                   : m / exactPowersOfTen[static_cast<size_t>(-exponent)];
    scan.value = negative ? -v : v;
  } else {
    scan.value = slowValue(std::string_view(numberStart, static_cast<size_t>(p - numberStart)), negative,
                           mantissa, exponent);
  }
  return scan;
}

double numericValue(std::string_view text) { return scanNumber(text).value; }

int numericLength(std::string_view text) { return scanNumber(text).length; }

// ---- the field loop ----------------------------------------------------------
//
// The trace reader's fields. A field of at most 16 characters is looked at in one
// 16-byte load (SSE2, part of every x86-64). The fields of a line are read in the
// layout they share, two at a time (below, "a line at a time"); a field not of the
// line's layout is read alone. Alone, the usual field -- blanks, a sign, digits
// with at most one point, up to the end of the field -- is recognised by a few bit
// operations on masks of its blanks, digits and points and converted all at once
// (fieldValue); in any other field of that size the same masks locate the
// digit runs, which are converted eight digits at a time (shapedFieldValue, which
// takes the exponent fields). Either way the value is one correctly rounded
// multiplication or division of exact operands whose exact quotient is the
// number's value, as in scanNumber, so it is bit for bit scanNumber's. Anything
// else (longer digit runs, exponents beyond 22, mantissas above 2^53, wider
// fields, processors without SSE2) goes to scanNumber itself.

namespace {

// Field texts up to this long take the fast path.
constexpr std::size_t fastFieldLength = 16;

#if defined(__SSE2__)

// n (0 .. 8) digits at p as an integer; p[0 .. 8) must be readable, and only
// p[0 .. n) are used. The bytes are turned into digit values first, so that after
// the shift the vacated low bytes are leading zeros (a borrow out of a byte that is
// no digit only runs upward, into the bytes that the shift drops).
uint64_t digitsValue(const char* p, int n) {
  uint64_t v = 0;
  std::memcpy(&v, p, sizeof v);
  v -= 0x3030303030303030ULL;
  v = n == 0 ? 0 : v << (64 - 8 * n);
  v = v * 10 + (v >> 8);                                                // pairs of digits in bytes 0, 2, 4, 6
  v = ((v & 0x000000FF000000FFULL) * 0x000F424000000064ULL +            // 100 + 10^6 << 32
       ((v >> 16) & 0x000000FF000000FFULL) * 0x0000271000000001ULL) >>  // 1 + 10^4 << 32
      32;
  return v;
}

constexpr std::array<uint64_t, 9> powersOfTen = {1,      10,      100,      1000,     10000,
                                                 100000, 1000000, 10000000, 100000000};

// Any field of 1 .. 16 characters at p, p[0 .. 24) readable: the digit runs
// located by masks, eight digits at a time. Takes the exponent fields.
[[gnu::noinline]] double shapedFieldValue(const char* p, std::size_t length) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const uint32_t inField = (uint32_t{1} << length) - 1;
  const auto maskOf = [](__m128i m) { return static_cast<uint32_t>(_mm_movemask_epi8(m)); };
  const uint32_t blanks = maskOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))) & inField;
  const uint32_t digits = maskOf(_mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)),
                                               _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)))) &
                          inField;
  const uint32_t points = maskOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))) & inField;

  const uint32_t rest = inField & ~blanks;
  if (rest == 0) return 0;  // blanks only
  // The sign as arithmetic, not as a branch: signs of samples are unpredictable.
  const int first = std::countr_zero(rest);
  const uint64_t negative = p[first] == '-';
  const int start = first + static_cast<int>(negative | static_cast<uint64_t>(p[first] == '+'));
  const int intCount = std::countr_one(digits >> start);
  const int intEnd = start + intCount;
  const bool point = ((points >> intEnd) & 1) != 0;
  const int fractionStart = intEnd + (point ? 1 : 0);
  const int fractionCount = point ? std::countr_one(digits >> fractionStart) : 0;
  if (intCount + fractionCount == 0) return 0;  // "-", ".", "x": no number
  if (intCount > 8 || fractionCount > 8) return scanNumber(std::string_view(p, length)).value;

  int exponent = -fractionCount;
  const int end = fractionStart + fractionCount;
  if (static_cast<std::size_t>(end) < length && (p[end] | 0x20) == 'e') {
    // An exponent counts only when a digit follows the letter and its sign.
    const int signAt = end + 1;
    const bool hasExponentSign =
        static_cast<std::size_t>(signAt) < length && (p[signAt] == '+' || p[signAt] == '-');
    const int exponentStart = signAt + (hasExponentSign ? 1 : 0);
    const int exponentCount = std::countr_one(digits >> exponentStart);
    if (exponentCount > 4) return scanNumber(std::string_view(p, length)).value;
    int e = 0;
    for (int k = 0; k < exponentCount; ++k) e = e * 10 + (p[exponentStart + k] - '0');
    exponent += hasExponentSign && p[signAt] == '-' ? -e : e;
  }

  const uint64_t mantissa =
      digitsValue(p + start, intCount) * powersOfTen[static_cast<std::size_t>(fractionCount)] +
      digitsValue(p + fractionStart, fractionCount);
  if (mantissa > maxExactMantissa || exponent < -22 || exponent > 22) {
    return scanNumber(std::string_view(p, length)).value;
  }
  // As scanNumber: zero keeps its sign; otherwise one exact operation.
  const auto m = static_cast<double>(mantissa);
  const double v = exponent >= 0 ? m * exactPowersOfTen[static_cast<std::size_t>(exponent)]
                                 : m / exactPowersOfTen[static_cast<std::size_t>(-exponent)];
  return std::bit_cast<double>(std::bit_cast<uint64_t>(v) ^ (negative << 63));
}

// Byte masks by count: lowBytes[n] has bytes 0 .. n - 1 set for n up to 16, and
// none for n from 17 to 33 (a point position of "no point").
struct ByteMasks {
  alignas(16) std::array<std::array<uint8_t, 16>, 34> masks{};
  constexpr ByteMasks() {
    for (std::size_t n = 0; n <= 16; ++n) {
      for (std::size_t k = 0; k < n; ++k) masks[n][k] = 0xFF;
    }
  }
};
constexpr ByteMasks lowBytes;

__m128i lowBytesMask(int n) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(lowBytes.masks[static_cast<std::size_t>(n)].data()));
}

// 16 digit values (0 .. 9, byte 0 the most significant) as one integer: pairs,
// then fours, then eights, by SSE2 multiply-adds.
uint64_t sixteenDigits(__m128i digits) {
  const __m128i high = _mm_and_si128(digits, _mm_set1_epi16(0x00FF));  // bytes 0, 2, 4, ...
  const __m128i low = _mm_srli_epi16(digits, 8);
  const __m128i pairs = _mm_add_epi16(_mm_mullo_epi16(high, _mm_set1_epi16(10)), low);
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));  // 100, 1
  const __m128i eights =
      _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(0x00012710));  // 10^4, 1
  const auto both = static_cast<uint64_t>(_mm_cvtsi128_si64(eights));
  return (both & 0xFFFFFFFFULL) * 100000000ULL + (both >> 32);
}

// Where the point of the usual field stands decides how the point is squeezed out
// and which power of ten divides; the fields of one line nearly always have it in
// the same place, so the shape is made once and then only checked.
struct FieldShape {
  uint32_t points = ~uint32_t{0};  // the points mask it was made for (none at first)
  __m128i moved = _mm_setzero_si128();
  double divisor = 1;

  void make(uint32_t pointMask, std::size_t length) {
    points = pointMask;
    // Bytes 0 .. point take their left neighbour, which squeezes the point out.
    const int upToPoint = std::countr_zero(pointMask) + 1;  // 33 without a point
    moved = lowBytesMask(upToPoint);
    // The decimals behind the point plus the 16 - length trailing zeros of X.
    divisor = exactPowersOfTen[static_cast<std::size_t>(16 - std::min(upToPoint, static_cast<int>(length)))];
  }
};

// The usual field: blanks, an optional sign, then nothing but digits and at most
// one point up to the end of the field ("   -123.456789", "   -1234"). Tested with
// a few bit operations on masks of one 16-byte load. Blanks and sign then count as
// leading zeros and the point is squeezed out, which leaves the digits as the
// 16-digit number X = mantissa * 10^(16 - length); with X exact in a double, the
// value is X divided by the power of ten of mantissa's decimal exponent and the
// trailing zeros together: the same real number and one correctly rounded
// division, so the same double as scanNumber's. The sign is set last, as a bit, so
// that -0 stays -0. Other fields go on to shapedFieldValue.
struct Classified {
  __m128i values;    // digit values; blanks, sign and point 0
  uint32_t points;   // the point's bit, if any
  int64_t negative;  // 1 for a minus sign
  bool usual;
};

// inField has the field's bits 0 .. length - 1 set.
[[gnu::always_inline]] inline Classified classify(const char* p, uint32_t inField) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const auto maskOf = [](__m128i m) { return static_cast<uint32_t>(_mm_movemask_epi8(m)); };
  const __m128i shifted = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const uint32_t digits = maskOf(_mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(9)), shifted)) & inField;
  const uint32_t points = maskOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))) & inField;
  const uint32_t blanks = maskOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
  // From the first byte that is no blank to the end of the field: digits and points
  // only, but for a sign in front; one point at most; one digit at least.
  const int first = std::countr_zero((~blanks & inField) | 0x10000U);  // 16 for a blank field
  const char lead = p[first];
  const uint32_t sign = static_cast<uint32_t>(lead == '-' || lead == '+') << first;
  const uint32_t number = (inField >> first) << first;
  Classified c;
  c.values = _mm_subs_epu8(bytes, _mm_set1_epi8('0'));
  c.points = points;
  c.negative = lead == '-';
  c.usual = (digits | points | sign) == number && (points & (points - 1)) == 0 && digits != 0;
  return c;
}

// The digits of a usual field of the shape, as the 16 digit values of X.
[[gnu::always_inline]] inline __m128i squeezed(const Classified& c, const FieldShape& shape,
                                               __m128i inFieldBytes) {
  const __m128i moved = _mm_or_si128(_mm_and_si128(shape.moved, _mm_slli_si128(c.values, 1)),
                                     _mm_andnot_si128(shape.moved, c.values));
  return _mm_and_si128(moved, inFieldBytes);
}

// The sign bit of a minus.
[[gnu::always_inline]] inline __m128i signBitOf(int64_t negative) {
  return _mm_cvtsi64_si128(static_cast<int64_t>(static_cast<uint64_t>(negative) << 63));
}

[[gnu::always_inline]] inline double fieldValue(const char* p, std::size_t length, uint32_t inField,
                                                __m128i inFieldBytes, FieldShape& shape) {
  const Classified c = classify(p, inField);
  if (!c.usual) return shapedFieldValue(p, length);
  if (c.points != shape.points) shape.make(c.points, length);
  const uint64_t x = sixteenDigits(squeezed(c, shape, inFieldBytes));
  if (x > maxExactMantissa) return scanNumber(std::string_view(p, length)).value;
  const __m128d v = _mm_set_sd(static_cast<double>(x) / shape.divisor);
  return _mm_cvtsd_f64(_mm_or_pd(v, _mm_castsi128_pd(signBitOf(c.negative))));
}

// count fields of width characters, width 1 .. 16, one at a time; the line holds
// them whole.
void fieldsOneByOne(const char* field, std::size_t width, std::size_t count, double* values) {
  const uint32_t inField = (uint32_t{1} << width) - 1;
  const __m128i inFieldBytes = lowBytesMask(static_cast<int>(width));
  FieldShape shape;
  for (std::size_t j = 0; j < count; ++j, field += width) {
    values[j] = fieldValue(field, width, inField, inFieldBytes, shape);
  }
}

double oneField(const char* field, std::size_t length) {
  FieldShape shape;
  return fieldValue(field, length, (uint32_t{1} << length) - 1, lowBytesMask(static_cast<int>(length)),
                    shape);
}

// ---- a line at a time ----------------------------------------------------------
//
// The fields of a line share their width and nearly always their layout: where
// the point stands and whether a two-digit exponent ("E+02") ends them; and so do
// the lines of a file. A line is read in the layout of the line before it (the
// layout of its first field when that one had another width), every field checked
// against the layout, two fields at a time so that their independent work
// interleaves and their conversions and divisions go in pairs. A field of the
// layout is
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
// the divisor's: X / -10^k is -(X / 10^k), and 0 / -10^k is -0. From a pair with
// a field not of the layout on, the line is read in the layout of that pair's
// first field, if it has one and it is another; otherwise (a field of no layout,
// a '+' sign, an exponent whose power of ten is outside 0 .. 22, a blank field)
// the rest of the line is read one field at a time (fieldValue, the general road).

enum class Layout { integer, fixed, exponent };

// signedPowersOfTen[2 * k] is 10^k and signedPowersOfTen[2 * k + 1] is -10^k.
constexpr std::array<double, 46> signedPowersOfTen = [] {
  std::array<double, 46> powers{};
  for (std::size_t k = 0; k < 23; ++k) {
    powers[2 * k] = exactPowersOfTen[k];
    powers[2 * k + 1] = -exactPowersOfTen[k];
  }
  return powers;
}();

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
template <int W, Layout L>
struct Allowed {
  static constexpr int mantissaWidth = L == Layout::exponent ? W - 4 : W;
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
    if constexpr (L == Layout::exponent) {
      low[letterAt] = 'e';
      span[letterAt] = 0;
      caseFold[letterAt] = 0x20;
      low[exponentSignAt] = '+';  // a '-' there is taken from the minus mask
      span[exponentSignAt] = 0;
    }
  }
};

// A layout: the width (0 for none), the kind and the point's place (-1 for none).
struct LayoutKey {
  int width;
  Layout kind;
  int point;
  bool operator==(const LayoutKey&) const = default;
};

// What reading a line in a layout takes, made once for the layout.
struct PreparedLayout {
  LayoutKey key;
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
};

template <int W, Layout L>
struct LineLayout {
  static constexpr int mantissaWidth = Allowed<W, L>::mantissaWidth;
  static constexpr uint32_t inField = (uint32_t{1} << W) - 1;
  static constexpr Allowed<W, L> allowed{};
  // A fixed mantissa stays where it is, at the start of the vector (its bytes
  // behind the field are left out by the pair weights below); X is then the
  // mantissa times 10^(16 - mantissaWidth), still below 10^15. An integer or an
  // exponent mantissa is moved to the end of the vector, so that X is the
  // mantissa itself.
  static constexpr bool leftAligned = L == Layout::fixed;

  // The members of PreparedLayout that the field loop uses, copied one by one:
  // with the whole PreparedLayout as a base (its key too) the loop runs some 5%
  // slower.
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
    p.key = {W, L, point};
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
    if constexpr (L == Layout::exponent) {
      // The letter and the two digits; the sign between them is a '+' the range
      // test allows or a '-' of the minus mask.
      p.required |= uint32_t{0xD} << mantissaWidth;
    }
    const int fraction = point < 0 ? 0 : mantissaWidth - 1 - point;
    p.power = fraction + (leftAligned ? 16 - mantissaWidth : 0);
    p.divisors = pairDivisors.divisors[static_cast<std::size_t>(p.power)].data();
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

template <int W, Layout L>
[[gnu::always_inline]] inline FieldScan scanField(const char* p, const LineLayout<W, L>& layout) {
  using Line = LineLayout<W, L>;
  constexpr int mantissaWidth = Line::mantissaWidth;
  const auto maskOf = [](__m128i m) { return static_cast<uint32_t>(_mm_movemask_epi8(m)); };

  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i folded = bytes;
  if constexpr (L == Layout::exponent) {
    folded =
        _mm_or_si128(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(Line::allowed.caseFold.data())));
  }
  const __m128i shifted = _mm_sub_epi8(folded, layout.low);
  const __m128i fits = _mm_cmpeq_epi8(_mm_min_epu8(shifted, layout.span), shifted);
  FieldScan scan;
  scan.known = maskOf(fits);
  scan.blanks = maskOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
  scan.minus = maskOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')));
  if constexpr (L == Layout::exponent) {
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
template <int W, Layout L, bool both>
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
  if constexpr (L == Layout::exponent) signPlaces |= uint32_t{0x10001} << Allowed<W, L>::exponentSignAt;
  const uint32_t required = layout.required | (layout.required << 16);
  uint32_t bad =
      ((~((known | (minus & signPlaces)) ^ blanks) | (blanks & lead)) & inFields) | (required & ~known);
  if constexpr (L == Layout::exponent)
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
  if constexpr (L == Layout::integer && W == 16) {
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
  if constexpr (L == Layout::exponent) {
    const __m128d divisors = _mm_loadh_pd(_mm_load_sd(&signedPowersOfTen[2 * first.power + firstNegative]),
                                          &signedPowersOfTen[2 * second.power + secondNegative]);
    v = _mm_div_pd(x, divisors);
  } else {
    const __m128d divisors = _mm_load_pd(layout.divisors + 2 * (firstNegative + 2 * secondNegative));
    // An integer's divisor is +-1: a multiplication is as exact and cheaper.
    v = L == Layout::integer ? _mm_mul_pd(x, divisors) : _mm_div_pd(x, divisors);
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
template <int W, Layout L>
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

// The layout of the field of W characters at p; none when it has two points or
// one in its mantissa's last place (such fields are read alone).
template <int W>
LayoutKey layoutOf(const char* p) {
  bool exponent = false;
  if constexpr (W >= 6) exponent = (p[W - 4] | 0x20) == 'e';
  const int mantissaWidth = exponent ? W - 4 : W;
  const uint32_t points = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('.')))) &
                          ((uint32_t{1} << mantissaWidth) - 1);
  const int point = points == 0 ? -1 : std::countr_zero(points);
  if ((points & (points - 1)) != 0 || point > mantissaWidth - 2) return {};
  return {W, exponent ? Layout::exponent : point >= 0 ? Layout::fixed : Layout::integer, point};
}

template <int W>
[[gnu::always_inline]] inline std::size_t fieldsOfPrepared(const PreparedLayout& prepared, const char* field,
                                                           std::size_t count, double* values) {
  switch (prepared.key.kind) {
    case Layout::exponent:
      if constexpr (W >= 6) return fieldsOfLayout<W, Layout::exponent>(field, count, values, prepared);
      return 0;
    case Layout::fixed:
      return fieldsOfLayout<W, Layout::fixed>(field, count, values, prepared);
    case Layout::integer:
      break;
  }
  return fieldsOfLayout<W, Layout::integer>(field, count, values, prepared);
}

template <int W>
PreparedLayout prepared(const LayoutKey& key) {
  if (key.width != W) return PreparedLayout{};
  switch (key.kind) {
    case Layout::exponent:
      if constexpr (W >= 6) return LineLayout<W, Layout::exponent>::prepare(key.point);
      return PreparedLayout{};
    case Layout::fixed:
      return LineLayout<W, Layout::fixed>::prepare(key.point);
    case Layout::integer:
      break;
  }
  return LineLayout<W, Layout::integer>::prepare(key.point);
}

// The layout the last line of this thread was read in. It only steers the choice
// of road (every field is checked against the layout it is read in), never a
// value; it spares the next line the wait for its own layout: the layout's masks
// are at hand before the line's first bytes are, and its fields are read as soon
// as they arrive.
thread_local PreparedLayout lastLayout;

// count fields of W characters from field j on, which is not of the last line's
// layout (or is the line's first and that layout had another width); the line
// holds them whole. The fields are read in the layout of field j while they are of
// it, and so on; when field j has no layout, or the one it had, the line is read
// one field at a time from there on.
template <int W>
[[gnu::noinline]] void fieldsOfWidthFrom(const char* field, std::size_t count, double* values,
                                         std::size_t j) {
  PreparedLayout& layout = lastLayout;
  for (;;) {
    const LayoutKey found = layoutOf<W>(field + j * W);
    if (found.width != W || found == layout.key) break;
    layout = prepared<W>(found);
    const std::size_t read = fieldsOfPrepared<W>(layout, field + j * W, count - j, values + j);
    j += read;
    if (j == count) return;
    if (read == 0) break;
  }
  fieldsOneByOne(field + j * W, W, count - j, values + j);
}

// count fields of W characters; the line holds them whole. The usual line is all
// in the last line's layout and is read with no call on the way.
template <int W>
[[gnu::noinline]] void fieldsOfWidth(const char* field, std::size_t count, double* values) {
  const PreparedLayout& layout = lastLayout;
  std::size_t j = 0;
  if (layout.key.width == W) {
    j = fieldsOfPrepared<W>(layout, field, count, values);
    if (j == count) return;
  }
  fieldsOfWidthFrom<W>(field, count, values, j);
}

// count fields of width characters, width 1 .. 16; the line holds them whole.
void wholeFields(const char* field, std::size_t width, std::size_t count, double* values) {
  if (count == 0) return;
  switch (width) {
#define PLOT_FIELDS_OF_WIDTH(w) \
  case w:                       \
    return fieldsOfWidth<w>(field, count, values);
    PLOT_FIELDS_OF_WIDTH(1)
    PLOT_FIELDS_OF_WIDTH(2)
    PLOT_FIELDS_OF_WIDTH(3)
    PLOT_FIELDS_OF_WIDTH(4)
    PLOT_FIELDS_OF_WIDTH(5)
    PLOT_FIELDS_OF_WIDTH(6)
    PLOT_FIELDS_OF_WIDTH(7)
    PLOT_FIELDS_OF_WIDTH(8)
    PLOT_FIELDS_OF_WIDTH(9)
    PLOT_FIELDS_OF_WIDTH(10)
    PLOT_FIELDS_OF_WIDTH(11)
    PLOT_FIELDS_OF_WIDTH(12)
    PLOT_FIELDS_OF_WIDTH(13)
    PLOT_FIELDS_OF_WIDTH(14)
    PLOT_FIELDS_OF_WIDTH(15)
    PLOT_FIELDS_OF_WIDTH(16)
#undef PLOT_FIELDS_OF_WIDTH
    default:
      fieldsOneByOne(field, width, count, values);
  }
}

#else

void wholeFields(const char* field, std::size_t width, std::size_t count, double* values) {
  for (std::size_t j = 0; j < count; ++j, field += width)
    values[j] = scanNumber(std::string_view(field, width)).value;
}

double oneField(const char* field, std::size_t length) {
  return scanNumber(std::string_view(field, length)).value;
}

#endif

}  // namespace

namespace {

// readFields but for the usual line.
[[gnu::noinline]] void cutOrWideFields(std::string_view line, std::size_t fieldWidth, std::size_t count,
                                       double* values) {
  if (fieldWidth == 0) {
    std::fill_n(values, count, 0.0);
    return;
  }
  // The fields the line holds whole, then one cut short by its end, then empty ones.
  std::size_t span = 0;
  const bool full = !__builtin_mul_overflow(count, fieldWidth, &span) && span <= line.size();
  const std::size_t whole = full ? count : line.size() / fieldWidth;
  const std::size_t rest = line.size() - whole * fieldWidth;
  const char* const cut = line.data() + whole * fieldWidth;
  if (fieldWidth <= fastFieldLength) {
    wholeFields(line.data(), fieldWidth, whole, values);
  } else {
    for (std::size_t j = 0; j < whole; ++j) {
      values[j] = scanNumber(line.substr(j * fieldWidth, fieldWidth)).value;
    }
  }
  std::size_t j = whole;
  if (j < count && rest > 0) {
    const std::size_t length = std::min(rest, fieldWidth);
    values[j++] =
        length <= fastFieldLength ? oneField(cut, length) : scanNumber(std::string_view(cut, length)).value;
  }
  std::fill(values + j, values + count, 0.0);
}

}  // namespace

void readFields(std::string_view line, std::size_t fieldWidth, std::size_t count, double* values) {
  // The usual line: it holds all its fields whole, of a width the fast path takes.
  std::size_t span = 0;
  if (!__builtin_mul_overflow(count, fieldWidth, &span) && span <= line.size() &&
      fieldWidth - 1 < fastFieldLength) {
    wholeFields(line.data(), fieldWidth, count, values);
  } else {
    cutOrWideFields(line, fieldWidth, count, values);
  }
}

int32_t integerValue(std::string_view text) {
  const size_t n = text.size();
  size_t i = skipBlanks(text);
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Stop growing past the int32 range: the result saturates either way.
  constexpr int64_t beyond = int64_t{1} << 32;
  int64_t magnitude = 0;
  for (; i < n && isDigit(text[i]); ++i) {
    if (magnitude < beyond) magnitude = magnitude * 10 + (text[i] - '0');
  }
  return saturateToInt(negative ? -magnitude : magnitude);
}

// ---------------------------------------------------------------------------
// 2. Positions
// ---------------------------------------------------------------------------
//
// All position arithmetic is done in 64 bits so that any int arguments,
// INT32_MIN and INT32_MAX included, are safe.

std::string_view leftOf(std::string_view text, int n) {
  if (n <= 0) return {};
  return text.substr(0, std::min(static_cast<size_t>(n), text.size()));
}

std::string_view midOf(std::string_view text, int start) {
  if (start <= 1) return text;
  const auto first = static_cast<size_t>(start) - 1;
  if (first >= text.size()) return {};
  return text.substr(first);
}

std::string_view midOf(std::string_view text, int start, int count) {
  if (count <= 0) return {};
  // The 1-based range [start, start + count - 1], cut to [1, size].
  const int64_t size = static_cast<int64_t>(text.size());
  const int64_t first = std::max<int64_t>(start, 1);
  const int64_t last = std::min<int64_t>(int64_t{start} + count - 1, size);
  if (first > last) return {};
  return text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
}

std::string_view rightOf(std::string_view text, int n) {
  if (n <= 0) return {};
  const size_t keep = std::min(static_cast<size_t>(n), text.size());
  return text.substr(text.size() - keep);
}

int findIn(std::string_view text, std::string_view pattern) {
  const size_t at = text.find(pattern);
  if (at == std::string_view::npos) return 0;
  return saturateToInt(static_cast<int64_t>(at) + 1);
}

// ---------------------------------------------------------------------------
// 3. Writing numbers
// ---------------------------------------------------------------------------

namespace {

// Every digit of a double's exact binary expansion lies within 1074 places
// behind the point; further decimals are zeros.
constexpr int maxSignificantDecimals = 1074;

// Room for the integer digits of the largest double, a sign and a point.
constexpr size_t maxFixedIntegerPart = 320;

}  // namespace

std::string formatNumber(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
  if (x == 0) return "0";  // -0 as well

  std::array<char, 64> buffer{};
  std::to_chars_result result{};
  if (std::fabs(x) < 1e15 && x == std::trunc(x)) {
    // A whole number: its fixed form with no decimals is exactly its digits.
    result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::fixed, 0);
  } else {
    result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::general, 7);
  }
  return std::string(buffer.data(), result.ptr);
}

std::string formatFixed(double x, int width, int decimals) {
  const int places = std::max(decimals, 0);
  const int computed = std::min(places, maxSignificantDecimals);

  std::string text(maxFixedIntegerPart + static_cast<size_t>(computed), '\0');
  const auto result =
      std::to_chars(text.data(), text.data() + text.size(), x, std::chars_format::fixed, computed);
  text.resize(static_cast<size_t>(result.ptr - text.data()));
  if (places > computed && std::isfinite(x)) text.append(static_cast<size_t>(places - computed), '0');

  // C's field width: padded with blanks on the left; a negative width pads on
  // the right instead.
  const int64_t wanted = width < 0 ? -int64_t{width} : int64_t{width};
  if (wanted > static_cast<int64_t>(text.size())) {
    const auto pad = static_cast<size_t>(wanted) - text.size();
    if (width < 0) {
      text.append(pad, ' ');
    } else {
      text.insert(0, pad, ' ');
    }
  }
  return text;
}

double roundTo(double x, int digits) {
  if (!std::isfinite(x)) return x;
  // Beyond 700 places every nonzero double scales to infinity anyway.
  const int places = std::clamp(digits, 0, 700);
  // Scale in two steps so that tiny values with more than 308 places still
  // find a finite scaled form.
  const int firstStep = std::min(places, 300);
  const double scaleA = std::pow(10.0, firstStep);
  const double scaleB = std::pow(10.0, places - firstStep);
  const double scaled = x * scaleA * scaleB;
  if (!std::isfinite(scaled) || scaled == std::trunc(scaled)) return x;
  return roundHalfAway(scaled) / scaleB / scaleA;
}

}  // namespace plot
