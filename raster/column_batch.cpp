// Drawing a trace from column extremes (column_batch.h).
//
// Sections:
//   1. the value range of a column's samples
//   2. finished columns, and the step from one column to the next
//   3. the end of a column's samples
#include "raster/column_batch.h"

#include <algorithm>
#include <cmath>

#include "base/convert.h"
#include "base/cpu_features.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace plot {

// ---------------------------------------------------------------------------
// 1. The value range
// ---------------------------------------------------------------------------
//
// The one loop over every sample of a column: a minimum and a maximum that pass
// over NaNs (x < low ? x : low keeps low for a NaN x; so does MINPD with x first),
// and a flag for the NaNs, four pairs at a time on SSE2, or two fours at a time
// on AVX2; the values a step leaves over go one at a time.

namespace {

ValueRange rangeOfRest(const double* values, int64_t k, int64_t count, double low, double high, bool nan) {
  for (; k < count; ++k) {
    const double x = values[k];
    low = x < low ? x : low;
    high = x > high ? x : high;
    nan = nan || std::isnan(x);
  }
  return {low, high, low <= high, nan};
}

constexpr double inf = std::numeric_limits<double>::infinity();

ValueRange valueRangeByPairs(const double* values, int64_t count) {
  double low = inf;
  double high = -inf;
  bool nan = false;
  int64_t k = 0;
#if defined(__SSE2__)
  __m128d lows[2] = {_mm_set1_pd(inf), _mm_set1_pd(inf)};
  __m128d highs[2] = {_mm_set1_pd(-inf), _mm_set1_pd(-inf)};
  __m128d nans = _mm_setzero_pd();
  for (; k + 4 <= count; k += 4) {
    for (int h = 0; h < 2; ++h) {
      const __m128d x = _mm_loadu_pd(values + k + 2 * h);
      lows[h] = _mm_min_pd(x, lows[h]);
      highs[h] = _mm_max_pd(x, highs[h]);
      nans = _mm_or_pd(nans, _mm_cmpunord_pd(x, x));
    }
  }
  const __m128d lowPair = _mm_min_pd(lows[0], lows[1]);
  const __m128d highPair = _mm_max_pd(highs[0], highs[1]);
  low = std::min(_mm_cvtsd_f64(lowPair), _mm_cvtsd_f64(_mm_unpackhi_pd(lowPair, lowPair)));
  high = std::max(_mm_cvtsd_f64(highPair), _mm_cvtsd_f64(_mm_unpackhi_pd(highPair, highPair)));
  nan = _mm_movemask_pd(nans) != 0;
#endif
  return rangeOfRest(values, k, count, low, high, nan);
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] ValueRange valueRangeByFours(const double* values, int64_t count) {
  __m256d lows[2] = {_mm256_set1_pd(inf), _mm256_set1_pd(inf)};
  __m256d highs[2] = {_mm256_set1_pd(-inf), _mm256_set1_pd(-inf)};
  __m256d nans = _mm256_setzero_pd();
  int64_t k = 0;
  for (; k + 8 <= count; k += 8) {
    for (int h = 0; h < 2; ++h) {
      const __m256d x = _mm256_loadu_pd(values + k + 4 * h);
      lows[h] = _mm256_min_pd(x, lows[h]);
      highs[h] = _mm256_max_pd(x, highs[h]);
      nans = _mm256_or_pd(nans, _mm256_cmp_pd(x, x, _CMP_UNORD_Q));
    }
  }
  const __m256d lowFour = _mm256_min_pd(lows[0], lows[1]);
  const __m256d highFour = _mm256_max_pd(highs[0], highs[1]);
  const __m128d lowPair = _mm_min_pd(_mm256_castpd256_pd128(lowFour), _mm256_extractf128_pd(lowFour, 1));
  const __m128d highPair = _mm_max_pd(_mm256_castpd256_pd128(highFour), _mm256_extractf128_pd(highFour, 1));
  const double low = std::min(_mm_cvtsd_f64(lowPair), _mm_cvtsd_f64(_mm_unpackhi_pd(lowPair, lowPair)));
  const double high = std::max(_mm_cvtsd_f64(highPair), _mm_cvtsd_f64(_mm_unpackhi_pd(highPair, highPair)));
  return rangeOfRest(values, k, count, low, high, _mm256_movemask_pd(nans) != 0);
}
#endif

bool hasFours() {
#if defined(__x86_64__)
  static const bool available = cpuHas(CpuFeature::avx2);
  return available;
#else
  return false;
#endif
}

}  // namespace

RangeStep chosenRangeStep() { return hasFours() ? RangeStep::fours : RangeStep::pairs; }

ValueRange valueRange(const double* values, int64_t count, RangeStep step) {
#if defined(__x86_64__)
  if (step == RangeStep::fours && hasFours()) return valueRangeByFours(values, count);
#endif
  (void)step;
  return valueRangeByPairs(values, count);
}

