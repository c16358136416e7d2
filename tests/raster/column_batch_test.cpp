// drawSampleRun against rasterLine for every segment, bit for bit: seeded runs of
// every kind (smooth and noisy traces with hundreds of samples a column, steep ones
// with columns between samples, traces clipped at every edge, NaN and infinite
// samples, odd mappings), with every pen (widths 1 to 6, none, a very wide one,
// dotted), over a background in colours no pen uses, and runs drawn in pieces.
#include "raster/column_batch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/convert.h"
#include "raster/raster.h"

namespace plot {
namespace {

constexpr int32_t surfaceWidth = 97;  // odd and unequal sides
constexpr int32_t surfaceHeight = 61;

enum class Kind { smooth, noisy, steep, clipped, special };
constexpr Kind allKinds[] = {Kind::smooth, Kind::noisy, Kind::steep, Kind::clipped, Kind::special};

const char* nameOf(Kind kind) {
  switch (kind) {
    case Kind::smooth:
      return "smooth";
    case Kind::noisy:
      return "noisy";
    case Kind::steep:
      return "steep";
    case Kind::clipped:
      return "clipped";
    case Kind::special:
      return "special values";
  }
  return "?";
}

// A trace and its mapping as kalvane makes them: samples 1 .. n, the box's x0 and
// dx, the scaling's factor, half height and centre.
struct Trace {
  std::vector<double> values;  // index 0 unused
  double x0 = 0;
  double dx = 0;
  double pixelFactor = 0;
  double halfHeight = 0;
  double centreY = 0;
};

Trace makeTrace(Kind kind, std::mt19937_64& random) {
  auto uniform = [&random](double a, double b) {
    return std::uniform_real_distribution<double>(a, b)(random);
  };
  const int count = std::uniform_int_distribution<int>(1, 4000)(random);
  Trace t;
  t.values.assign(static_cast<std::size_t>(count) + 1, 0);
  t.halfHeight = uniform(5, 28);
  t.centreY = uniform(5, surfaceHeight - 5);
  const double fullScale = uniform(1, 1000);
  t.pixelFactor = t.halfHeight / fullScale;
  t.x0 = uniform(0, 20);
  t.dx = uniform(0.002, 0.3) * (surfaceWidth - t.x0) / 100;
  double v = uniform(-fullScale, fullScale);
  for (int i = 1; i <= count; ++i) {
    switch (kind) {
      case Kind::smooth:
        v += uniform(-0.05, 0.05) * fullScale;
        t.values[static_cast<std::size_t>(i)] = v;
        break;
      case Kind::noisy:
        t.values[static_cast<std::size_t>(i)] = uniform(-1.3, 1.3) * fullScale;
        break;
      case Kind::steep:
        t.values[static_cast<std::size_t>(i)] = uniform(-1.1, 1.1) * fullScale;
        break;
      case Kind::clipped:
      case Kind::special:
        v += uniform(-0.3, 0.3) * fullScale;
        t.values[static_cast<std::size_t>(i)] = v;
        break;
    }
  }
  if (kind == Kind::steep) t.dx = uniform(0.4, 7);
  if (kind == Kind::clipped) {
    // Columns from left of the surface to right of it, rows beyond its top and bottom.
    t.x0 = uniform(-60, 10);
    t.dx = uniform(0.01, 0.2);
    t.centreY = uniform(-10, surfaceHeight + 10);
    t.halfHeight = uniform(20, 90);
    t.pixelFactor = t.halfHeight / fullScale;
  }
  if (kind == Kind::special) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (int k = 0; k < count / 20 + 1; ++k) {
      const double special[] = {nan, -nan, inf, -inf, 0.0, -0.0, 1e300};
      t.values[static_cast<std::size_t>(std::uniform_int_distribution<int>(1, count)(random))] =
          special[random() % std::size(special)];
    }
    switch (random() % 8) {
      case 0:
        t.pixelFactor = -t.pixelFactor;
        break;
      case 1:
        t.pixelFactor = 0;
        break;
      case 2:
        t.pixelFactor = inf;
        break;
      case 3:
        t.pixelFactor = nan;
        break;
      case 4:
        t.dx = -t.dx;  // columns that fall: segment by segment
        break;
      case 5:
        t.dx = random() % 2 == 0 ? 0 : nan;
        break;
      case 6:
        t.x0 = random() % 2 == 0 ? 3e9 : -inf;
        break;
      default:
        t.centreY = random() % 2 == 0 ? inf : nan;
    }
  }
  return t;
}

// The row of a value as the overlay plotter maps it: scaled, clipped to the half
// height, a NaN on the centre line, downward from the centre.
int32_t rowOfValue(double value, const Trace& t) {
  double v = value * t.pixelFactor;
  if (std::isnan(v)) v = 0;
  const double edge = std::fabs(t.halfHeight);
  v = v > edge ? edge : v;
  v = v < -edge ? -edge : v;
  return pixelOf(t.centreY - v);
}

// Background colours that no pen below uses.
Framebuffer background(std::mt19937_64& random) {
  Framebuffer fb(surfaceWidth, surfaceHeight);
  for (int32_t y = 0; y < surfaceHeight; ++y) {
    for (int32_t x = 0; x < surfaceWidth; ++x) {
      if (random() % 5 == 0) fb.set(x, y, 0xC0C0C0);
    }
  }
  return fb;
}

void expectSame(const Framebuffer& batch, const Framebuffer& reference, const std::string& note) {
  for (int32_t y = 0; y < surfaceHeight; ++y) {
    for (int32_t x = 0; x < surfaceWidth; ++x) {
      ASSERT_EQ(batch.at(x, y), reference.at(x, y)) << note << ": pixel (" << x << ", " << y << ")";
    }
  }
}

TEST(ColumnBatch, EqualsOneRasterLinePerSegment) {
  std::mt19937_64 random(20261222);
  const int32_t widths[] = {1, 1, 1, 1, 2, 3, 4, 5, 6, 0, -3, 40};
  for (int round = 0; round < 2000; ++round) {
    const Kind kind = allKinds[round % std::size(allKinds)];
    const Trace t = makeTrace(kind, random);
    Pen pen;
    pen.colour = palette[1 + random() % 6];
    pen.width = widths[random() % std::size(widths)];
    pen.style = random() % 6 == 0 ? LineStyle::dotted : LineStyle::solid;
    const auto rowOf = [&t](double v) { return rowOfValue(v, t); };
    const int32_t n = static_cast<int32_t>(t.values.size()) - 1;
    const SampleRun whole{t.values.data(), 1, n, t.x0, t.dx};
    const auto pointOf = [&](int32_t i) {
      return PixelPoint{sampleColumn(whole, i), rowOf(t.values[static_cast<std::size_t>(i)])};
    };

    // kalvane's start (sample 1 on x0), or anywhere now and then.
    PixelPoint from{pixelOf(t.x0), rowOf(t.values[1])};
    if (random() % 5 == 0) {
      from = {std::uniform_int_distribution<int32_t>(-200, 300)(random),
              std::uniform_int_distribution<int32_t>(-200, 300)(random)};
    }
    const int32_t first = 2;

    Framebuffer reference = background(random);
    Framebuffer batch = reference;
    PixelPoint prev = from;
    for (int32_t i = first; i <= n; ++i) {
      const PixelPoint next = pointOf(i);
      rasterLine(reference, prev.x, prev.y, next.x, next.y, pen);
      prev = next;
    }

    // The run in one piece or in up to three, each from where the one before ended.
    PixelPoint end = from;
    int32_t pieceFirst = first;
    const int pieces = 1 + static_cast<int>(random() % 3);
    for (int piece = 1; piece <= pieces; ++piece) {
      const int32_t pieceLast =
          piece == pieces ? n : std::uniform_int_distribution<int32_t>(pieceFirst - 1, n)(random);
      end = drawSampleRun(batch, end, SampleRun{t.values.data(), pieceFirst, pieceLast, t.x0, t.dx}, rowOf,
                          pen);
      pieceFirst = std::max(pieceFirst, pieceLast + 1);
    }

    const std::string note = std::string(nameOf(kind)) + ", round " + std::to_string(round) + ", " +
                             std::to_string(n) + " samples, width " + std::to_string(pen.width) +
                             (pen.style == LineStyle::dotted ? ", dotted" : "");
    EXPECT_EQ(end.x, prev.x) << note;
    EXPECT_EQ(end.y, prev.y) << note;
    expectSame(batch, reference, note);
    if (HasFailure()) return;
  }
}

// The row of a column's extremes, with the samples of the column in every order:
// the smallest and largest value, a NaN among them or alone, infinities; by
// either step, whatever the processor takes.
TEST(ColumnBatch, ValueRangePassesOverNaNs) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<double> values;
    double low, high;
    bool numbers, nans;
  };
  const Case cases[] = {
      {{3, -1, 2}, -1, 3, true, false},
      {{nan, 5, -7, nan, 1, 2, 3, 4, 9}, -7, 9, true, true},
      {{nan, nan, nan, nan, nan}, 0, 0, false, true},
      {{1, 2, 3, 4, 5, 6, 7, -inf, 8, inf}, -inf, inf, true, false},
      {{inf}, inf, inf, true, false},
      {{}, 0, 0, false, false},
      // A NaN in every place of a step of four and of the values left over.
      {{nan, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, 4, 4, true, true},
      {{4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, nan}, 4, 4, true, true},
      {{2, 2, 2, 2, 2, 2, 2, nan, 2, 2, 2, 2, 2, -3, 2, 2, 9, 2}, -3, 9, true, true},
  };
  for (const RangeStep step : {RangeStep::pairs, RangeStep::fours}) {
    for (const Case& c : cases) {
      const ValueRange r = valueRange(c.values.data(), static_cast<int64_t>(c.values.size()), step);
      const char* name = step == RangeStep::pairs ? "pairs" : "fours";
      EXPECT_EQ(r.numbers, c.numbers) << name;
      EXPECT_EQ(r.nan, c.nans) << name;
      if (c.numbers) {
        EXPECT_EQ(r.low, c.low) << name;
        EXPECT_EQ(r.high, c.high) << name;
      }
    }
  }
}

