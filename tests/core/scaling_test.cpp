// The trace window and its amplitude scaling.
#include "core/scaling.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/convert.h"
#include "tests/support/same_scaling.h"

namespace plot {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A column with samples[1 ..] = values and a sentinel in samples[0].
struct Column {
  // One element longer than the values, because samples are counted from 1. A write to index 0
  // would replace the sentinel.
  std::vector<double> store;
  explicit Column(std::vector<double> values) : store(values.size() + 1, -999) {
    std::copy(values.begin(), values.end(), store.begin() + 1);
  }
  // The view points into store without owning it, so the Column has to outlive it. The length
  // passed on leaves out index 0.
  TraceColumn trace() { return {store.data(), static_cast<int32_t>(store.size() - 1)}; }
  std::vector<double> samples() const { return {store.begin() + 1, store.end()}; }
};

// The window n1 .. n2 moves to positions 1 .. ntot before anything is measured. For 3 .. 7 these
// are 30 .. 70 with sum 250, so mode 1 subtracts 250 / 5 = 50 and leaves -20 .. 20 with peak 20.
// Positions 6 and 7 lie behind ntot = 5 and keep 60 and 70. Outside mode 1 nothing is subtracted
// and the mean is reported as 0.
TEST(ScaleTrace, MovesTheWindowAndRemovesTheMean) {
  struct Row {
    int32_t n1, n2, i1;
    std::vector<double> after;  // positions 1 .. 7 afterwards
    double mean, peak;
    const char* note;
  };
  const Row rows[] = {
      {3, 7, 1, {-20, -10, 0, 10, 20, 60, 70}, 50, 20, "mode 1: window moved, mean removed, the rest kept"},
      {3, 7, 0, {30, 40, 50, 60, 70, 60, 70}, 0, 70, "mode 0: as read"},
      {3, 7, 2, {30, 40, 50, 60, 70, 60, 70}, 0, 70, "mode 2 changes nothing"},
      {3, 7, 11, {30, 40, 50, 60, 70, 60, 70}, 0, 70, "only 1 is mode 1 (the tens are split off before)"},
      {1, 7, 0, {10, 20, 30, 40, 50, 60, 70}, 0, 70, "n1 = 1: the move changes nothing"},
      {1, 2, 1, {-5, 5, 30, 40, 50, 60, 70}, 15, 5, "the shortest window"},
  };
  for (const Row& row : rows) {
    Column column({10, 20, 30, 40, 50, 60, 70});
    const TraceScaling s = scaleTrace(column.trace(), row.n1, row.n2, row.i1, -40, 200);
    EXPECT_EQ(s.ntot, row.n2 - row.n1 + 1) << row.note;
    EXPECT_EQ(column.samples(), row.after) << row.note;
    EXPECT_EQ(s.mean, row.mean) << row.note;
    EXPECT_EQ(s.peak, row.peak) << row.note;
    EXPECT_EQ(column.store[0], -999) << row.note << ": index 0 is never touched";
  }
}

// A sum brought by the caller (the reader's) gives what scaleTrace's own does,
// in every mode and window; and it is the one used: a different sum moves the mean.
TEST(ScaleTrace, TakesTheWindowSumItIsGiven) {
  // The sum depends on the order of adding: 1e16 + 1 rounds back to 1e16, so the first four values
  // give 0 from left to right, although their exact sum is 2.
  const std::vector<double> values = {1e16, 1, 1, -1e16, 3, nan, 0.1, -inf, 0.3, 7};
  for (const int32_t i1 : {0, 1, 2}) {
    // Window 1 .. 10 holds the NaN and has a NaN sum, 7 .. 10 has the sum -infinity, and the other
    // two stay finite.
    for (const auto& [n1, n2] : {std::pair{1, 10}, std::pair{2, 5}, std::pair{1, 4}, std::pair{7, 10}}) {
      Column own(values);
      Column given(values);
      double sum = 0;
      // The order is that of the samples, starting from 0; any other order could give a different
      // double and break the comparison. Samples count from 1 and the vector from 0, hence i - 1.
      for (int32_t i = n1; i <= n2; ++i) sum += values[static_cast<std::size_t>(i - 1)];
      const TraceScaling a = scaleTrace(own.trace(), n1, n2, i1, -40, 200);
      const TraceScaling b = scaleTrace(given.trace(), n1, n2, i1, -40, 200, sum);
      const std::string note =
          "i1 " + std::to_string(i1) + ", window " + std::to_string(n1) + ".." + std::to_string(n2);
      expectSameScaling(a, b, note);
      ASSERT_EQ(own.store.size(), given.store.size());
      for (std::size_t k = 0; k < own.store.size(); ++k) {
        // The bits are compared because NaN is unequal to itself and 0 equals -0: a plain
        // comparison would fail on the first and overlook the second.
        EXPECT_EQ(std::bit_cast<uint64_t>(own.store[k]), std::bit_cast<uint64_t>(given.store[k]))
            << note << " at " << k;
      }
    }
  }
  // The samples add up to 150, which would make the mean 30. The given sums 250 and 100 give 50
  // and 20, so the means can only come from the argument.
  Column column({10, 20, 30, 40, 50});
  const TraceScaling s = scaleTrace(column.trace(), 1, 5, 1, -40, 200, 250.0);
  EXPECT_EQ(s.mean, 50);
  Column other({10, 20, 30, 40, 50});
  EXPECT_EQ(scaleTrace(other.trace(), 1, 5, 1, -40, 200, 100.0).mean, 20);
}

// A peak brought by the caller (the reader's: the largest |sample| of the window,
// NaN skipped, from 0) gives what scaleTrace's own peak pass does outside mode 1,
// NaN, -0 and infinities included; in mode 1 the peak is measured after the mean
// is removed, whatever is given. A different peak outside mode 1 is the one used.
TEST(ScaleTrace, TakesTheWindowPeakItIsGiven) {
  struct Row {
    std::vector<double> values;
    int32_t n1, n2;
    const char* note;
  };
  const Row rows[] = {
      {{nan, 3, -7, 2}, 1, 4, "NaN first"},
      {{3, nan, -7, 2}, 1, 4, "NaN in the middle"},
      {{3, -7, 2, nan}, 1, 4, "NaN last"},
      {{nan, nan, nan}, 1, 3, "NaN only"},
      {{100, 1, -2, 3, -200}, 2, 4, "larger samples outside the window"},
      {{1, nan, -9, 4, 1e6}, 2, 4, "a NaN in the window, larger samples after it"},
      {{1, -9, 4}, 1, 3, "the largest is negative"},
      {{0, -0.0, 0, -0.0}, 1, 4, "zeros only, -0 among them"},
      {{-0.0, -0.0}, 1, 2, "-0 only"},
      {{-0.0, 5e-31, -0.0}, 1, 3, "a peak below the floor, beside -0"},
      {{3, inf, nan, -2}, 1, 4, "+infinity, then NaN"},
      {{nan, -inf, 4}, 1, 3, "-infinity after NaN"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, -10, nan, 11}, 1, 12, "longer than one step of the peak pass"},
  };
  for (const Row& row : rows) {
    double sum = 0;
    // Starting from 0 with a strict comparison keeps the peak at +0 for a window of zeros or -0. A
    // peak of 0 or 5e-31 is handed over as it is, and scaleTrace has to raise it to the same floor
    // of 1e-30 as a peak of its own.
    double peak = 0;
    for (int32_t i = row.n1; i <= row.n2; ++i) {
      const double v = row.values[static_cast<std::size_t>(i - 1)];
      sum += v;
      if (!std::isnan(v) && std::fabs(v) > peak) peak = std::fabs(v);
    }
    // Mode 1 is in the list because its peak must not depend on the one given, which was measured
    // before the mean came off.
    for (const int32_t i1 : {0, 1, 2}) {
      Column own(row.values);
      Column given(row.values);
      const TraceScaling a = scaleTrace(own.trace(), row.n1, row.n2, i1, 0.5, 200);
      const TraceScaling b = scaleTrace(given.trace(), row.n1, row.n2, i1, 0.5, 200, sum, peak);
      const std::string note = std::string(row.note) + ", i1 " + std::to_string(i1);
      expectSameScaling(a, b, note);
      ASSERT_EQ(own.store.size(), given.store.size());
      for (std::size_t k = 0; k < own.store.size(); ++k) {
        EXPECT_EQ(std::bit_cast<uint64_t>(own.store[k]), std::bit_cast<uint64_t>(given.store[k]))
            << note << " at " << k;
      }
    }
  }
  // The largest sample is 50, so a peak of 80 can only be the given one.
  for (const int32_t i1 : {0, 2}) {
    Column column({10, 20, 30, 40, 50});
    EXPECT_EQ(scaleTrace(column.trace(), 1, 5, i1, 1, 200, 150.0, 80.0).peak, 80) << "i1 " << i1;
  }
  // In mode 1 the mean 150 / 5 = 30 is subtracted first, which leaves -20 .. 20 and a peak of 20
  // whatever was passed.
  Column column({10, 20, 30, 40, 50});
  EXPECT_EQ(scaleTrace(column.trace(), 1, 5, 1, 1, 200, 150.0, 80.0).peak, 20) << "mode 1 measures its own";
}

