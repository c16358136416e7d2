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

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/convert.h"
#include "raster/framebuffer.h"

namespace plot {

enum class LineStyle { solid, dotted };

// The pen of the lines: the one there is. The Display keeps it in its Polyline
// (polyline.h);
// text takes its colour.
struct Pen {
  Rgb colour = 0;
  int32_t width = 1;  // values below 1 draw as 1
  LineStyle style = LineStyle::solid;
  int32_t dotSpacing = 3;  // dotted: steps from one dot to the next; values below 1 draw as 1
};

void rasterLine(Framebuffer& fb, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const Pen& pen);

// ---------------------------------------------------------------------------
// Runs of points and of samples
// ---------------------------------------------------------------------------
//
// An XY curve is a polyline through its points, each a pixel or two from the one
// before. An overlay trace is a polyline through its samples, one a column step
// apart: sample i lies in column pixelOf(x0 + i * dx) at the row its value maps to.

struct PixelPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// The polyline from `from` to points[0], then from each point to the next, with a
// solid pen of width 1 in colour: the pixels of rasterLine for each of those
// segments. An XY curve's segments are nearly all of at most two steps (a pixel or
// two long); where both end points of one lie on the surface, its pixels are set
// here from the end points alone, the step between them taken as rasterLine's rule
// gives it (the middle of a two-step segment at floor(offset / 2 + 1/2) along each
// axis), and the first end point, which the segment before set, is not set again.
// Every other segment is rasterLine's.
void thinPointRun(Framebuffer& fb, PixelPoint from, std::span<const PixelPoint> points, Rgb colour);

// The samples of a trace and their columns: sample i, first <= i <= last, lies in
// column pixelOf(x0 + i * dx) (convert.h); values[first .. last] are read.
struct SampleRun {
  const double* values = nullptr;
  int32_t first = 1;
  int32_t last = 0;  // last < first: no samples
  double x0 = 0;
  double dx = 0;
};

// The column of sample i of the run.
inline int32_t sampleColumn(const SampleRun& run, int32_t i) { return pixelOf(run.x0 + i * run.dx); }

// The row of a sample's value: monotonic (rising or falling) over the values that
// are no NaN, the same row for -0 and +0, one row for every NaN. It refers to the
// function it is made from (a lambda of the caller), which must outlive it; made
// for one call. The batch drawing asks it a few times a pixel column, so the call
// through a pointer costs nothing that shows.
class RowMap {
 public:
  template <class F>
  explicit RowMap(const F& f)
      : function_(&f), call_([](const void* function, double value) -> int32_t {
          return (*static_cast<const F*>(function))(value);
        }) {}
  int32_t operator()(double value) const { return call_(function_, value); }

 private:
  const void* function_;
  int32_t (*call_)(const void*, double);
};

// ---------------------------------------------------------------------------
// Column spans
// ---------------------------------------------------------------------------
//
// The union of vertical segments in one pixel column whose rows touch or overlap
// is one run of rows, and with the square pen of width w every pixel of it becomes
// a w x w square, so the union is one rectangle. The Polyline (polyline.h), the
// column batch (column_batch.h) and the vector picture gather their segments in
// ColumnSpans; fillSpan is the one fill of a span on the framebuffer.

// Rows top .. bottom (top <= bottom) of pixel column x, before the pen's reach is
// added.
struct ColumnSpan {
  int32_t x = 0;
  int32_t top = 0;
  int32_t bottom = 0;

  // The span of the one pixel (x, y).
  static constexpr ColumnSpan at(int32_t x, int32_t y) { return {x, y, y}; }
  // Pixel (px, y) lies in the span.
  bool holds(int32_t px, int32_t y) const { return px == x && y >= top && y <= bottom; }
  // Rows from .. to (from <= to) of column px touch or overlap the span's, so the
  // span can take them in; in 64 bits, since rows may be any int32. The span of
  // rows 3 .. 5 joins 6 .. 9 and 0 .. 2, not 7 .. 9.
  bool joins(int32_t px, int32_t from, int32_t to) const {
    return px == x && int64_t{from} <= int64_t{bottom} + 1 && int64_t{to} + 1 >= int64_t{top};
  }
  // Widens the span to row y, without branches: whether the next row of a noisy
  // trace leaves the span is a coin toss.
  void take(int32_t y) { take(y, y); }
  // Widens the span to rows from .. to (from <= to).
  void take(int32_t from, int32_t to) {
    top = from < top ? from : top;
    bottom = to > bottom ? to : bottom;
  }
};

// The pen's square at every row of the span, cut to the surface: columns
// x - (w - 1) / 2 .. x + w / 2 and rows top - (w - 1) / 2 .. bottom + w / 2 for a pen
// of width w (below 1 taken as 1), all in colour: the pixels of rasterLine from
// (x, top) to (x, bottom) with a solid pen of that width.
inline void fillSpan(Framebuffer& fb, const ColumnSpan& span, int32_t penWidth, Rgb colour) {
  // A short span of a thin pen on the surface, an XY curve's usual one: set here.
  if (penWidth <= 1 && fb.contains(span.x, span.top) && span.bottom < fb.height() &&
      span.bottom - span.top < 8) {
    PixelCursor p = fb.cursorAt(span.x, span.top);
    p.put(colour);
    for (int32_t y = span.top; y < span.bottom; ++y) {
      p.step(fb.width());
      p.put(colour);
    }
    return;
  }
  const int64_t width = penWidth < 1 ? 1 : penWidth;
  const int64_t lo = (width - 1) / 2;
  const int64_t hi = width / 2;
  fb.fillRect(int64_t{span.x} - lo, int64_t{span.top} - lo, int64_t{span.x} + hi, int64_t{span.bottom} + hi,
              colour);
}

}  // namespace plot
