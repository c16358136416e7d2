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

// Inside this namespace the name hides the C library function nan, so the tables below can use it
// as a value.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A column with samples[1 ..] = values and a sentinel in samples[0].
struct Column {
  // Samples count from 1, so sample i is store[i]. The extra element in front makes a stray write
  // to index 0 visible.
  std::vector<double> store;
  explicit Column(std::vector<double> values) : store(values.size() + 1, -999) {
    std::copy(values.begin(), values.end(), store.begin() + 1);
  }
  // The column points into store and is valid only while this object lives. Its capacity leaves
  // out the sentinel: 7 values give a store of 8 and a capacity of 7.
  TraceColumn trace() { return {store.data(), static_cast<int32_t>(store.size() - 1)}; }
  std::vector<double> samples() const { return {store.begin() + 1, store.end()}; }
};

TEST(ScaleTrace, MovesTheWindowAndMeasuresTheMean) {
  struct Row {
    int32_t n1, n2, i1;
    std::vector<double> after;  // positions 1 .. 7 afterwards
    double mean, peak;
    const char* note;
  };
  // In the first row the window 3 .. 7 holds 30 .. 70. It moves to positions 1 .. 5, and 6 and 7
  // keep their old 60 and 70. The mean is 250 / 5 = 50 and the peak 70 - 50 = 20. Outside mode 1
  // the mean is 0 and the peak the largest magnitude, 70.
  const Row rows[] = {
      {3,
       7,
       1,
       {30, 40, 50, 60, 70, 60, 70},
       50,
       20,
       "mode 1: window moved, the mean measured, the rest kept"},
      {3, 7, 0, {30, 40, 50, 60, 70, 60, 70}, 0, 70, "mode 0: as read"},
      {3, 7, 2, {30, 40, 50, 60, 70, 60, 70}, 0, 70, "mode 2 changes nothing"},
      {3, 7, 11, {30, 40, 50, 60, 70, 60, 70}, 0, 70, "only 1 is mode 1 (the tens are split off before)"},
      {1, 7, 0, {10, 20, 30, 40, 50, 60, 70}, 0, 70, "n1 = 1: the move changes nothing"},
      {1, 2, 1, {10, 20, 30, 40, 50, 60, 70}, 15, 5, "the shortest window"},
  };
  for (const Row& row : rows) {
    // scaleTrace moves samples within the column, so each row starts from a new one.
    Column column({10, 20, 30, 40, 50, 60, 70});
    const TraceScaling s = scaleTrace(column.trace(), row.n1, row.n2, row.i1, -40, 200);
    EXPECT_EQ(s.ntot, row.n2 - row.n1 + 1) << row.note;
    // The stored samples keep their mean in mode 1 too: position 1 holds 30, not -20. The mean is
    // handed on as the offset.
    EXPECT_EQ(column.samples(), row.after) << row.note;
    EXPECT_EQ(s.mean, row.mean) << row.note;
    EXPECT_EQ(s.offset, row.mean) << row.note << ": the drawing takes the mean off";
    EXPECT_EQ(s.peak, row.peak) << row.note;
    EXPECT_EQ(column.store[0], -999) << row.note << ": index 0 is never touched";
  }
}

// The window's measure as a reader takes it, one value after the other in
// sample order, written here apart from the code under test.
ValueMeasure measureOf(const std::vector<double>& values, int32_t n1, int32_t n2, int32_t i1) {
  // The mode decides which kind of measure is wanted, and the kind decides which fields count.
  ValueMeasure m = ValueMeasure::of(windowMeasureOf(i1));
  for (int32_t i = n1; i <= n2; ++i) {
    const double v = values[static_cast<std::size_t>(i - 1)];
    // The sum is taken before the NaN test on purpose: one NaN makes the sum, and so the mean,
    // NaN, while range and peak pass over it.
    m.sum += v;
    if (std::isnan(v)) continue;
    m.low = std::min(m.low, v);
    m.high = std::max(m.high, v);
    m.peak = std::max(m.peak, std::fabs(v));
  }
  // A measure carries only what its kind stands for. The fields of the other kind go back to their
  // empty values, for a range +inf as low and -inf as high.
  if (m.kind == ValueMeasure::Kind::peak) m.sum = 0, m.low = inf, m.high = -inf;
  if (m.kind == ValueMeasure::Kind::sumAndRange) m.peak = 0;
  return m;
}