// A negative scal fixes the full scale at its magnitude; a positive one divides the peak by it,
// and 0 counts as 1. The pixel factor is halfSize / fullScale: peak 20 with scal 0.5 gives full
// scale 40 and factor 200 / 40 = 5. The label digits are 3 less the downward integer part of log10
// of the peak, at least 0. Peak 0.05 has log10 about -1.3, so 3 + 2 = 5 digits; cutting toward
// zero would give 4.
TEST(ScaleTrace, FullScalePixelFactorAndDigits) {
  struct Row {
    std::vector<double> values;
    int32_t i1;
    double scal, halfSize;
    double peak, fullScale, pixelFactor;
    int32_t labelDigits;
    const char* note;
  };
  // A constant trace in mode 1 is all zeros once its mean is gone. The floor of 1e-30 stands in
  // for its peak, which keeps the division by the full scale and the logarithm finite.
  const Row rows[] = {
      {{30, 40, 50, 60, 70}, 1, -40, 200, 20, 40, 5, 2, "fixed full scale"},
      {{30, 40, 50, 60, 70}, 1, 0.5, 200, 20, 40, 5, 2, "scal 0.5: full scale 20 / 0.5"},
      {{30, 40, 50, 60, 70}, 1, 1, 200, 20, 20, 10, 2, "scal 1: the peak reaches the edge"},
      {{30, 40, 50, 60, 70}, 1, 0, 200, 20, 20, 10, 2, "scal 0 is taken as 1"},
      {{7, 7, 7, 7}, 1, 1, 200, 1e-30, 1e-30, 200 / 1e-30, 33, "a constant trace in mode 1"},
      {{0, 0, 0}, 0, -40, 200, 1e-30, 40, 5, 33, "a window of zeros"},
      {{5, -5}, 0, -1, 100, 5, 1, 100, 3, "peak 5"},
      {{99.9, 0}, 0, -1, 100, 99.9, 1, 100, 2, "peak 99.9"},
      {{0, 1000}, 0, -1, 100, 1000, 1, 100, 0, "peak 1000: log10 is exactly 3"},
      {{10000, 0}, 0, -1, 100, 10000, 1, 100, 0, "peak 10000: never negative"},
      {{0.05, 0}, 0, -1, 100, 0.05, 1, 100, 5, "peak 0.05: the integer part downward"},
      {{1, -4, 2}, 0, -1, 100, 4, 1, 100, 3, "the peak is the largest magnitude"},
      {{nan, 3, nan, -2, nan}, 0, -1, 100, 3, 1, 100, 3, "NaN samples never become the peak"},
      {{3, nan}, 0, 1, 100, 3, 3, 100 / 3.0, 3, "NaN last"},
      {{1, -inf}, 0, 1, 100, inf, inf, 0, 0, "an infinite peak: factor 0, digits 0"},
      {{1, 2}, 0, -inf, 100, 2, inf, 0, 3, "an infinite fixed full scale"},
  };
  for (const Row& row : rows) {
    Column column(row.values);
    const auto n2 = static_cast<int32_t>(row.values.size());
    const TraceScaling s = scaleTrace(column.trace(), 1, n2, row.i1, row.scal, row.halfSize);
    EXPECT_EQ(s.peak, row.peak) << row.note;
    EXPECT_EQ(s.fullScale, row.fullScale) << row.note;
    EXPECT_DOUBLE_EQ(s.pixelFactor, row.pixelFactor) << row.note;
    EXPECT_EQ(s.labelDigits, row.labelDigits) << row.note;
  }
}

