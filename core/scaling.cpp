// The trace window and its amplitude scaling.
#include "scaling.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "convert.h"

namespace plot {

namespace {

constexpr double smallestPeak = 1e-30;  // keeps log10 defined and the full scale above 0

// Takes mean off count values and returns the largest |value| left, 0 for none; a
// NaN never replaces the running peak. The largest of a set does not depend on the
// order in which it is taken, so four running peaks side by side give the same
// result as one.
double removeMeanAndMeasure(double* values, int64_t count, double mean) {
  double peaks[4] = {0, 0, 0, 0};
  const auto measure = [&peaks](int k, double value) {
    const double magnitude = std::fabs(value);
    peaks[k] = magnitude > peaks[k] ? magnitude : peaks[k];
  };
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    for (int k = 0; k < 4; ++k) measure(k, values[i + k] -= mean);
  }
  for (; i < count; ++i) measure(0, values[i] -= mean);
  double peak = 0;
  for (const double p : peaks) peak = p > peak ? p : peak;
  return peak;
}

}  // namespace

TraceScaling scaleTrace(TraceColumn trace, int32_t n1, int32_t n2, int32_t i1, double scal, double halfSize,
                        std::optional<double> windowSum) {
  assert(n1 >= 1 && n1 < n2 && n2 <= trace.maxSamples);
  // Guards: the window is kept inside the column whatever the caller passes.
  const int64_t first = std::max<int64_t>(n1, 1);
  const int64_t last = std::min<int64_t>(n2, trace.maxSamples);
  const int64_t count = std::max<int64_t>(last - first + 1, 0);

  TraceScaling s;
  s.ntot = saturateToInt(count);
  double* const v = trace.samples;
  const bool removeMean = i1 == 1;

  // Pass 1: move the window to positions 1 .. ntot and add it up, in sample order
  // (the rounding of the sum is part of the result), unless the caller brings the
  // sum. The source never lies before
  // the target, so the move needs no second buffer; a window that starts at sample
  // 1 is in place already. Outside mode 1 the peak is measured in the same pass; in
  // mode 1 pass 2 removes the mean and measures it.
  double sum = 0;
  double peak = 0;
  const auto measure = [&peak](double value) {
    const double magnitude = std::fabs(value);
    if (magnitude > peak) peak = magnitude;  // NaN never wins
  };
  if (windowSum) {
    // Added up already: what is left of this pass is the move and, outside mode 1,
    // the peak (nothing at all for a window from sample 1 in mode 1).
    sum = *windowSum;
    for (int64_t i = 1; i <= count && (first != 1 || !removeMean); ++i) {
      const double value = v[i + first - 1];
      v[i] = value;
      if (!removeMean) measure(value);
    }
  } else if (first == 1 && removeMean) {
    for (int64_t i = 1; i <= count; ++i) sum += v[i];
  } else if (first == 1) {
    for (int64_t i = 1; i <= count; ++i) {
      sum += v[i];
      measure(v[i]);
    }
  } else {
    for (int64_t i = 1; i <= count; ++i) {
      const double value = v[i + first - 1];
      v[i] = value;
      sum += value;
      if (!removeMean) measure(value);
    }
  }
  if (removeMean && count > 0) {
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
