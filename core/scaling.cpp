// The trace window and its amplitude scaling.
#include "core/scaling.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "base/convert.h"

namespace plot {

namespace {

constexpr double smallestPeak = 1e-30;  // keeps log10 defined and the full scale above 0

// The largest |valueAt(i)| for i = 0 .. count - 1, 0 for none, each valueAt called
// once, in order; a NaN never replaces the running peak. The largest of a set does
// not depend on the order in which it is taken, so four running peaks side by
// side give the same result as one.
template <class ValueAt>
double largestMagnitude(int64_t count, ValueAt valueAt) {
  double peaks[4] = {0, 0, 0, 0};
  const auto measure = [&peaks](int k, double value) { peaks[k] = largerMagnitude(peaks[k], value); };
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    for (int k = 0; k < 4; ++k) measure(k, valueAt(i + k));
  }
  for (; i < count; ++i) measure(0, valueAt(i));
  double peak = 0;
  for (const double p : peaks) peak = largerMagnitude(peak, p);
  return peak;
}

// Takes mean off count values and returns the largest |value| left.
double removeMeanAndMeasure(double* values, int64_t count, double mean) {
  return largestMagnitude(count, [values, mean](int64_t i) { return values[i] -= mean; });
}

}  // namespace

TraceScaling scaleTrace(TraceColumn trace, int32_t n1, int32_t n2, int32_t i1, double scal, double halfSize,
                        std::optional<double> windowSum, std::optional<double> windowPeak) {
  assert(n1 >= 1 && n1 < n2 && n2 <= trace.maxSamples);
  // Guards: the window is kept inside the column whatever the caller passes.
  const int64_t first = std::max<int64_t>(n1, 1);
  const int64_t last = std::min<int64_t>(n2, trace.maxSamples);
  const int64_t count = std::max<int64_t>(last - first + 1, 0);

  TraceScaling s;
  s.ntot = saturateToInt(count);
  double* const v = trace.samples;
  const bool removeMean = i1 == 1;

  // Move the window to positions 1 .. ntot (the source never lies before the
  // target, so the move needs no second buffer). Then the peak, unless the caller
  // brings it; in mode 1 the window's sum in sample order (the rounding of the sum
  // is part of the result), unless the caller brings it, and the peak in the pass
  // that removes the mean.
  if (first != 1) std::copy(v + first, v + first + count, v + 1);
  double peak = 0;
  if (!removeMean) {
    peak = windowPeak ? *windowPeak : largestMagnitude(count, [v](int64_t i) { return v[i + 1]; });
  } else if (count > 0) {
    const double sum = windowSum ? *windowSum : addToWindowSum(0, v, 1, count);
    s.mean = sum / static_cast<double>(count);
    peak = removeMeanAndMeasure(v + 1, count, s.mean);
  }
  s.peak = std::max(peak, smallestPeak);

  if (scal > 0) {
    s.fullScale = s.peak / scal;
  } else if (scal == 0) {
    s.fullScale = s.peak;  // as scal = 1: no division by zero
  } else {
    s.fullScale = -scal;
  }
  s.pixelFactor = halfSize / s.fullScale;  // 0 for an infinite full scale
  const int64_t digits = int64_t{3} - floorToInt(std::log10(s.peak));
  s.labelDigits = saturateToInt(std::max<int64_t>(digits, 0));
  return s;
}

}  // namespace plot
