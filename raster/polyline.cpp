// The one road of a line segment onto the framebuffer (polyline.h).
#include "raster/polyline.h"

#include <algorithm>

#include "raster/column_batch.h"

namespace plot {

void Polyline::segmentApart(Framebuffer& fb, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  lastX_ = x2;
  lastY_ = y2;
  const int32_t top = std::min(y1, y2);
  const int32_t bottom = std::max(y1, y2);
  // From a pixel of the open span (not its last end point): down or up the
  // column, or one step into a neighbouring one.
  const bool fromSpan = open_ && span_.holds(x1, y1);
  if (fromSpan && x2 == x1) {
    span_.take(top, bottom);
    return;
  }
  if (fromSpan && isNeighbourStep(x1, y1, x2, y2)) {
    startSpanAt(fb, x2, y2);
    return;
  }
  if (x1 == x2) {
    if (open_ && span_.joins(x1, top, bottom)) {
      span_.take(top, bottom);
      return;
    }
    if (pen_.style == LineStyle::solid) {
      flush(fb);
      open({x1, top, bottom});
      return;
    }
  }
  flush(fb);
  rasterLine(fb, x1, y1, x2, y2, pen_);
  // A solid line ends on its second end pixel, so that pixel alone is a span the
  // next segment can join (a one-step segment of an XY curve, mostly); filling it
  // again changes nothing.
  if (pen_.style == LineStyle::solid) open(ColumnSpan::at(x2, y2));
}

PixelPoint Polyline::sampleRun(Framebuffer& fb, PixelPoint from, const SampleRun& run, const RowMap& rowOf) {
  if (run.last < run.first) return from;
  flush(fb);
  const PixelPoint end = drawSampleRun(fb, from, run, rowOf, pen_);
  // As segmentApart leaves a segment drawn by rasterLine.
  lastX_ = end.x;
  lastY_ = end.y;
  if (pen_.style == LineStyle::solid) open(ColumnSpan::at(end.x, end.y));
  return end;
}

PixelPoint Polyline::pointRun(Framebuffer& fb, PixelPoint from, std::span<const PixelPoint> points) {
  if (points.empty()) return from;
  if (pen_.style != LineStyle::solid || pen_.width > 1) {
    PixelPoint prev = from;
    for (const PixelPoint next : points) {
      segment(fb, prev.x, prev.y, next.x, next.y);
      prev = next;
    }
    return prev;
  }
  flush(fb);
  thinPointRun(fb, from, points, pen_.colour);
  // As sampleRun leaves its last point.
  const PixelPoint end = points.back();
  lastX_ = end.x;
  lastY_ = end.y;
  open(ColumnSpan::at(end.x, end.y));
  return end;
}

void Polyline::setPen(Framebuffer& fb, const Pen& pen) {
  if (pen.colour != pen_.colour || pen.width != pen_.width || pen.style != pen_.style ||
      pen.dotSpacing != pen_.dotSpacing) {
    flush(fb);
  }
  pen_ = pen;
}

}  // namespace plot
