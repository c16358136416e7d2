// Drawing a trace from column extremes: a batch of the rasterizer (raster.h) for
// the polyline of an overlay trace, which has hundreds of samples in every pixel
// column.
//
// The polyline through the samples of a trace, drawn as one rasterLine per segment,
// covers in each pixel column one run of rows: the rows of the samples that fall in
// the column, which the vertical segments between them join, plus the part of the
// segments into the neighbouring columns that lies in it (a segment one column
// across covers the first half of its rows in the column it starts in and the rest in
// the next; the half is the rasterizer's rounding rule). With the square pen of width
// w every pixel of that run becomes a w x w square, so the column's share of the
// picture is one rectangle. drawSampleRun finds each column's run from the smallest
// and largest sample of the column -- a row is monotonic in the value -- and fills
// one rectangle a column; a segment that crosses more than one column is drawn by
// rasterLine. All pixels of a run take the pen's one colour, so the order in which
// they are set does not matter: the framebuffer is exactly that of rasterLine called
// for every segment in turn (tests/raster/column_batch_test.cpp proves it).
//
// Dotted pens go segment by segment through rasterLine: the dots are counted along
// each segment from its first end point, so a column's dots are no run of rows.
#pragma once

#include <cstdint>
#include <limits>

#include "base/convert.h"
#include "raster/framebuffer.h"
#include "raster/raster.h"

namespace plot {

// The smallest and largest of values[0 .. count), NaNs apart, and whether there were any.
struct ValueRange {
  double low = 0;
  double high = 0;
  bool numbers = false;  // some value that is no NaN
  bool nan = false;      // some NaN
};

// How many values a step valueRange compares: two (SSE2, every x86-64) or four
// (AVX2, where the processor has it). Both give the same range and flags; of
// equal zeros either may keep -0 or +0 as the low or high, which are one row.
enum class RangeStep { pairs, fours };

// fours where the processor has AVX2 (x86-64 builds), else pairs.
RangeStep chosenRangeStep();

// By the processor's step; with a step of its own (fours without AVX2 is taken
// as pairs), to compare the two.
ValueRange valueRange(const double* values, int64_t count);
ValueRange valueRange(const double* values, int64_t count, RangeStep step);

// The parts of drawSampleRun that do not depend on the row mapping.
namespace column_batch {

// Finished column spans of a pen of width 1 next to each other (spans[k] in column
// firstX + k), kept to be filled row after row: a column of a noisy trace spans
// the whole box, and filling sixteen of them a row at a time touches one cache
// line where one column at a time touches sixteen.
struct ColumnBlock {
  static constexpr int32_t size = 16;
  int32_t firstX = 0;
  int32_t count = 0;
  ColumnSpan spans[size] = {};
};

// Fills the columns of the block and empties it.
void fillBlock(Framebuffer& fb, ColumnBlock& block, Rgb colour);

// A finished column: into the block (filled first when the column does not extend
// it), or filled at once (fillSpan) for a wider pen.
void finishColumn(Framebuffer& fb, ColumnBlock& block, const ColumnSpan& column, const Pen& pen);

// The segment from the last point (prev, which lies in column) to next: the column
// takes what of it lies in its own column; when next lies in another one, the column
// is finished and the next one begins, holding next.
void stepTo(Framebuffer& fb, ColumnBlock& block, ColumnSpan& column, PixelPoint prev, PixelPoint next,
            const Pen& pen);

// The last sample from i on (at most last) that lies in column, i itself lying in it;
// guess is a good first probe (the end of a run as long as the one before).
int32_t lastInColumn(const SampleRun& run, int32_t column, int32_t i, int64_t guess);

}  // namespace column_batch

// Draws the segment from `from` to the point of sample first, then the segments
// from each sample to the next up to last -- the point of sample i being
// (sampleColumn(run, i), rowOf(values[i])) -- exactly as rasterLine(fb, a.x, a.y,
// b.x, b.y, pen) for each of those segments in turn draws them. Returns the point of
// sample last (from itself when there are no samples), where the next run of the
// same polyline starts.
//
// rowOf(double) gives an int32_t row; it must be monotonic (rising or falling) over
// the values that are no NaN, give -0 the row of +0, and every NaN one row. scaling.h's toPixel is, for
// every scaling. kalvane's trace comes here through Display::drawSampleRun and
// Polyline::sampleRun (polyline.h) as the run {values, 2, ntot, x0, dx} from
// {pixelOf(x0), row of sample 1}, toPixel(v, pixelFactor, halfHeight, centreY,
// Direction::vertical) its row map.
// Any run is taken (dx of any sign or NaN, points off the surface); the columns are
// gathered for dx > 0 and a solid pen, the rest goes segment by segment.
template <class RowOf>
PixelPoint drawSampleRun(Framebuffer& fb, PixelPoint from, const SampleRun& run, RowOf rowOf,
                         const Pen& pen) {
  if (run.last < run.first) return from;
  const auto pointOf = [&run, &rowOf](int32_t i) {
    return PixelPoint{sampleColumn(run, i), static_cast<int32_t>(rowOf(run.values[i]))};
  };
  // Dotted pens, and columns that do not grow with the sample: one segment at a time.
  if (pen.style == LineStyle::dotted || !(run.dx > 0)) {
    PixelPoint prev = from;
    for (int64_t i = run.first; i <= run.last; ++i) {
      const PixelPoint next = pointOf(static_cast<int32_t>(i));
      rasterLine(fb, prev.x, prev.y, next.x, next.y, pen);
      prev = next;
    }
    return prev;
  }

  ColumnSpan column = ColumnSpan::at(from.x, from.y);
  column_batch::ColumnBlock block;
  PixelPoint prev = from;
  int32_t runLength = 1;
  for (int64_t i = run.first; i <= run.last;) {
    const auto first = static_cast<int32_t>(i);
    const PixelPoint start = pointOf(first);
    column_batch::stepTo(fb, block, column, prev, start, pen);
    const int32_t end = column_batch::lastInColumn(run, start.x, first, int64_t{first} + runLength - 1);
    runLength = end - first + 1;
    prev = start;
    if (end > first) {
      // The vertical segments of the column: the rows of its smallest and largest
      // value, and of a NaN, take in all of theirs.
      const ValueRange range = valueRange(run.values + first + 1, end - first);
      if (range.numbers) {
        column.take(static_cast<int32_t>(rowOf(range.low)));
        column.take(static_cast<int32_t>(rowOf(range.high)));
      }
      if (range.nan) column.take(static_cast<int32_t>(rowOf(std::numeric_limits<double>::quiet_NaN())));
      prev = pointOf(end);
    }
    i = int64_t{end} + 1;
  }
  column_batch::finishColumn(fb, block, column, pen);
  column_batch::fillBlock(fb, block, pen.colour);
  return prev;
}

}  // namespace plot
