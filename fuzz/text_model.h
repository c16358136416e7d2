// Plain models of the number reading and writing of base/text.h, written from
// the rules rather than for speed, so that the fuzz targets can compare the
// project's fast readers with them:
// - a number: leading blanks (spaces only), an optional sign, digits with an
//   optional point and fraction (at least one digit in all), then an exponent
//   only when a digit follows e/E and its optional sign; its value is what the
//   C library's strtod gives for exactly those characters (correctly rounded;
//   the fuzz processes never leave the "C" locale);
// - an integer: leading blanks, an optional sign, decimal digits, saturating;
// - the default number text: integers below 1e15 whole, every other finite
//   value as "%.7g".
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

struct ModelNumber {
  double value = 0;
  int64_t length = 0;  // 0 when no number starts there
};

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline ModelNumber modelNumber(std::string_view text) {
  std::size_t p = 0;
  while (p < text.size() && text[p] == ' ') ++p;
  const std::size_t start = p;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
  std::size_t digits = 0;
  while (p < text.size() && isDigit(text[p])) ++p, ++digits;
  if (p < text.size() && text[p] == '.') {
    ++p;
    while (p < text.size() && isDigit(text[p])) ++p, ++digits;
  }
  if (digits == 0) return {};
  if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
    std::size_t q = p + 1;
    if (q < text.size() && (text[q] == '+' || text[q] == '-')) ++q;
    if (q < text.size() && isDigit(text[q])) {
      while (q < text.size() && isDigit(text[q])) ++q;
      p = q;
    }
  }
  const std::string number(text.substr(start, p - start));
  return {std::strtod(number.c_str(), nullptr), static_cast<int64_t>(p)};
}

inline int32_t modelInteger(std::string_view text) {
  std::size_t p = 0;
  while (p < text.size() && text[p] == ' ') ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  int64_t magnitude = 0;
  while (p < text.size() && isDigit(text[p])) {
    magnitude = std::min<int64_t>(magnitude * 10 + (text[p++] - '0'), int64_t{1} << 40);
  }
  const int64_t value = negative ? -magnitude : magnitude;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

inline std::string modelNumberText(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
  if (x == 0) return "0";
  char buffer[64];
  if (std::fabs(x) < 1e15 && x == std::trunc(x)) {
    std::snprintf(buffer, sizeof buffer, "%.0f", x);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.7g", x);
  }
  return buffer;
}

// The same double, telling -0 from 0.
inline bool sameDouble(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace fuzz
