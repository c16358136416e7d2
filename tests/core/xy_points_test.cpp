// The points of an XY curve mapped many at a time (core/xy_points.h) against
// toPixel of every sample, the plain form they must equal pixel for pixel.
#include "core/xy_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/scaling.h"

namespace plot {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double big = std::numeric_limits<double>::max();

AxisMapping axis(double offset, double pixelFactor, double halfSize, double centre, Direction direction) {
  AxisMapping a;
  a.scaling.offset = offset;
  a.scaling.pixelFactor = pixelFactor;
  a.halfSize = halfSize;
  a.centre = centre;
  a.direction = direction;
  return a;
}

std::vector<PixelPoint> mapped(const std::vector<double>& xs, const std::vector<double>& ys,
                               const AxisMapping& x, const AxisMapping& y) {
  std::vector<PixelPoint> points(xs.size());
  toPixelPoints(xs.data(), ys.data(), static_cast<int32_t>(xs.size()), x, y, points.data());
  return points;
}

TEST(XyPoints, TheExampleOfTheHeader) {
  const AxisMapping x = axis(0, 2, 10, 100, Direction::horizontal);
  const std::vector<double> xs = {3, 7, inf, nan, -0.25, -3};
  const std::vector<PixelPoint> points = mapped(xs, xs, x, x);
  const int32_t expected[] = {106, 110, 110, 100, 100, 94};  // -0.25 * 2 + 100.5 = 100
  for (std::size_t k = 0; k < xs.size(); ++k) EXPECT_EQ(points[k].x, expected[k]) << "sample " << xs[k];
}

// Every sample of a table of hard values, each count from 0 to the whole table
// (so that every sample falls in either lane of a pair and in the tail), under
// mappings whose edges, factors and centres are out of the ordinary.
TEST(XyPoints, EveryPixelAsToPixelGivesIt) {
  const std::vector<double> hard = {0.0,    -0.0,    nan, -nan, inf,   -inf,   big,  -big,
                                    1e-310, -1e-310, 0.5, -0.5, 1.5,   -1.5,   2.25, -2.75,
                                    99.5,   -99.5,   1e9, -1e9, 4.5e9, -4.5e9, 12.5, 7};
  const Direction vertical = Direction::vertical;
  const Direction horizontal = Direction::horizontal;
  const AxisMapping mappings[] = {
      axis(0, 1, 703, 723, horizontal),  // a screen's box
      axis(0, 1, 450, 470, vertical),
      axis(12.25, 0.75, 40, 300.5, vertical),    // an offset; a centre on a half
      axis(-3, 3, 0.5, -0.5, horizontal),        // positions about -0.5: negative halves
      axis(0, 0, 10, 5, vertical),               // a zero factor: inf * 0 is NaN
      axis(0, inf, 10, 5, horizontal),           // an infinite factor
      axis(0, -2, -30, 50, vertical),            // a negative factor and half size
      axis(0, 1, nan, 8, horizontal),            // a NaN half size clips nothing
      axis(0, 1, inf, 8, vertical),              // nor does an infinite one
      axis(0, 1e6, 1e12, 0, horizontal),         // positions past the int32 range
      axis(1, 1, 3e9, -2147483648.0, vertical),  // about the int32 limits
      axis(0, 1, 5, 2147483647.0, horizontal),
      axis(0, 1, 10, 10, horizontal),         // a box on the surface from 0: the short road
      axis(0, 1, 5, 2147483641.0, vertical),  // a box up to the int32 limit
      axis(0, 1, 5, 2147483642.0, vertical),  // sums to 2^31 - 0.5
      axis(0, 1, 5, 2147483642.5, vertical),  // sums to 2^31: the long road
      axis(0, 1, 1, 0.25, horizontal),        // centre - edge below 0: sums from -0.25
      axis(0, 1, 5, inf, vertical),           // an infinite centre: every pixel saturates
      axis(nan, 1, 5, 7, horizontal),         // a NaN offset
      axis(0, 1, 5, nan, vertical),           // a NaN centre: every position NaN
      axis(0, 1, inf, -inf, horizontal),      // -inf + inf is NaN
  };
  for (const AxisMapping& x : mappings) {
    for (const AxisMapping& y : mappings) {
      for (std::size_t count = 0; count <= hard.size(); ++count) {
        // Trace 2 the table the other way round, so that the two lanes differ.
        const std::vector<double> xs(hard.begin(), hard.begin() + static_cast<std::ptrdiff_t>(count));
        const std::vector<double> ys(hard.rbegin(), hard.rbegin() + static_cast<std::ptrdiff_t>(count));
        const std::vector<PixelPoint> points = mapped(xs, ys, x, y);
        for (std::size_t k = 0; k < count; ++k) {
          ASSERT_EQ(points[k].x, toPixel(xs[k], x.scaling, x.halfSize, x.centre, x.direction))
              << "x sample " << xs[k] << ", centre " << x.centre << ", count " << count;
          ASSERT_EQ(points[k].y, toPixel(ys[k], y.scaling, y.halfSize, y.centre, y.direction))
              << "y sample " << ys[k] << ", centre " << y.centre << ", count " << count;
        }
      }
    }
  }
}

// A long curve of random samples about the box, many of them exact halves of a
// pixel, as the program maps it.
TEST(XyPoints, ARandomCurveAsToPixelMapsIt) {
  std::mt19937_64 random(8);
  std::uniform_real_distribution<double> value(-1.3, 1.3);
  const AxisMapping x = axis(0.01, 703 / 1.2, 703, 723, Direction::horizontal);
  const AxisMapping y = axis(-0.02, 450 / 1.1, 450, 470, Direction::vertical);
  std::vector<double> xs(10001);
  std::vector<double> ys(xs.size());
  for (std::size_t k = 0; k < xs.size(); ++k) {
    xs[k] = value(random);
    // Every fourth sample of trace 2 on a half pixel: (v + 0.02) * factor = h + 0.5.
    ys[k] =
        k % 4 == 0 ? (std::floor(value(random) * 400) + 0.5) / y.scaling.pixelFactor - 0.02 : value(random);
  }
  const std::vector<PixelPoint> points = mapped(xs, ys, x, y);
  for (std::size_t k = 0; k < xs.size(); ++k) {
    ASSERT_EQ(points[k].x, toPixel(xs[k], x.scaling, x.halfSize, x.centre, x.direction)) << "point " << k;
    ASSERT_EQ(points[k].y, toPixel(ys[k], y.scaling, y.halfSize, y.centre, y.direction)) << "point " << k;
  }
}

}  // namespace
}  // namespace plot
