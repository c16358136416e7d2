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
  double offset = 0;        // taken off each sample where it becomes a pixel (toPixel below)
  double peak = 0;          // largest |value| after the mean is removed, never below 1e-30
  double fullScale = 0;     // the value that reaches the edge of the box
  double pixelFactor = 0;   // pixels per unit of value: halfSize / fullScale
  int32_t labelDigits = 0;  // decimals of the amplitude labels, at least 0
};

// Moves samples n1 .. n2 to positions 1 .. ntot in place and measures mean (i1 1:
// their sum in sample order over ntot), peak (the largest |sample - mean|; NaN
// samples never replace the running peak), full scale (peak / scal for scal > 0,
// peak for scal = 0, |scal| for scal < 0), pixel factor and label digits
// (max(0, 3 - floor(log10(peak)))). Needs 1 <= n1 < n2 <= trace.maxSamples.
// The mean is not taken off the samples: offset is the mean, and the drawing
// takes it off where a sample becomes a pixel (the same double sample - mean).
// Only a mean that is no finite number (a window with NaN or infinite samples)
// is taken off in place, with offset 0, since sample - mean then no longer keeps
// the samples' order, which the drawing of a pixel column relies on.
// Example: 10,20,...,70 with n1 3, n2 7, i1 1, scal -40, halfSize 200 gives
// ntot 5, mean 50, peak 20, fullScale 40, pixelFactor 5, labelDigits 2.
// window, where the caller has it: the measure of samples n1 .. n2 taken as
// they were read (TraceHeader::window); a measure of the kind the mode needs
// (sumAndRange in mode 1, peak else) is taken as it is, and the window is then
// not gone over at all; any other is not used.
TraceScaling scaleTrace(TraceColumn trace, int32_t n1, int32_t n2, int32_t i1, double scal, double halfSize,
                        const ValueMeasure* window = nullptr);

// The measure of a mode: sumAndRange where the mean is taken off (i1 1), else peak.
inline ValueMeasure::Kind windowMeasureOf(int32_t i1) {
  return i1 == 1 ? ValueMeasure::Kind::sumAndRange : ValueMeasure::Kind::peak;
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

// Where a sample of a scaled trace is drawn: toPixel of sample - offset, the one
// place where the drawing takes the mean off (TraceScaling::offset).
inline int32_t toPixel(double sample, const TraceScaling& scaling, double halfSize, double centre,
                       Direction direction) {
  return toPixel(sample - scaling.offset, scaling.pixelFactor, halfSize, centre, direction);
}

}  // namespace plot
