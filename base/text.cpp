// Text helpers: number reading, substrings by 1-based position, number texts.
//
// Sections, in the order a trace field meets them:
//   1. reading numbers   (scanNumber, numericValue, numericLength, integerValue; the
//                         trace reader's fields are read by field_reader.h, which falls
//                         back on scanNumber)
//   2. positions         (leftOf, midOf, rightOf, findIn)
//   3. writing numbers   (formatNumber, formatFixed, roundTo)
//
// Everything here is locale independent: digits are compared as '0'..'9' and the
// conversions in both directions go through <charconv>.
#include "base/text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "base/convert.h"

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

std::string escapedText(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte != 127) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
  }
  return out;
}

}  // namespace plot
