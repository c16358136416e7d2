// The trace window and its amplitude scaling.
#include "core/scaling.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "base/convert.h"

namespace plot {

namespace {

constexpr double smallestPeak = 1e-30;  // keeps log10 defined and the full scale above 0

}  // namespace

TraceScaling scaleTrace(TraceColumn trace, int32_t n1, int32_t n2, int32_t i1, double scal, double halfSize,
                        const ValueMeasure* window) {
  assert(n1 >= 1 && n1 < n2 && n2 <= trace.maxSamples);
  // Guards: the window is kept inside the column whatever the caller passes.
  const int64_t first = std::max<int64_t>(n1, 1);
  const int64_t last = std::min<int64_t>(n2, trace.maxSamples);
  const int64_t count = std::max<int64_t>(last - first + 1, 0);

  TraceScaling s;
  s.ntot = saturateToInt(count);
  double* const v = trace.samples;

  // Move the window to positions 1 .. ntot (the source never lies before the
  // target, so the move needs no second buffer). Then its measure, unless the
  // caller brings it: in mode 1 the sum in sample order (the rounding of the sum
  // is part of the result) and the range, else the peak.
  if (first != 1) std::copy(v + first, v + first + count, v + 1);
  const ValueMeasure::Kind kind = windowMeasureOf(i1);
  ValueMeasure measure = ValueMeasure::of(kind);
  if (window != nullptr && window->kind == kind) {
    measure = *window;
  } else {
    measureValues(measure, v + 1, static_cast<std::size_t>(count));
  }
  double peak = measure.peak;
  if (kind == ValueMeasure::Kind::sumAndRange && count > 0) {
    s.mean = measure.sum / static_cast<double>(count);
    if (std::isfinite(s.mean)) {
      // sample - mean rises with the sample, so its largest magnitude is that of
      // the window's smallest or largest sample (NaN stays out: it makes the sum NaN).
      s.offset = s.mean;
      peak = largerMagnitude(largerMagnitude(0, measure.high - s.mean), measure.low - s.mean);
    } else {
      ValueMeasure left = ValueMeasure::of(ValueMeasure::Kind::peak);
      for (int64_t i = 1; i <= count; ++i) v[i] -= s.mean;
      measureValues(left, v + 1, static_cast<std::size_t>(count));
      peak = left.peak;
    }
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
