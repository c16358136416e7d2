// Tests of the saturating real-to-integer conversions.
#include "base/convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace plot {
namespace {

// Pins down how reals become integers: the rounding rule of each conversion, what NaN gives, and
// the limit returned when a value does not fit. Most tests walk through tables of values with
// their expected results; pixelOf is also compared with a plain reference over many random values.
// floorDiv, the integer division that rounds down, is tested at the end in 64 and 128 bits.
constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::nan("");

struct Case {
  double v;
  int32_t expected;
  const char* note;
};

// Rows every conversion shares: the edges of the int32 range and beyond.
const Case saturationCases[] = {
    {2147483647.0, int32Max, "exactly the largest int32"},
    {2147483648.0, int32Max, "one past the largest"},
    {-2147483648.0, int32Min, "exactly the smallest int32"},
    {-2147483649.0, int32Min, "one below the smallest"},
    {1e10, int32Max, "far above"},
    {-1e10, int32Min, "far below"},
    {1e300, int32Max, "huge"},
    {inf, int32Max, "+infinity"},
    {-inf, int32Min, "-infinity"},
    {nan, 0, "NaN gives 0"},
};

// One table can serve all five conversions, because its finite values are whole numbers, where the
// rounding rules agree, and the rest saturate or are NaN.
TEST(Convert, SaturatesInEveryConversion) {
  for (const auto& c : saturationCases) {
    EXPECT_EQ(saturateToInt(c.v), c.expected) << "saturateToInt " << c.note;
    EXPECT_EQ(roundHalfEven(c.v), c.expected) << "roundHalfEven " << c.note;
    EXPECT_EQ(floorToInt(c.v), c.expected) << "floorToInt " << c.note;
    EXPECT_EQ(truncToInt(c.v), c.expected) << "truncToInt " << c.note;
    EXPECT_EQ(pixelOf(c.v), c.expected) << "pixelOf " << c.note;
  }
  // The overload for 64-bit integers saturates in the same way: 2^40 does not fit an int32.
  EXPECT_EQ(saturateToInt(int64_t{1} << 40), int32Max);
  EXPECT_EQ(saturateToInt(-(int64_t{1} << 40)), int32Min);
  EXPECT_EQ(saturateToInt(int64_t{-5}), -5);
}

TEST(Convert, RoundingRules) {
  struct Row {
    double v;
    int32_t halfEven, floor, trunc, pixel;
    const char* note;
  };
  // The columns differ mainly at halves. For -2.5 the even neighbour is -2, the floor -3, the
  // truncation -2, and the pixel floor(-2.0) = -2.
  const Row rows[] = {
      {2.5, 2, 2, 2, 3, "a half"},
      {3.5, 4, 3, 3, 4, "a half, odd below"},
      {-2.5, -2, -3, -2, -2, "a negative half"},
      {100.5, 100, 100, 100, 101, "a half above 100"},
      {240.5, 240, 240, 240, 241, "pixel halves go to the larger coordinate"},
      {-0.5, 0, -1, 0, 0, "minus a half"},
      {-1.7, -2, -2, -1, -2, "negative fraction"},
      {1.7, 2, 1, 1, 2, "positive fraction"},
      {0.0, 0, 0, 0, 0, "zero"},
      {-0.0, 0, 0, 0, 0, "negative zero"},
      {2147483646.5, 2147483646, 2147483646, 2147483646, int32Max, "half below the largest"},
      {-2147483647.5, -2147483648, -2147483648, -2147483647, -2147483647, "half above the smallest"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(roundHalfEven(r.v), r.halfEven) << r.note;
    EXPECT_EQ(floorToInt(r.v), r.floor) << r.note;
    EXPECT_EQ(truncToInt(r.v), r.trunc) << r.note;
    EXPECT_EQ(pixelOf(r.v), r.pixel) << r.note;
  }
}

// pixelOf goes without a call to floor; it must still be floor(v + 0.5),
// saturated, for every real: near the int32 edges, at halves and just beside
// them, and over random reals of every size and sign.
TEST(Convert, PixelOfIsTheSaturatedFloorOfTheSum) {
  const auto reference = [](double v) {
    // The sum is rounded to a double before the floor, and pixelOf must reproduce that:
    // 0.49999999999999994 + 0.5 rounds to 1.0, so the result is 1 and not 0.
    const double f = std::floor(v + 0.5);
    // NaN has to be caught first, since it compares false with both limits and would reach the
    // cast, which is undefined for it as for values out of range.
    if (std::isnan(f)) return 0;
    if (f <= -2147483648.0) return int32Min;
    if (f >= 2147483647.0) return int32Max;
    return static_cast<int32_t>(f);
  };
  std::vector<double> values = {-2147483648.5,
                                -2147483648.25,
                                -2147483647.75,
                                -2147483647.5,
                                -2147483647.25,
                                2147483646.49,
                                2147483646.5,
                                2147483647.25,
                                -3.5,
                                -3.2,
                                -3.7,
                                -0.25,
                                -0.75,
                                0.49999999999999994,
                                -0.5000000000000001,
                                std::nextafter(-0.5, 0.0),
                                std::nextafter(-0.5, -1.0),
                                4503599627370495.5,
                                -4503599627370495.5,
                                5e-324,
                                -5e-324};
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int k = 0; k < 20000; ++k) {
    // The cast to int comes before the subtraction; in the unsigned type of random() a remainder
    // below 4 would wrap.
    const double scale = std::ldexp(1.0, static_cast<int>(random() % 40) - 4);  // 1/16 .. 2^35
    const double v = unit(random) * scale;
    values.push_back(v);
    values.push_back(std::round(v) + 0.5);  // exact halves
    // The real just below a half must go down: 2.5 gives 3, but its neighbour below gives 2.
    values.push_back(std::nextafter(std::round(v) - 0.5, -inf));
  }
  for (const double v : values) EXPECT_EQ(pixelOf(v), reference(v)) << v;
}

TEST(Convert, RoundHalfAwayStaysReal) {
  // The result is a double, so 1e300 comes back unchanged instead of saturating. The negative half
  // goes to -3, where pixelOf gives -2.
  EXPECT_EQ(roundHalfAway(2.5), 3);
  EXPECT_EQ(roundHalfAway(-2.5), -3);
  EXPECT_EQ(roundHalfAway(1e300), 1e300);
  EXPECT_TRUE(std::isnan(roundHalfAway(nan)));
}

TEST(Convert, SixtyFourBitConversionsSaturate) {
  // int64Max itself is not a double; the nearest one is 2^63, which must already saturate. Doubles
  // near 1e17 are 16 apart, so rounding by way of an added half must not disturb such a value.
  const struct {
    double v;
    int64_t truncated, rounded;
    const char* note;
  } cases[] = {
      {-2.5, -2, -3, "a half: away from zero"},
      {2.5, 2, 3, "a half upward"},
      {1e17 + 16, 100000000000000016, 100000000000000016, "exact beyond 2^53"},
      {0x1p63, int64Max, int64Max, "2^63 is one past the largest"},
      {-0x1p63, int64Min, int64Min, "exactly the smallest"},
      {inf, int64Max, int64Max, "+infinity"},
      {-inf, int64Min, int64Min, "-infinity"},
      {nan, 0, 0, "NaN gives 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(saturateToInt64(c.v), c.truncated) << c.note;
    EXPECT_EQ(roundToInt64(c.v), c.rounded) << c.note;
  }
}

// Rounded toward minus infinity for every sign of the dividend, exact multiples
// included, at the ends of the int64 range and in 128 bits.
TEST(Convert, FloorDivRoundsDown) {
  struct Row {
    int64_t a, b, quotient;
  };
  // C++ division truncates, so -7 / 2 would be -3, and floorDiv has to go one lower, but not for
  // exact multiples such as -6 / 3. The rows with 86400 are the case of days: second -1 belongs to
  // day -1.
  const Row rows[] = {
      {7, 2, 3},
      {-7, 2, -4},
      {6, 3, 2},
      {-6, 3, -2},
      {0, 5, 0},
      {-1, 86400, -1},
      {86399, 86400, 0},
      {-86400, 86400, -1},
      {1, 1, 1},
      {-1, 1, -1},
      {int64Min, 1, int64Min},
      {int64Max, 1, int64Max},
      {int64Min, 2, int64Min / 2},
      {int64Min + 1, 2, int64Min / 2},
      {int64Max, int64Max, 1},
      {int64Min, int64Max, -2},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(floorDiv(r.a, r.b), r.quotient) << r.a << " / " << r.b;
    // A second opinion by real arithmetic, which needs the 64-bit mantissa of the x86 long double.
    // In a plain double int64Min / int64Max would be exactly -1 and its floor -1 instead of -2.
    EXPECT_EQ(floorDiv(r.a, r.b), static_cast<int64_t>(std::floor(static_cast<long double>(r.a) / r.b)))
        << r.a << " / " << r.b;
  }
  __extension__ typedef __int128 Int128;
  const Int128 big = Int128{int64Max} * 4;
  // The quotients are -int64Max - 1/4 and int64Max + 3/4, so both round down to a limit of int64
  // from dividends far outside it.
  EXPECT_EQ(floorDiv(-big - 1, Int128{4}), -Int128{int64Max} - 1);
  EXPECT_EQ(floorDiv(big + 3, Int128{4}), Int128{int64Max});
}

}  // namespace
}  // namespace plot