// The step of four values (AVX2) against the step of two, and both against a
// plain loop, on seeded runs of every length up to 70 and every start in a
// buffer: numbers of any sign, zeros of both signs, infinities and NaNs in any
// place. -0 and +0 are one value here, as they are one row.
TEST(ColumnBatch, ValueRangeStepsAgree) {
  if (chosenRangeStep() != RangeStep::fours) GTEST_SKIP() << "the processor has no AVX2: only pairs run";
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double specials[] = {0.0, -0.0, inf, -inf, nan, 1e308, -1e-308, 5e-324};
  std::mt19937_64 random(20270103);
  std::vector<double> buffer(80);
  for (int round = 0; round < 4000; ++round) {
    for (double& v : buffer) {
      const auto pick = random() % 16;
      v = pick < std::size(specials) && random() % 4 == 0
              ? specials[pick]
              : std::uniform_real_distribution<double>(-1000, 1000)(random);
    }
    if (round % 3 == 0) {
      for (double& v : buffer) v = std::isnan(v) ? 1.0 : v;  // no NaN at all
    }
    const auto start = static_cast<int64_t>(random() % 8);
    const auto count = static_cast<int64_t>(random() % 71);
    const double* values = buffer.data() + start;
    double low = inf;
    double high = -inf;
    bool nans = false;
    for (int64_t k = 0; k < count; ++k) {
      if (std::isnan(values[k])) {
        nans = true;
        continue;
      }
      low = std::min(low, values[k]);
      high = std::max(high, values[k]);
    }
    const bool numbers = low <= high;
    for (const RangeStep step : {RangeStep::pairs, RangeStep::fours}) {
      const ValueRange r = valueRange(values, count, step);
      const std::string note = std::string(step == RangeStep::pairs ? "pairs" : "fours") + ", round " +
                               std::to_string(round) + ", " + std::to_string(count) + " values";
      ASSERT_EQ(r.numbers, numbers) << note;
      ASSERT_EQ(r.nan, nans) << note;
      if (numbers) {
        ASSERT_EQ(r.low, low) << note;
        ASSERT_EQ(r.high, high) << note;
      }
    }
  }
}

}  // namespace
}  // namespace plot
