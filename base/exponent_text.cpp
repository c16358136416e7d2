// Reals in the exponent form of nine significant digits (exponent_text.h).
#include "base/exponent_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace plot {

namespace {

// 10^k for k = -300 .. 300, each the double nearest to it (the correctly
// rounded reading of "1e<k>"). Magnitudes from 1e-290 up take powers in range.
struct PowersOfTen {
  std::array<double, 601> value{};
  PowersOfTen() {
    for (int k = -300; k <= 300; ++k) {
      const std::string text = "1e" + std::to_string(k);
      std::from_chars(text.data(), text.data() + text.size(), value[static_cast<std::size_t>(k + 300)]);
    }
  }
  double operator()(int k) const { return value[static_cast<std::size_t>(k + 300)]; }
};

const PowersOfTen& powersOfTen() {
  static const PowersOfTen powers;
  return powers;
}

char* plainText(char* out, double v) {
  return std::to_chars(out, out + exponentText9Length, v, std::chars_format::scientific, 8).ptr;
}

}  // namespace

char* exponentText9(char* out, double v) {
  const double magnitude = std::fabs(v);
  if (!(magnitude >= 1e-290) || magnitude > 1.7976931348623157e308) return plainText(out, v);
  int binary = 0;
  std::frexp(magnitude, &binary);  // magnitude in [2^(binary-1), 2^binary)
    // floor(log10(magnitude)) is this or one more (log10 of [2^(b-1), 2^b) spans
  // less than one unit).
  int decimal = static_cast<int>(std::floor((binary - 1) * 0.30102999566398120));
  const PowersOfTen& ten = powersOfTen();
  double scaled = magnitude * ten(8 - decimal);  // in [1e8, 1e10)
  if (scaled >= 1e9) {
    ++decimal;
    if (8 - decimal < -300) return plainText(out, v);
    scaled = magnitude * ten(8 - decimal);
  }
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;
  if (std::fabs(fraction - 0.5) < 1e-6) return plainText(out, v);
  auto digits = static_cast<uint32_t>(whole) + (fraction > 0.5 ? 1u : 0u);
  if (digits >= 1000000000u) {  // 9.999999995 -> 10.0000000: one digit fewer behind
    digits /= 10;
    ++decimal;
  }
  if (digits < 100000000u) return plainText(out, v);  // cannot happen: safety only
  char* p = out;
  if (std::signbit(v)) *p++ = '-';
  char text[9];
  for (int i = 8; i >= 0; --i) {
    text[i] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  *p++ = text[0];
  *p++ = '.';
  std::memcpy(p, text + 1, 8);
  p += 8;
  *p++ = 'e';
  *p++ = decimal < 0 ? '-' : '+';
  const int e = decimal < 0 ? -decimal : decimal;
  if (e >= 100) *p++ = static_cast<char>('0' + e / 100);
  *p++ = static_cast<char>('0' + e / 10 % 10);
  *p++ = static_cast<char>('0' + e % 10);
  return p;
}

}  // namespace plot
