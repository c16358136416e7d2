// The trace window and its amplitude scaling. Third stop on the road of a trace
// (conventions.h): TraceBuffer -> scaleTrace -> toPixel for each sample.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

#include "base/convert.h"
#include "core/trace_file.h"

namespace plot {

// The scaling of one trace.
struct TraceScaling {
  int32_t ntot = 0;         // samples in the window, n2 - n1 + 1
  double mean = 0;          // mean of the window in mode 1, else 0
  double peak = 0;          // largest |value| after the mean is removed, never below 1e-30
  double fullScale = 0;     // the value that reaches the edge of the box
  double pixelFactor = 0;   // pixels per unit of value: halfSize / fullScale
  int32_t labelDigits = 0;  // decimals of the amplitude labels, at least 0
};

// Moves samples n1 .. n2 to positions 1 .. ntot in place, removes their mean when
// i1 is 1, and measures peak, full scale (peak / scal for scal > 0, peak for
// scal = 0, |scal| for scal < 0), pixel factor and label digits
// (max(0, 3 - floor(log10(peak)))). NaN samples never replace the running peak.
// Needs 1 <= n1 < n2 <= trace.maxSamples.
// Example: 10,20,...,70 with n1 3, n2 7, i1 1, scal -40, halfSize 200 gives
// ntot 5, mean 50, peak 20, fullScale 40, pixelFactor 5, labelDigits 2.
// windowSum, where the caller has it: samples n1 .. n2 added up in sample order
// from 0 (as readTraceFile leaves it in TraceHeader::windowSum); they are then
// not added up again. windowPeak, likewise: the largest |sample| of n1 .. n2, NaN
// skipped, 0 for none (TraceHeader::windowPeak); outside mode 1 it is the peak,
// and the window is then not measured again (in mode 1 the peak is taken after
// the mean is removed, so it is measured there whatever is given).
TraceScaling scaleTrace(TraceColumn trace, int32_t n1, int32_t n2, int32_t i1, double scal, double halfSize,
                        std::optional<double> windowSum = std::nullopt,
                        std::optional<double> windowPeak = std::nullopt);

// The window sum: sum plus samples[first] .. samples[last], added one at a time
// in sample order (the rounding of the sum is part of the mean). scaleTrace adds
// the window so when it is not given the sum; readTraceFile adds each data line's
// part of the window in the same order as it reads it, in the loop that also
// takes the line's peak (core/trace_file.cpp measureWindowPart).
inline double addToWindowSum(double sum, const double* samples, int64_t first, int64_t last) {
  for (int64_t i = first; i <= last; ++i) sum += samples[i];
  return sum;
}

// The running peak, kept in one place: the larger of peak and |value|, peak itself
// when value is NaN (so a peak that starts at 0 is never NaN, and -0 counts as
// +0). The largest of a set does not depend on the order in which it is taken:
// readTraceFile takes each data line's part of the window with it, scaleTrace its
// peak passes.
inline double largerMagnitude(double peak, double value) {
  const double magnitude = std::fabs(value);
  return magnitude > peak ? magnitude : peak;
}

enum class Direction { vertical, horizontal };

// The pixel row (vertical: centre - v) or column (horizontal: centre + v) of a
// value, with v = value * pixelFactor clipped to +-halfSize, as floor(pos + 0.5).
// A NaN value maps to the centre. Centre 240, v 0.5, vertical gives 240.
// Inline: it runs for every sample of a plot.
inline int32_t toPixel(double value, double pixelFactor, double halfSize, double centre,
                       Direction direction) {
  double v = value * pixelFactor;
  if (std::isnan(v)) v = 0;  // a NaN sample (or 0 * inf) sits on the centre line
  const double edge = std::fabs(halfSize);
  if (v > edge) v = edge;
  if (v < -edge) v = -edge;
  const double position = direction == Direction::vertical ? centre - v : centre + v;
  return pixelOf(position);
}

}  // namespace plot