// The scaling as it was made when the mean was taken off every sample in place
// before the peak was measured: mean, peak and the samples as then drawn.
struct InPlaceScaling {
  double mean = 0;
  double peak = 0;
  std::vector<double> drawn;  // the window, the mean taken off in mode 1
};
InPlaceScaling inPlaceScaling(const std::vector<double>& values, int32_t n1, int32_t n2, int32_t i1) {
  InPlaceScaling r;
  double sum = 0;
  // The additions run in sample order because the result depends on it: 1e16 + 1 is 1e16 again, so
  // the ones in the first row below are lost.
  for (int32_t i = n1; i <= n2; ++i) sum += values[static_cast<std::size_t>(i - 1)];
  r.mean = i1 == 1 ? sum / (n2 - n1 + 1) : 0;
  for (int32_t i = n1; i <= n2; ++i) {
    const double v =
        i1 == 1 ? values[static_cast<std::size_t>(i - 1)] - r.mean : values[static_cast<std::size_t>(i - 1)];
    r.drawn.push_back(v);
    // NaN values are passed over. If the mean is NaN, each difference is NaN too and the peak
    // stays 0 until the floor below raises it.
    if (!std::isnan(v) && std::fabs(v) > r.peak) r.peak = std::fabs(v);
  }
  // The floor keeps a full scale taken from the peak away from 0, so the pixel factor stays
  // finite: 200 / 1e-30 instead of a division by zero.
  r.peak = std::max(r.peak, 1e-30);
  return r;
}

// Mean, peak and the pixel row of every sample (toPixel of sample - offset) are
// what taking the mean off in place gave, bit for bit, in every mode, measured
// by scaleTrace itself or given the reader's measure: values whose sum depends
// on the order, -0, NaN, infinities (whose mean is no number: taken off in
// place), differences that overflow, a window inside the column.
TEST(ScaleTrace, DrawsEverySampleWhereTakingTheMeanOffInPlaceDid) {
  constexpr double big = std::numeric_limits<double>::max();
  struct Row {
    std::vector<double> values;
    int32_t n1, n2;
    const char* note;
  };
  const Row rows[] = {
      {{1e16, 1, 1, -1e16, 3, 0.1, 0.2, 0.3, 1e-17, 7}, 1, 10, "a sum that depends on the order"},
      {{900, 12.5, -3.25, 7, 0.1, -950}, 2, 5, "a window inside the column"},
      {{-0.0, -0.0, 0, -0.0}, 1, 4, "zeros, -0 among them"},
      {{-0.0, -0.0}, 1, 2, "-0 only: a mean of -0"},
      {{3, nan, -7, 2}, 1, 4, "a NaN: the mean is NaN"},
      {{3, inf, -2}, 1, 3, "+infinity: an infinite mean"},
      {{-inf, 4, 5}, 1, 3, "-infinity"},
      {{inf, -inf}, 1, 2, "both infinities"},
      {{big, -big, big}, 1, 3, "a sum that overflows"},
      {{big, big / 2, -big}, 1, 3, "sample - mean overflows"},
      {{5, 5, 5}, 1, 3, "a constant window: the floor peak"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, -10, 11, 0.5}, 1, 12, "the smallest sample lies farthest from the mean"},
  };
  for (const Row& row : rows) {
    // Only mode 1 takes the mean off; 0 and 2 show that the other modes leave the values alone.
    for (const int32_t i1 : {0, 1, 2}) {
      // The expected result is worked out from the row's own values, which scaleTrace never sees,
      // since it works on the copy in the Column.
      const InPlaceScaling expected = inPlaceScaling(row.values, row.n1, row.n2, i1);
      const ValueMeasure measure = measureOf(row.values, row.n1, row.n2, i1);
      // Without a measure scaleTrace goes over the window itself; with one it relies on the
      // numbers given. Both ways must lead to the same bits.
      for (const bool given : {false, true}) {
        Column column(row.values);
        const TraceScaling s =
            scaleTrace(column.trace(), row.n1, row.n2, i1, 0.5, 200, given ? &measure : nullptr);
        const std::string note =
            std::string(row.note) + ", i1 " + std::to_string(i1) + (given ? ", measure given" : "");
        // Comparing the bits tells -0 from 0 and lets a NaN equal itself; == would do neither.
        EXPECT_EQ(std::bit_cast<uint64_t>(s.mean), std::bit_cast<uint64_t>(expected.mean)) << note;
        EXPECT_EQ(std::bit_cast<uint64_t>(s.peak), std::bit_cast<uint64_t>(expected.peak)) << note;
        // After the call the window lies at positions 1 .. ntot, so store[i] belongs to drawn[i -
        // 1], which counts from 0.
        for (int32_t i = 1; i <= s.ntot; ++i) {
          const double drawn = expected.drawn[static_cast<std::size_t>(i - 1)];
          for (const Direction d : {Direction::vertical, Direction::horizontal}) {
            // The first overload gets the stored sample and takes the offset off itself; the
            // second gets the value with the mean already gone. The half size 200 is the one the
            // factor was made for.
            ASSERT_EQ(toPixel(column.store[static_cast<std::size_t>(i)], s, 200, 300, d),
                      toPixel(drawn, s.pixelFactor, 200, 300, d))
                << note << ", sample " << i;
          }
        }
      }
    }
  }
}