ValueRange valueRange(const double* values, int64_t count) {
  return valueRange(values, count, chosenRangeStep());
}

namespace column_batch {

// ---------------------------------------------------------------------------
// 2. Columns
// ---------------------------------------------------------------------------

namespace {

// How many rows ahead fillBlock asks for the framebuffer's cache lines.
constexpr int32_t prefetchRows = 32;

#if defined(__SSE2__)
// A full block's row, four columns a step: the colour where the row lies in the
// column's span, the pixel as it was elsewhere; every pixel of the row is
// written. Spelled out rather than left to the compiler, which packs the plain
// loop only while nothing else stands in the row's loop.
class BlockRows {
 public:
  BlockRows(const int32_t* tops, const int32_t* bottoms, Rgb colour)
      : colour_(_mm_set1_epi32(static_cast<int>(colour))) {
    for (int q = 0; q < quarters; ++q) {
      tops_[q] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tops + 4 * q));
      bottoms_[q] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottoms + 4 * q));
    }
  }
  void fill(Rgb* pixels, int32_t y) const {
    const __m128i row = _mm_set1_epi32(y);
    for (int q = 0; q < quarters; ++q) {
      auto* const p = reinterpret_cast<__m128i*>(pixels + 4 * q);
      const __m128i outside = _mm_or_si128(_mm_cmpgt_epi32(tops_[q], row), _mm_cmpgt_epi32(row, bottoms_[q]));
      const __m128i kept = _mm_and_si128(outside, _mm_loadu_si128(p));
      _mm_storeu_si128(p, _mm_or_si128(kept, _mm_andnot_si128(outside, colour_)));
    }
  }
  // A row that lies in every column's span: the colour alone.
  void put(Rgb* pixels) const {
    for (int q = 0; q < quarters; ++q) _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 4 * q), colour_);
  }

 private:
  static constexpr int quarters = ColumnBlock::size / 4;
  __m128i tops_[quarters];
  __m128i bottoms_[quarters];
  __m128i colour_;
};
#endif

}  // namespace

void fillBlock(Framebuffer& fb, ColumnBlock& block, Rgb colour) {
  const int32_t count = block.count;
  block.count = 0;
  if (count == 0 || fb.empty()) return;
  // The columns and rows of the block that lie on the surface.
  const int64_t kFirst = std::max<int64_t>(0, -int64_t{block.firstX});
  const int64_t kLast = std::min<int64_t>(count - 1, int64_t{fb.width()} - 1 - block.firstX);
  if (kFirst > kLast) return;
  int64_t top = block.spans[kFirst].top;
  int64_t bottom = block.spans[kFirst].bottom;
  for (int64_t k = kFirst + 1; k <= kLast; ++k) {
    top = std::min<int64_t>(top, block.spans[k].top);
    bottom = std::max<int64_t>(bottom, block.spans[k].bottom);
  }
  top = std::max<int64_t>(top, 0);
  bottom = std::min<int64_t>(bottom, fb.height() - 1);
  // Without branches (rows of a column begin and end anywhere), and over a full
  // block of local rows (the columns past the block's or the surface's end take
  // none), so that the loop over the columns becomes a few packed compares and
  // blends. The block is written in full, where a column takes no row as it was.
  const int64_t n = kLast - kFirst + 1;
  const int64_t columns = std::min<int64_t>(ColumnBlock::size, fb.width() - (block.firstX + kFirst));
  int32_t tops[ColumnBlock::size];
  int32_t bottoms[ColumnBlock::size];
  for (int64_t k = 0; k < ColumnBlock::size; ++k) {
    tops[k] = k < n ? block.spans[kFirst + k].top : int32Max;
    bottoms[k] = k < n ? block.spans[kFirst + k].bottom : int32Min;
  }
  // Nothing to fill: every row of the block lies off the surface.
  if (top > bottom) return;
  // The cursor steps down before each row after the first (never past the last
  // row); the compiler turns the row loop in this form into packed code.
  PixelCursor row = fb.cursorAt(block.firstX + kFirst, top);
  if (columns == ColumnBlock::size) {
    // Each row of the block lies in another page of the framebuffer, where the
    // processor's own prefetching does not follow: the two cache lines of the
    // block's row prefetchRows below are asked for ahead (bench/README.md); the
    // last rows ask for themselves, without a branch.
    const int64_t ahead = prefetchRows * int64_t{fb.width()};
#if defined(__SSE2__)
    // The rows that lie in every column's span (most of a noisy trace's block)
    // take the colour without a look at the pixels.
    const BlockRows rows(tops, bottoms, colour);
    int32_t innerTop = tops[0];
    int32_t innerBottom = bottoms[0];
    for (int64_t k = 1; k < ColumnBlock::size; ++k) {
      innerTop = std::max(innerTop, tops[k]);
      innerBottom = std::min(innerBottom, bottoms[k]);
    }
#endif
    for (auto y = static_cast<int32_t>(top); y <= bottom; ++y) {
      if (y > top) row.step(fb.width());
      Rgb* const pixels = &row[0];
      (void)row[ColumnBlock::size - 1];  // the row's last pixel lies on the surface too
      const Rgb* const below = pixels + (y + prefetchRows <= bottom ? ahead : 0);
      __builtin_prefetch(below, 1);
      __builtin_prefetch(below + (ColumnBlock::size - 1), 1);
#if defined(__SSE2__)
      if (y >= innerTop && y <= innerBottom) {
        rows.put(pixels);
      } else {
        rows.fill(pixels, y);
      }
#else
      for (int64_t k = 0; k < ColumnBlock::size; ++k) {
        const bool inside = (tops[k] <= y) & (y <= bottoms[k]);
        pixels[k] = inside ? colour : pixels[k];
      }
#endif
    }
    return;
  }
  // At the right edge of the surface.
  for (auto y = static_cast<int32_t>(top); y <= bottom; ++y) {
    if (y > top) row.step(fb.width());
    for (int64_t k = 0; k < n; ++k) {
      if (tops[k] <= y && y <= bottoms[k]) row[k] = colour;
    }
  }
}

