// The points of an XY curve (duvesk): each pair of samples mapped to its pixel by
// toPixel (core/scaling.h), many at a time. The batch form of the one place where
// values become pixels, on the road of a sample between scaleTrace and the
// drawing (base/conventions.h).
#pragma once

#include <cstdint>

#include "core/scaling.h"
#include "raster/raster.h"

namespace plot {

// How one axis of the curve maps a sample: the trace's scaling and the box's half
// size and centre along that axis, in pixels.
struct AxisMapping {
  TraceScaling scaling;
  double halfSize = 0;
  double centre = 0;
  Direction direction = Direction::horizontal;
};

// points[k] = (toPixel(xs[k], x.scaling, x.halfSize, x.centre, x.direction),
// toPixel(ys[k], y.scaling, ...)) for k = 0 .. count - 1 (none when count < 1):
// every pixel exactly as toPixel gives it, NaN, infinite and huge samples
// included. Two points a step on SSE2, with no branch on the values.
// Example: x with offset 0, pixel factor 2, half size 10, centre 100, horizontal,
// takes 3 to column 106, 7 and infinity to 110, NaN to 100.
void toPixelPoints(const double* xs, const double* ys, int32_t count, const AxisMapping& x,
                   const AxisMapping& y, PixelPoint* points);

}  // namespace plot
