// The trace window and its amplitude scaling.
#include "scaling.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "convert.h"

namespace plot {

namespace {

constexpr double smallestPeak = 1e-30;  // keeps log10 defined and the full scale above 0

}  // namespace

TraceScaling scaleTrace(TraceColumn trace, int32_t n1, int32_t n2, int32_t i1, double scal,
                        double halfSize) {
  assert(n1 >= 1 && n1 < n2 && n2 <= trace.maxSamples);
  // Guards: the window is kept inside the column whatever the caller passes.
  const int64_t first = std::max<int64_t>(n1, 1);
  const int64_t last = std::min<int64_t>(n2, trace.maxSamples);
  const int64_t count = std::max<int64_t>(last - first + 1, 0);

  TraceScaling s;
  s.ntot = saturateToInt(count);
  double* const v = trace.samples;
  const bool removeMean = i1 == 1;

  // Move the window to positions 1 .. ntot and add it up. The source never lies
  // before the target, so the move needs no second buffer. Outside mode 1 the
  // peak is measured in the same pass.
  double sum = 0;
  double peak = 0;
  for (int64_t i = 1; i <= count; ++i) {
    const double value = v[i + first - 1];
    v[i] = value;
    sum += value;
    if (!removeMean && std::fabs(value) > peak) peak = std::fabs(value);  // NaN never wins
  }
  if (removeMean && count > 0) {
    s.mean = sum / static_cast<double>(count);
    for (int64_t i = 1; i <= count; ++i) {
      v[i] -= s.mean;
      if (std::fabs(v[i]) > peak) peak = std::fabs(v[i]);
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

int32_t toPixel(double value, double pixelFactor, double halfSize, double centre, Direction direction) {
  double v = value * pixelFactor;
  if (std::isnan(v)) v = 0;  // a NaN sample (or 0 * inf) sits on the centre line
  const double edge = std::fabs(halfSize);
  if (v > edge) v = edge;
  if (v < -edge) v = -edge;
  const double position = direction == Direction::vertical ? centre - v : centre + v;
  return pixelOf(position);
}

}  // namespace plot
