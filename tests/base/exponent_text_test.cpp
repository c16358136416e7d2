// The nine-digit exponent text against std::to_chars, the text it stands for.
#include "base/exponent_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

// Holds the fast nine-digit writer to the exact text of std::to_chars for the same double. fast
// and reference wrap the two writers as strings, and the tests compare them on chosen edges, then
// on random bit patterns, powers of ten and values near rounding halves. The last test reads the
// text back to show how much precision nine digits keep. The random seeds are fixed, so a failing
// value turns up again in the next run.
std::string fast(double v) {
  char text[plot::exponentText9Length];
  return std::string(text, plot::exponentText9(text, v));
}

// Precision 8 means eight digits after the point, nine in all. std::to_chars writes no terminating
// zero, so the returned end pointer sets the length.
std::string reference(double v) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, 8).ptr);
}

TEST(ExponentText9, EdgesAreWrittenAsToCharsWritesThem) {
  using limits = std::numeric_limits<double>;
  // Several values carry through all nine digits into the exponent: 999999999.5 becomes
  // 1.00000000e+09.
  const double edges[] = {0.0,
                          -0.0,
                          1,
                          -1,
                          0.5,
                          10,
                          100,
                          1e8,
                          1e9,
                          1e-9,
                          123456789,
                          1234567895,  // an exact half
                          1000000005,
                          999999999.5,
                          9999999995,
                          9.999999995,
                          9.9999999949999,
                          -9.99999999500001e-7,
                          4.61527512e+01,
                          1.00000000e-300,
                          1e-290,
                          9.99999e-291,
                          1e300,
                          1e308,
                          limits::max(),
                          -limits::max(),
                          limits::min(),
                          limits::denorm_min(),
                          -limits::denorm_min(),
                          limits::infinity(),
                          -limits::infinity(),
                          limits::quiet_NaN(),
                          -limits::quiet_NaN(),
                          std::nextafter(1.0, 0.0),
                          std::nextafter(1e9, 0.0),
                          std::nextafter(1e8, 0.0),
                          std::nextafter(1e-8, 2.0)};
  // Comparing texts rather than numbers tells -0.0 from 0.0 and lets NaN be checked, which never
  // equals itself.
  for (const double v : edges) EXPECT_EQ(fast(v), reference(v)) << reference(v);
  EXPECT_EQ(fast(-46.1527512345), "-4.61527512e+01");
  EXPECT_EQ(fast(-limits::denorm_min()), "-4.94065646e-324");  // the longest text
}

TEST(ExponentText9, EveryRangeOfExponentsMatchesToChars) {
  // Random bit patterns (every exponent, subnormals, NaNs), powers of ten and
  // their neighbours, and values near the halves of the ninth digit.
  std::mt19937_64 random(20270103);
  std::uniform_int_distribution<int> exponent(-320, 308);
  std::uniform_int_distribution<int64_t> digits(100000000, 999999999);
  const double up = std::numeric_limits<double>::infinity();
  // Counts all differences but reports the first ten, so that a broad failure stays readable.
  int mismatches = 0;
  auto check = [&](double v) {
    const std::string a = fast(v), b = reference(v);
    ASSERT_LE(a.size(), static_cast<std::size_t>(plot::exponentText9Length));
    if (a != b && ++mismatches <= 10) ADD_FAILURE() << a << " != " << b;
  };
  for (int i = 0; i < 1000000; ++i) check(std::bit_cast<double>(random()));
  for (int k = -323; k <= 308; ++k) {
    const std::string text = "1e" + std::to_string(k);
    double p = 0;
    // Parsing the text gives the double nearest to the power of ten, which std::pow need not do.
    std::from_chars(text.data(), text.data() + text.size(), p);
    for (const double v : {p, std::nextafter(p, 0.0), std::nextafter(p, up), 9.999999995 * p,
                           std::nextafter(9.999999995 * p, 0.0), std::nextafter(9.999999995 * p, up)})
      check(v);
  }
  for (int i = 0; i < 300000; ++i) {
    // Nine digits and a half, scaled so that the half falls just behind the ninth digit. The
    // product is rounded, hence the neighbours on both sides. At the ends of the exponent range it
    // can become 0 or infinity, which check takes as well.
    const double half = (static_cast<double>(digits(random)) + 0.5) * std::pow(10.0, exponent(random) - 8);
    for (const double v : {half, std::nextafter(half, 0.0), std::nextafter(half, up), -half}) check(v);
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(ExponentText9, NineDigitsKeepFloatsAndRelativePrecision) {
  // A float's value reads back as the same float; any double within 5e-9 of itself.
  std::mt19937 random(7);
  for (int i = 0; i < 200000; ++i) {
    // The generator's result type may be wider than 32 bits, and bit_cast needs equal sizes.
    const float f = std::bit_cast<float>(static_cast<uint32_t>(random()));
    if (!std::isfinite(f)) continue;
    double read = 0;
    const std::string text = fast(f);
    std::from_chars(text.data(), text.data() + text.size(), read);
    ASSERT_EQ(static_cast<float>(read), f) << text;
    if (std::fpclassify(f) == FP_NORMAL) {
      // The bound is half a unit of the ninth digit, 0.5e-8, against a leading digit of at least
      // 1.
      ASSERT_LE(std::fabs(read - f), 5e-9 * std::fabs(static_cast<double>(f))) << text;
    }
  }
}

}  // namespace