void finishColumn(Framebuffer& fb, ColumnBlock& block, const ColumnSpan& column, const Pen& pen) {
  if (pen.width > 1) {
    fillSpan(fb, column, pen.width, pen.colour);
    return;
  }
  if (block.count == ColumnBlock::size ||
      (block.count > 0 && int64_t{column.x} != int64_t{block.firstX} + block.count)) {
    fillBlock(fb, block, pen.colour);
  }
  if (block.count == 0) block.firstX = column.x;
  block.spans[block.count] = column;
  ++block.count;
}

void stepTo(Framebuffer& fb, ColumnBlock& block, ColumnSpan& column, PixelPoint prev, PixelPoint next,
            const Pen& pen) {
  const int64_t across = int64_t{next.x} - prev.x;
  if (across == 0) {
    // A vertical segment: the column takes in its rows.
    column.take(next.y);
    return;
  }
  if (across == 1) {
    // One column across, n rows: steps 0 .. ceil(n / 2) - 1 of the rasterizer lie in
    // this column, the rest in the next (raster.h's rounding, halves to the larger
    // coordinate, from either end). Up to one row it is its two end pixels.
    const int64_t dy = int64_t{next.y} - prev.y;
    const int64_t n = dy < 0 ? -dy : dy;
    const int64_t direction = dy < 0 ? -1 : 1;
    int32_t nextFrom = next.y;
    if (n >= 2) {
      const int64_t here = (n + 1) / 2;
      // Both rows lie between prev.y and next.y.
      const auto lastHere = static_cast<int32_t>(prev.y + direction * (here - 1));
      nextFrom = static_cast<int32_t>(prev.y + direction * here);
      column.take(lastHere);
    }
    finishColumn(fb, block, column, pen);
    column = {next.x, std::min(nextFrom, next.y), std::max(nextFrom, next.y)};
    return;
  }
  // Across more columns (or back): the rasterizer's own line.
  finishColumn(fb, block, column, pen);
  rasterLine(fb, prev.x, prev.y, next.x, next.y, pen);
  column = ColumnSpan::at(next.x, next.y);
}

// ---------------------------------------------------------------------------
// 3. The end of a column's samples
// ---------------------------------------------------------------------------
//
// The column of a sample does not fall as the sample number grows (dx > 0: each
// step of pixelOf(x0 + i * dx) is monotonic), so a column's samples are one run. The
// guess (a run as long as the one before) and the sample before it are probed, then
// steps that double, then the interval left is halved: two probes a column mostly.

int32_t lastInColumn(const SampleRun& run, int32_t column, int32_t i, int64_t guess) {
  const auto inColumn = [&run, column](int64_t j) {
    return sampleColumn(run, static_cast<int32_t>(j)) == column;
  };
  int64_t in = i;                          // in the column
  int64_t beyond = int64_t{run.last} + 1;  // past it, or past the samples
  const int64_t probe = std::clamp<int64_t>(guess, in, run.last);
  if (probe > in) {
    if (inColumn(probe)) {
      in = probe;
    } else {
      beyond = probe;
      if (probe - 1 > in && inColumn(probe - 1)) in = probe - 1;
    }
  }
  for (int64_t step = 1; in + step < beyond; step *= 2) {
    if (!inColumn(in + step)) {
      beyond = in + step;
      break;
    }
    in += step;
  }
  while (beyond - in > 1) {
    const int64_t middle = in + (beyond - in) / 2;
    (inColumn(middle) ? in : beyond) = middle;
  }
  return static_cast<int32_t>(in);
}

}  // namespace column_batch
}  // namespace plot
