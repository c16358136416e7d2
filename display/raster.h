// Our own line rasterizer over a Framebuffer.
//
// Rules: end points are integer pixels (the caller rounds reals as floor(v + 0.5));
// both end pixels are drawn; the line steps one pixel at a time along its major
// axis; a pen of width w > 1 is a square of w x w pixels covering
// x - (w - 1) / 2 .. x + w / 2 (likewise in y); dotted lines draw one pixel, skip
// two, counted along the major axis from the first end point (one step in every
// dotSpacing: a picture drawn k times larger spaces its dots 3k apart). Everything is
// clipped to the framebuffer before it is rasterized, so a line costs what its
// visible part costs, whatever its end points.
//
// The major axis is the one of the larger extent (x when both are equal). Of n
// steps along it, step i (0 .. n) lies at the minor offset floor(i * d / n + 1/2)
// from the first end point, d being the signed minor extent: the exact position
// rounded to the nearest pixel, halves to the larger coordinate. The rule gives the
// same pixels from either end; only the dotted phase depends on the direction.
// (0, 1) to (4, 2) draws (0,1) (1,1) (2,2) (3,2) (4,2).
#pragma once

#include <cstdint>

#include "framebuffer.h"

namespace plot {

enum class LineStyle { solid, dotted };

struct LinePen {
  Rgb colour = 0;
  int32_t width = 1;  // values below 1 draw as 1
  LineStyle style = LineStyle::solid;
  int32_t dotSpacing = 3;  // dotted: steps from one dot to the next; values below 1 draw as 1
};

void rasterLine(Framebuffer& fb, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const LinePen& pen);

// ---- Polylines --------------------------------------------------------------
//
// A trace of 10^6 samples across 1875 pixels draws some 530 segments in every pixel
// column, nearly all of them straight up or down within the column, each starting
// where the one before ended. Drawn one by one, a column costs all of them. But the
// union of vertical segments in one column whose rows touch or overlap is one run
// of rows, and with the square pen of width w each of them covers the same w
// columns, so the union is one rectangle. A PolylinePen gathers such segments as a
// ColumnSpan and draws the rectangle once, when a segment arrives that does not
// join it (another column, a slanted segment, a gap), when the pen changes, or
// when flushPolyline is called. A segment of one step into a neighbouring column
// (an XY curve's usual segment) is its two end pixels: when the first lies in the
// span, the second starts the next span. The picture is then exactly that of
// rasterLine called for every segment: the segments of one span share the pen's
// colour, so the order in which their pixels are set does not matter. Dotted
// segments are never gathered.

// Vertical segments gathered in column x: rows top .. bottom, before the pen's
// reach is added.
struct ColumnSpan {
  bool open = false;
  int32_t x = 0;
  int32_t top = 0;
  int32_t bottom = 0;
};

struct PolylinePen {
  LinePen pen;
  ColumnSpan span;  // drawn with pen when flushed
};

// Draws the gathered span, if any, and closes it: the short column of a pen of
// width 1 on the surface here, any other span by drawSpan.
void drawSpan(Framebuffer& fb, PolylinePen& polyline);
inline void flushPolyline(Framebuffer& fb, PolylinePen& polyline) {
  ColumnSpan& span = polyline.span;
  if (!span.open) return;
  if (polyline.pen.width <= 1 && span.x >= 0 && span.x < fb.width && span.top >= 0 &&
      span.bottom < fb.height && span.bottom - span.top < 8 &&
      fb.pixels.size() == static_cast<std::size_t>(fb.width) * static_cast<std::size_t>(fb.height)) {
    span.open = false;
    Rgb* p = fb.pixels.data() + static_cast<std::size_t>(span.top) * static_cast<std::size_t>(fb.width) +
             static_cast<std::size_t>(span.x);
    for (int32_t y = span.top; y <= span.bottom; ++y, p += fb.width) *p = polyline.pen.colour;
    return;
  }
  drawSpan(fb, polyline);
}

// The next segment, in full: it joins the open span when it lies in the span's
// column with rows that touch or overlap the span's; else the span is flushed and
// the segment starts a new span (solid and vertical) or is drawn by rasterLine,
// after which a solid segment's second end pixel is the open span.
void drawSegmentApart(Framebuffer& fb, PolylinePen& polyline, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The pen for the following segments; a span drawn with another pen is flushed first.
void setPolylinePen(Framebuffer& fb, PolylinePen& polyline, const LinePen& pen);

// An open span always holds the end point of the last segment drawn: a segment
// that joins it ends inside it, and any other segment flushes it first. So a
// segment that starts at that end point and stays in its column (x2 == x1) joins
// the open span, whose rows only have to take in y2; false, with nothing done,
// when no span is open.
inline bool continueColumn(PolylinePen& polyline, int32_t y2) {
  ColumnSpan& span = polyline.span;
  if (!span.open) return false;
  span.top = y2 < span.top ? y2 : span.top;
  span.bottom = y2 > span.bottom ? y2 : span.bottom;
  return true;
}

// A segment from the end point of the last one, (x1, y1), one step into a
// neighbouring column: its two end pixels (with their pen squares). The first lies
// in the open span already, so the span is drawn and the second starts the next
// one. False, with nothing done, when no span is open or the step is longer.
inline bool stepToNeighbour(Framebuffer& fb, PolylinePen& polyline, int32_t x1, int32_t y1, int32_t x2,
                            int32_t y2) {
  ColumnSpan& span = polyline.span;
  const int64_t dx = int64_t{x2} - x1;
  const int64_t dy = int64_t{y2} - y1;
  if (!span.open || (dx != 1 && dx != -1) || dy < -1 || dy > 1) return false;
  flushPolyline(fb, polyline);
  span = {true, x2, y2, y2};
  return true;
}

// One segment of a polyline, as rasterLine(fb, x1, y1, x2, y2, polyline.pen) draws
// it once the span is flushed. The common case costs a few comparisons: a segment
// that starts inside the open span and stays in its column only stretches it.
inline void drawSegment(Framebuffer& fb, PolylinePen& polyline, int32_t x1, int32_t y1, int32_t x2,
                        int32_t y2) {
  ColumnSpan& span = polyline.span;
  if (span.open && x1 == span.x && x2 == span.x && y1 >= span.top && y1 <= span.bottom) {
    // Without branches: whether y2 leaves the rows is a coin toss for a noisy trace.
    span.top = y2 < span.top ? y2 : span.top;
    span.bottom = y2 > span.bottom ? y2 : span.bottom;
    return;
  }
  drawSegmentApart(fb, polyline, x1, y1, x2, y2);
}

}  // namespace plot
