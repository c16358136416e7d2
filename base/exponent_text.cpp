// Reals in the exponent form of nine significant digits (exponent_text.h).
#include "base/exponent_text.h"

#include <array>
#include <bit>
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
  // magnitude in [2^binary, 2^(binary+1)): a normal double's exponent field.
  const int binary = static_cast<int>((std::bit_cast<uint64_t>(magnitude) >> 52) & 0x7ff) - 1023;
  // floor(binary log10(2)) (78913 / 2^18 is log10(2) closely enough for every
  // double's exponent); floor(log10(magnitude)) is this or one more, as
  // log10 of [2^b, 2^(b+1)) spans less than one unit.
  int decimal = (binary * 78913) >> 18;
  const PowersOfTen& ten = powersOfTen();
  double scaled = magnitude * ten(8 - decimal);  // in [1e8, 1e10)
  if (scaled >= 1e9) {
    ++decimal;
    scaled = magnitude * ten(8 - decimal);
  }
  const auto whole = static_cast<uint32_t>(scaled);  // below 1e9 + 1: no saturation needed
  const double fraction = scaled - static_cast<double>(whole);
  if (std::fabs(fraction - 0.5) < 1e-6) return plainText(out, v);
  uint32_t digits = whole + (fraction > 0.5 ? 1u : 0u);
  if (digits >= 1000000000u) {  // 9.999999995 -> 10.0000000: one digit fewer behind
    digits /= 10;
    ++decimal;
  }
  if (digits < 100000000u) return plainText(out, v);  // cannot happen: safety only
  static constexpr char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char* p = out;
  if (std::signbit(v)) *p++ = '-';
  *p++ = static_cast<char>('0' + digits / 100000000u);
  *p++ = '.';
  uint32_t rest = digits % 100000000u;
  for (int i = 6; i >= 0; i -= 2) {
    std::memcpy(p + i, pairs + 2 * (rest % 100), 2);
    rest /= 100;
  }
  p += 8;
  *p++ = 'e';
  *p++ = decimal < 0 ? '-' : '+';
  const int e = decimal < 0 ? -decimal : decimal;
  if (e >= 100) *p++ = static_cast<char>('0' + e / 100);
  std::memcpy(p, pairs + 2 * (e % 100), 2);
  return p + 2;
}

}  // namespace plot