// The value times pixelFactor is clipped to halfSize on either side and then placed around the
// centre. Vertically it is subtracted, because pixel rows count downward: 20 * 5 = 100 gives 344 -
// 100 = 244. Halves go to the larger coordinate in both directions, so 240.5 becomes 241, where
// halves to even would give 240.
TEST(ToPixel, MapsClipsAndRounds) {
  struct Row {
    double value, pixelFactor, halfSize, centre;
    Direction direction;
    int32_t expected;
    const char* note;
  };
  const auto up = Direction::vertical;
  const auto right = Direction::horizontal;
  // Clipping comes before the conversion to an integer. 1e300 * 1e300 overflows to infinity, is
  // clipped to 1e9 and gives 3e9 - 1e9 = 2e9, which fits int32. NaN is not caught by clipping and
  // is treated as a deflection of 0.
  const Row rows[] = {
      {20, 5, 200, 344, up, 244, "20 of full scale 40: centre - 100"},
      {-20, 5, 200, 344, up, 444, "negative values go down"},
      {20, 5, 200, 520, right, 620, "horizontal: centre + v"},
      {40, 5, 200, 344, up, 144, "+full scale: the top edge"},
      {1000, 5, 200, 344, up, 144, "clipped to the top edge"},
      {-40, 5, 200, 344, up, 544, "-full scale: the bottom edge"},
      {-1000, 5, 200, 344, up, 544, "clipped to the bottom edge"},
      {1000, 5, 200, 520, right, 720, "clipped to the right edge"},
      {-1000, 5, 200, 520, right, 320, "clipped to the left edge"},
      {0.5, 1, 200, 240, up, 240, "half: 239.5 goes to 240"},
      {-0.5, 1, 200, 240, up, 241, "half: 240.5 goes to 241"},
      {0.5, 1, 200, 300, right, 301, "half: 300.5 goes to 301"},
      {-0.5, 1, 200, 300, right, 300, "half: 299.5 goes to 300"},
      {1e-30, 200 / 1e-30, 200, 344, up, 144, "the floor peak of a constant trace still reaches the edge"},
      {0, 200 / 1e-30, 200, 344, up, 344, "a zero maps to the centre"},
      {nan, 5, 200, 344, up, 344, "NaN maps to the centre"},
      {inf, 5, 200, 344, up, 144, "+inf: the top edge"},
      {-inf, 5, 200, 520, right, 320, "-inf: the left edge"},
      {inf, 0, 200, 344, up, 344, "inf times a zero factor is NaN: the centre"},
      {1e300, 1e300, 1e9, 3e9, up, 2000000000, "a huge box stays defined"},
      {1, 1, 1e12, 3e9, right, int32Max, "a position beyond int32 saturates"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(toPixel(row.value, row.pixelFactor, row.halfSize, row.centre, row.direction), row.expected)
        << row.note;
}

}  // namespace
}  // namespace plot
