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

#include "base/convert.h"
#include "display/framebuffer.h"

namespace plot {

enum class LineStyle { solid, dotted };

// The pen of the lines: the one there is. The Display keeps it in its Polyline;
// text takes its colour.
struct Pen {
  Rgb colour = 0;
  int32_t width = 1;  // values below 1 draw as 1
  LineStyle style = LineStyle::solid;
  int32_t dotSpacing = 3;  // dotted: steps from one dot to the next; values below 1 draw as 1
};

void rasterLine(Framebuffer& fb, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const Pen& pen);

// ---- Polylines --------------------------------------------------------------
//
// A trace of 10^6 samples across 1875 pixels draws some 530 segments in every pixel
// column, nearly all of them straight up or down within the column, each starting
// where the one before ended. Drawn one by one, a column costs all of them. But the
// union of vertical segments in one column whose rows touch or overlap is one run
// of rows, and with the square pen of width w each of them covers the same w
// columns, so the union is one rectangle. A Polyline gathers such segments as a
// ColumnSpan and draws the rectangle once, when a segment arrives that does not
// join it (another column, a slanted segment, a gap), when the pen changes, or
// when flush is called. A segment of one step into a neighbouring column (an XY
// curve's usual segment) is its two end pixels: when the first lies in the span,
// the span is drawn and the second starts the next one. The picture is then
// exactly that of rasterLine called for every segment: the segments of one span
// share the pen's colour, so the order in which their pixels are set does not
// matter. Dotted segments are never gathered.

// ---- Runs of samples ---------------------------------------------------------
//
// An overlay trace is a polyline through its samples, one a column step apart:
// sample i lies in column pixelOf(x0 + i * dx) at the row its value maps to.

struct PixelPoint {
  int32_t x = 0;
  int32_t y = 0;
};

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

// Vertical segments gathered in column x: rows top .. bottom, before the pen's
// reach is added.
struct ColumnSpan {
  bool open = false;
  int32_t x = 0;
  int32_t top = 0;
  int32_t bottom = 0;
};

// The one road of a line segment onto the framebuffer: the pen, the open span and
// the last segment's end point, and segment(), the one entry. An open span always
// holds the end point of the last segment drawn (a segment that joins it ends
// inside it; any other flushes it first), so a segment that starts at that end
// point continues the open span.
class Polyline {
 public:
  const Pen& pen() const { return pen_; }
  // The pen for the following segments; a span drawn with another pen is drawn first.
  void setPen(Framebuffer& fb, const Pen& pen);

  // One segment between integer pixels, as rasterLine(fb, x1, y1, x2, y2, pen())
  // draws it once the span is flushed. Inline: the usual segment of a trace (on
  // from the last end point, down or up its column) costs a few comparisons, and
  // so does an XY curve's step into a neighbouring column.
  void segment(Framebuffer& fb, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (span_.open && x1 == lastX_ && y1 == lastY_) {
      if (x2 == x1) {
        // Without branches: whether y2 leaves the rows is a coin toss for a noisy trace.
        span_.top = y2 < span_.top ? y2 : span_.top;
        span_.bottom = y2 > span_.bottom ? y2 : span_.bottom;
        lastY_ = y2;
        return;
      }
      if (isNeighbourStep(x1, y1, x2, y2)) {
        startSpanAt(fb, x2, y2);
        return;
      }
    }
    segmentApart(fb, x1, y1, x2, y2);
  }

  // Draws the gathered span, if any, and closes it: the short column of a pen of
  // width 1 on the surface here, any other span by drawSpan.
  void flush(Framebuffer& fb) {
    if (!span_.open) return;
    if (pen_.width <= 1 && span_.x >= 0 && span_.x < fb.width() && span_.top >= 0 &&
        span_.bottom < fb.height() && span_.bottom - span_.top < 8) {
      span_.open = false;
      const std::size_t stride = static_cast<std::size_t>(fb.width());
      Rgb* p = fb.data() + static_cast<std::size_t>(span_.top) * stride + static_cast<std::size_t>(span_.x);
      for (int32_t y = span_.top; y <= span_.bottom; ++y, p += stride) *p = pen_.colour;
      return;
    }
    drawSpan(fb);
  }

  // The polyline from `from` to the point of sample run.first, then from each
  // sample to the next up to run.last, the point of sample i being
  // (sampleColumn(run, i), rowOf(values[i])): the pixels that segment() for each of
  // those segments draws, set from the column extremes (column_batch.h,
  // drawSampleRun) after the open span is drawn. Returns the point of sample
  // run.last (from when the run is empty), which is then the last end point as a
  // segment would leave it, so that the segments that follow continue from it.
  PixelPoint sampleRun(Framebuffer& fb, PixelPoint from, const SampleRun& run, const RowMap& rowOf);

  // Drops the gathered span undrawn: the picture under it was replaced or cleared.
  void forget() { span_ = {}; }

 private:
  // One step into a neighbouring column: |dx| = 1 and |dy| <= 1.
  static bool isNeighbourStep(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int64_t dx = int64_t{x2} - x1;
    const int64_t dy = int64_t{y2} - y1;
    return (dx == 1 || dx == -1) && dy >= -1 && dy <= 1;
  }
  // The open span is drawn and the pixel (x, y), the new last end point, starts the next.
  void startSpanAt(Framebuffer& fb, int32_t x, int32_t y) {
    flush(fb);
    span_ = {true, x, y, y};
    lastX_ = x;
    lastY_ = y;
  }
  // Every segment that does not continue the last one as segment() takes it: it
  // joins the open span when it lies in the span's column with rows that touch or
  // overlap the span's; else the span is drawn and the segment starts a new span
  // (solid and vertical) or is drawn by rasterLine, after which a solid segment's
  // second end pixel is the open span.
  void segmentApart(Framebuffer& fb, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void drawSpan(Framebuffer& fb);

  Pen pen_;
  ColumnSpan span_;    // drawn with pen_ when flushed
  int32_t lastX_ = 0;  // the second end point of the last segment; meaningful while span_ is open
  int32_t lastY_ = 0;
};

}  // namespace plot