// A measure brought by the caller (the reader's) is the one used when it is of
// the mode's kind: a different sum moves the mean, a different range the peak,
// a different peak outside mode 1 the peak. One of the other kind is not used.
TEST(ScaleTrace, TakesTheWindowMeasureItIsGiven) {
  // These numbers differ from the column's own on purpose. The column has the sum 150, the mean 30
  // and the range 10 .. 50; the measure claims 250 and 10 .. 90. So the mean becomes 250 / 5 = 50,
  // and the peak is the larger of 90 - 50 and 50 - 10, both 40.
  ValueMeasure range = ValueMeasure::of(ValueMeasure::Kind::sumAndRange);
  range.sum = 250;
  range.low = 10;
  range.high = 90;
  ValueMeasure peak = ValueMeasure::of(ValueMeasure::Kind::peak);
  peak.peak = 80;
  const auto scaled = [](int32_t i1, const ValueMeasure& m) {
    Column column({10, 20, 30, 40, 50});
    return scaleTrace(column.trace(), 1, 5, i1, 1, 200, &m);
  };
  EXPECT_EQ(scaled(1, range).mean, 50);
  EXPECT_EQ(scaled(1, range).peak, 40) << "90 - 50";
  // A peak cannot give a mean, so mode 1 goes over the samples: mean 30, farthest sample 20 away.
  EXPECT_EQ(scaled(1, peak).peak, 20) << "mode 1 measures its own";
  for (const int32_t i1 : {0, 2}) {
    EXPECT_EQ(scaled(i1, peak).peak, 80) << "i1 " << i1;
    EXPECT_EQ(scaled(i1, range).peak, 50) << "i1 " << i1 << " measures its own";
  }
}

TEST(ScaleTrace, FullScalePixelFactorAndDigits) {
  struct Row {
    std::vector<double> values;
    int32_t i1;
    double scal, halfSize;
    double peak, fullScale, pixelFactor;
    int32_t labelDigits;
    const char* note;
  };
  // A negative scal fixes the full scale at its magnitude; a positive one gives peak / scal, so 20
  // / 0.5 = 40, and the factor is halfSize / full scale = 200 / 40 = 5. The digits are 3 less the
  // integer part downward of log10(peak), at least 0: peak 20 gives 3 - 1 = 2, and 0.05 gives 3 +
  // 2 = 5.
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
    // The factor is a quotient such as 100 / 3, so it may differ in the last places, while the
    // peak must match exactly.
    EXPECT_DOUBLE_EQ(s.pixelFactor, row.pixelFactor) << row.note;
    EXPECT_EQ(s.labelDigits, row.labelDigits) << row.note;
  }
}

TEST(ToPixel, MapsClipsAndRounds) {
  struct Row {
    double value, pixelFactor, halfSize, centre;
    Direction direction;
    int32_t expected;
    const char* note;
  };
  // Rows grow downward, so a vertical value is subtracted from the centre and a horizontal one
  // added.
  const auto up = Direction::vertical;
  const auto right = Direction::horizontal;
  // The value times the factor is clipped to the half size, placed around the centre and only then
  // rounded: 20 * 5 = 100 gives 344 - 100 = 244. Halves of the final position go up, so 240.5
  // becomes 241 where rounding to even would give 240. In the huge box the product overflows to
  // infinity, is clipped to 1e9 and leaves 3e9 - 1e9 = 2e9, which fits an int32.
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
