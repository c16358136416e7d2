// The one road of a line segment onto the framebuffer: the pen, the open column
// span and the last segment's end point.
//
// A trace of 10^6 samples across 1875 pixels draws some 530 segments in every pixel
// column, nearly all of them straight up or down within the column, each starting
// where the one before ended. Drawn one by one, a column costs all of them. A
// Polyline gathers such segments as a ColumnSpan (raster.h) and fills it once, when
// a segment arrives that does not join it (another column, a slanted segment, a
// gap), when the pen changes, or when flush is called. A segment of one step into a
// neighbouring column (an XY curve's usual segment) is its two end pixels: when the
// first lies in the span, the span is filled and the second starts the next one.
// The picture is then exactly that of rasterLine called for every segment: the
// segments of one span share the pen's colour, so the order in which their pixels
// are set does not matter. Dotted segments are never gathered.
//
// Three entries: segment, one segment at a time; sampleRun, a run of samples
// drawn from their column extremes (column_batch.h); pointRun, a run of points
// whose short segments with a thin pen are set pixel by pixel (raster.h,
// thinPointRun). An open span always holds the
// end point of the last segment drawn (a segment that joins it ends inside it; any
// other flushes it first), so a segment that starts at that end point continues the
// open span, whichever entry drew the one before.
#pragma once

#include <cstdint>
#include <span>

#include "raster/framebuffer.h"
#include "raster/raster.h"

namespace plot {

class Polyline {
 public:
  const Pen& pen() const { return pen_; }
  // The pen for the following segments; a span gathered with another pen is filled first.
  void setPen(Framebuffer& fb, const Pen& pen);

  // One segment between integer pixels, as rasterLine(fb, x1, y1, x2, y2, pen())
  // draws it once the span is flushed. Inline: the usual segment of a trace (on
  // from the last end point, down or up its column) costs a few comparisons, and
  // so does an XY curve's step into a neighbouring column.
  void segment(Framebuffer& fb, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (open_ && x1 == lastX_ && y1 == lastY_) {
      if (x2 == x1) {
        span_.take(y2);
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

  // Fills the gathered span, if any, and closes it.
  void flush(Framebuffer& fb) {
    if (!open_) return;
    open_ = false;
    fillSpan(fb, span_, pen_.width, pen_.colour);
  }

  // The polyline from `from` to the point of sample run.first, then from each
  // sample to the next up to run.last, the point of sample i being
  // (sampleColumn(run, i), rowOf(values[i])): the pixels that segment() for each of
  // those segments draws, set from the column extremes (column_batch.h,
  // drawSampleRun) after the open span is filled. Returns the point of sample
  // run.last (from when the run is empty), which is then the last end point as a
  // segment would leave it, so that the segments that follow continue from it.
  PixelPoint sampleRun(Framebuffer& fb, PixelPoint from, const SampleRun& run, const RowMap& rowOf);

  // The polyline from `from` to points[0], then from each point to the next: the
  // pixels that segment() for each of those segments draws. With a solid pen of
  // width 1 (an XY curve's) they are set at once by thinPointRun (raster.h) after
  // the open span is filled, and the last point is left as sampleRun leaves it;
  // any other pen takes segment() for each. Returns the last point (from when
  // there are none).
  PixelPoint pointRun(Framebuffer& fb, PixelPoint from, std::span<const PixelPoint> points);

  // Drops the gathered span unfilled: the picture under it was replaced or cleared.
  void forget() { open_ = false; }

 private:
  // One step into a neighbouring column: |dx| = 1 and |dy| <= 1.
  static bool isNeighbourStep(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int64_t dx = int64_t{x2} - x1;
    const int64_t dy = int64_t{y2} - y1;
    return (dx == 1 || dx == -1) && dy >= -1 && dy <= 1;
  }
  // The open span is filled and the pixel (x, y), the new last end point, starts the next.
  void startSpanAt(Framebuffer& fb, int32_t x, int32_t y) {
    flush(fb);
    open(ColumnSpan::at(x, y));
    lastX_ = x;
    lastY_ = y;
  }
  void open(const ColumnSpan& span) {
    span_ = span;
    open_ = true;
  }
  // Every segment that does not continue the last one as segment() takes it: it
  // joins the open span when it lies in the span's column with rows that touch or
  // overlap the span's; else the span is filled and the segment starts a new span
  // (solid and vertical) or is drawn by rasterLine, after which a solid segment's
  // second end pixel is the open span.
  void segmentApart(Framebuffer& fb, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

  Pen pen_;
  bool open_ = false;  // span_ is gathered, to be filled with pen_
  ColumnSpan span_;
  int32_t lastX_ = 0;  // the second end point of the last segment; meaningful while the span is open
  int32_t lastY_ = 0;
};

}  // namespace plot
