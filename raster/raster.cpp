// Our own line rasterizer (raster.h).
//
// Sections, in the order a line goes through them:
//   1. The line in major/minor coordinates, and the closed form of its minor offset
//   2. Thin lines (width 1): exact first and last visible step, then an incremental loop;
//      a shortcut for solid segments that lie on the surface
//   3. Wide pens: the union of the pen squares, one span per major-axis column
//   4. rasterLine: guards and dispatch
//   5. Runs of points: the short thin segments of an XY curve
//
// The minor offset rule. A line makes n steps along its major axis (the axis of the
// larger extent; x when both are equal) and moves d along its minor axis. Step i
// (0 .. n) lies at the minor offset floor(i * d / n + 1/2) from the first end point:
// the exact position rounded to the nearest pixel, an exact half going to the larger
// coordinate (as pixelOf does). The rule is the same from either end: a line from A to
// B covers the pixels of the line from B to A, so a polyline that comes back over
// itself stays on the same pixels. Only the dotted phase depends on the direction.
//
// Every line is rasterized with the major coordinate growing: a line that runs the
// other way starts from its second end point, and its dotted phase is counted from the
// first end point all the same. The incremental loops keep the remainder
//   e(i) = (2 i |d| + n - bias) mod 2n,  offset(i) = (2 i |d| + n - bias) div 2n,
// where bias is 1 when the minor coordinate falls (so its ties still go to the larger
// coordinate). Clipping finds the first and last visible steps in closed form (128-bit
// arithmetic: end points may lie anywhere in the int32 range) and starts the remainder
// there, so a clipped line draws exactly the pixels of the unclipped one and costs only
// its visible part.
#include "raster/raster.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace plot {
namespace {

__extension__ typedef __int128 Int128;

// ---------------------------------------------------------------------------
// 1. The line in major/minor coordinates
// ---------------------------------------------------------------------------

struct Line {
  bool xMajor = true;  // x is the major axis
  int64_t a0 = 0;      // major coordinate of the starting end point; grows by 1 per step
  int64_t b0 = 0;      // minor coordinate of the starting end point
  int64_t n = 0;       // steps along the major axis
  int64_t d = 0;       // |minor extent|, at most n
  int64_t sb = 1;      // minor direction, +1 or -1
  int64_t bias = 0;    // 1 when the minor coordinate falls
  int64_t phase = 0;   // dotted: the steps i with i % period == phase are drawn
  int64_t period = 3;  // dotted: one step drawn in every period steps
};

Line makeLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dotSpacing) {
  const int64_t dx = int64_t{x2} - x1;
  const int64_t dy = int64_t{y2} - y1;
  Line line;
  line.period = dotSpacing < 1 ? 1 : dotSpacing;
  line.xMajor = std::llabs(dx) >= std::llabs(dy);
  int64_t a = line.xMajor ? x1 : y1;
  int64_t b = line.xMajor ? y1 : x1;
  int64_t da = line.xMajor ? dx : dy;
  int64_t db = line.xMajor ? dy : dx;
  if (da < 0) {
    // Start from the second end point; step j from there is step n - j from the first.
    a += da;
    b += db;
    da = -da;
    db = -db;
    line.phase = da % line.period;
  }
  line.a0 = a;
  line.b0 = b;
  line.n = da;
  line.sb = db < 0 ? -1 : 1;
  line.d = std::llabs(db);
  line.bias = db < 0 ? 1 : 0;
  return line;
}

// The minor offset of a step and the remainder of its division, in closed form.
struct MinorState {
  int64_t r = 0;  // minor offset (in the direction sb)
  int64_t e = 0;  // remainder, 0 .. 2n - 1
};

// The minor-step rule of every walk along a line: a major step adds 2d to the
// remainder e (0 .. 2n - 1); when it reaches 2n, the minor offset moves on by one
// and e drops by 2n. The one place of the rule; the walks differ only in what
// they do at each step.
struct MinorWalk {
  int64_t e;
  int64_t twoD;
  int64_t twoN;

  // The next major step: whether it takes a minor step too.
  bool step() {
    e += twoD;
    const bool carry = e >= twoN;
    e -= carry ? twoN : 0;
    return carry;
  }
};

constexpr int64_t smallLimit = int64_t{1} << 30;  // below it 2 i d + n fits 64 bits

MinorState minorAt(const Line& line, int64_t i) {
  // A single point (n == 0) never leaves its end point.
  if (line.n == 0) return {};
  if (i == 0) return {0, line.n - line.bias};
  if (i < smallLimit && line.d < smallLimit && line.n < smallLimit) {
    const int64_t num = 2 * i * line.d + line.n - line.bias;
    return {num / (2 * line.n), num % (2 * line.n)};
  }
  const Int128 num = Int128{2} * i * line.d + line.n - line.bias;
  const Int128 den = Int128{2} * line.n;
  return {static_cast<int64_t>(num / den), static_cast<int64_t>(num % den)};
}

// The first step whose offset is at least m, for 1 <= m <= d.
int64_t firstStepReaching(const Line& line, int64_t m) {
  const Int128 num = Int128{2} * line.n * m - line.n + line.bias;
  const Int128 den = Int128{2} * line.d;
  return static_cast<int64_t>((num + den - 1) / den);
}

// The last step whose offset is at most m, for 0 <= m < d.
int64_t lastStepWithin(const Line& line, int64_t m) {
  const Int128 num = Int128{2} * line.n * (m + 1) - line.n + line.bias - 1;
  const Int128 den = Int128{2} * line.d;
  return static_cast<int64_t>(num / den);
}

// x mod m in 0 .. m - 1 for any sign of x (m > 0).
int64_t modulo(int64_t x, int64_t m) { return ((x % m) + m) % m; }

struct Surface {
  int64_t majorSize;    // pixels along the major axis
  int64_t minorSize;    // pixels along the minor axis
  int64_t majorStride;  // cursor steps of one major step
  int64_t minorStride;  // cursor steps of one minor step (positive)
};

Surface surfaceOf(const Framebuffer& fb, const Line& line) {
  const int64_t w = fb.width();
  const int64_t h = fb.height();
  if (line.xMajor) return {w, h, 1, w};
  return {h, w, w, 1};
}

// A cursor on the pixel at major coordinate a and minor coordinate b.
PixelCursor cursorOf(Framebuffer& fb, const Line& line, int64_t a, int64_t b) {
  return line.xMajor ? fb.cursorAt(a, b) : fb.cursorAt(b, a);
}

// ---------------------------------------------------------------------------
// 2. Thin lines
// ---------------------------------------------------------------------------

void thinLine(Framebuffer& fb, const Line& line, Rgb colour, bool dotted) {
  const Surface s = surfaceOf(fb, line);

  // The steps whose major coordinate is on the surface.
  int64_t first = std::max<int64_t>(0, -line.a0);
  int64_t last = std::min(line.n, s.majorSize - 1 - line.a0);
  if (first > last) return;

  // The minor offsets on the surface, then the steps that reach them.
  const int64_t rMin = line.sb > 0 ? -line.b0 : line.b0 - (s.minorSize - 1);
  const int64_t rMax = line.sb > 0 ? s.minorSize - 1 - line.b0 : line.b0;
  if (rMax < 0 || rMin > line.d) return;
  if (rMin > 0) first = std::max(first, firstStepReaching(line, rMin));
  if (rMax < line.d) last = std::min(last, lastStepWithin(line, rMax));
  if (first > last) return;

  const MinorState m = minorAt(line, first);
  PixelCursor p = cursorOf(fb, line, line.a0 + first, line.b0 + line.sb * m.r);
  int64_t count = last - first + 1;
  const int64_t majorStep = s.majorStride;
  const int64_t minorStep = line.sb * s.minorStride;
  MinorWalk walk{m.e, 2 * line.d, 2 * line.n};

  if (dotted) {
    // One on, period - 1 off, counted from the first end point.
    int64_t k = modulo(first - line.phase, line.period);
    for (;;) {
      if (k == 0) p.put(colour);
      if (--count == 0) return;
      k = k + 1 == line.period ? 0 : k + 1;
      p.step(majorStep + (walk.step() ? minorStep : 0));
    }
  }

  // Straight runs: no minor steps at all.
  if (line.d == 0) {
    if (majorStep == 1) {
      p.putRun(count, colour);
      return;
    }
    for (;;) {
      p.put(colour);
      if (--count == 0) return;
      p.step(majorStep);
    }
  }
  // Diagonals: a minor step with every major step.
  if (line.d == line.n) {
    const int64_t step = majorStep + minorStep;
    for (;;) {
      p.put(colour);
      if (--count == 0) return;
      p.step(step);
    }
  }
  for (;;) {
    p.put(colour);
    if (--count == 0) return;
    p.step(majorStep + (walk.step() ? minorStep : 0));
  }
}

// A solid thin line with both end points on the surface, stepped from its first end
// point as it stands: the offset floor(i * d / n + 1/2) does not depend on which way
// the major axis runs, so this draws the pixels of thinLine without its set-up.
//
// With Width > 1 the same walk stamps the pen square at every step: for the small
// pens of trace lines, whose squares all lie on the surface, that is cheaper than the
// spans of widePen and covers the same union.
template <int Width>
void thinInside(Framebuffer& fb, int32_t x1, int32_t y1, int32_t x2, int32_t y2, Rgb colour) {
  const int64_t w = fb.width();
  constexpr int64_t lo = (Width - 1) / 2;
  const auto stamp = [w, colour](const PixelCursor& centre) {
    for (int64_t row = 0; row < Width; ++row) {
      for (int64_t col = 0; col < Width; ++col) centre[(row - lo) * w + col - lo] = colour;
    }
  };
  const int64_t dx = int64_t{x2} - x1;
  const int64_t dy = int64_t{y2} - y1;
  const int64_t adx = dx < 0 ? -dx : dx;
  const int64_t ady = dy < 0 ? -dy : dy;
  const int64_t xStep = dx < 0 ? -1 : 1;
  const int64_t yStep = dy < 0 ? -w : w;
  const bool xMajor = adx >= ady;
  const int64_t n = xMajor ? adx : ady;
  const int64_t majorStep = xMajor ? xStep : yStep;
  const int64_t minorStep = xMajor ? yStep : xStep;
  MinorWalk walk{n - ((xMajor ? dy : dx) < 0 ? 1 : 0), 2 * (xMajor ? ady : adx), 2 * n};
  PixelCursor p = fb.cursorAt(x1, y1);
  stamp(p);
  for (int64_t i = 0; i < n; ++i) {
    p.step(majorStep + (walk.step() ? minorStep : 0));
    stamp(p);
  }
}

// Both end points at least the pen's reach away from every edge.
bool penInside(const Framebuffer& fb, int32_t x, int32_t y, int32_t width) {
  const int32_t lo = (width - 1) / 2;
  const int32_t hi = width / 2;
  return x >= lo && y >= lo && x < fb.width() - hi && y < fb.height() - hi;
}

// ---------------------------------------------------------------------------
// 3. Wide pens
// ---------------------------------------------------------------------------

// Walks the minor offset forward one step at a time from a closed-form start.
struct MinorTracker {
  int64_t i = 0;
  MinorState m;

  void start(const Line& line, int64_t step) {
    i = step;
    m = minorAt(line, step);
  }
  void advanceTo(const Line& line, int64_t step) {
    MinorWalk walk{m.e, 2 * line.d, 2 * line.n};
    while (i < step) {
      ++i;
      m.r += walk.step() ? 1 : 0;
    }
    m.e = walk.e;
  }
};

// The square pen of width w sits at every drawn step i, covering the major coordinates
// a(i) - lo .. a(i) + hi and the minor ones b(i) - lo .. b(i) + hi. A major-axis
// column c is covered by the steps i in [c - a0 - hi, c - a0 + lo] (within 0 .. n, and
// only every period-th one when dotted); their minor coordinates are monotonic in i and
// move by at most one per step, so the union over the column is one span from the
// first of these steps to the last (two dots fall in one column only when the period
// is below w, and then their squares, at most period apart, overlap). Each column
// costs its span; the columns are clipped to the surface first.
void widePen(Framebuffer& fb, const Line& line, int64_t width, Rgb colour, bool dotted) {
  const Surface s = surfaceOf(fb, line);
  const int64_t lo = (width - 1) / 2;
  const int64_t hi = width / 2;

  const int64_t cFirst = std::max<int64_t>(line.a0 - lo, 0);
  const int64_t cLast = std::min(line.a0 + line.n + hi, s.majorSize - 1);
  if (cFirst > cLast) return;
  // The whole line lies above or below the surface.
  const int64_t bEnd = line.b0 + line.sb * line.d;
  if (std::max(line.b0, bEnd) + hi < 0 || std::min(line.b0, bEnd) - lo > s.minorSize - 1) return;

  auto stepsOf = [&](int64_t c, int64_t& iLo, int64_t& iHi) {
    const int64_t k = c - line.a0;
    iLo = std::max<int64_t>(0, k - hi);
    iHi = std::min(line.n, k + lo);
    if (dotted) {
      iLo += modulo(line.phase - iLo, line.period);
      iHi -= modulo(iHi - line.phase, line.period);
    }
  };

  int64_t iLo = 0;
  int64_t iHi = 0;
  stepsOf(cFirst, iLo, iHi);
  MinorTracker low;
  MinorTracker high;
  low.start(line, std::min(iLo, line.n));
  high.start(line, std::max<int64_t>(iHi, 0));

  for (int64_t c = cFirst; c <= cLast; ++c) {
    stepsOf(c, iLo, iHi);
    // A dotted column between two dots.
    if (iLo > iHi) continue;
    low.advanceTo(line, iLo);
    high.advanceTo(line, iHi);
    const int64_t bLow = line.b0 + line.sb * low.m.r;
    const int64_t bHigh = line.b0 + line.sb * high.m.r;
    // The column's span, cut to the surface by the rectangle fill.
    const int64_t from = std::min(bLow, bHigh) - lo;
    const int64_t to = std::max(bLow, bHigh) + hi;
    if (line.xMajor) {
      fb.fillRect(c, from, c, to, colour);
    } else {
      fb.fillRect(from, c, to, c, colour);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// 4. rasterLine
// ---------------------------------------------------------------------------

void rasterLine(Framebuffer& fb, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const Pen& pen) {
  // Nothing to draw on.
  if (fb.empty()) return;
  const bool dotted = pen.style == LineStyle::dotted;
  // The common case, a short segment of a trace on the surface: no clipping, no normalizing.
  if (!dotted && pen.width <= 3) {
    const int32_t width = pen.width < 1 ? 1 : pen.width;
    if (penInside(fb, x1, y1, width) && penInside(fb, x2, y2, width)) {
      if (width == 1) thinInside<1>(fb, x1, y1, x2, y2, pen.colour);
      if (width == 2) thinInside<2>(fb, x1, y1, x2, y2, pen.colour);
      if (width == 3) thinInside<3>(fb, x1, y1, x2, y2, pen.colour);
      return;
    }
  }
  const Line line = makeLine(x1, y1, x2, y2, pen.dotSpacing);
  // A width below 1 draws as 1.
  if (pen.width <= 1) {
    thinLine(fb, line, pen.colour, dotted);
    return;
  }
  widePen(fb, line, pen.width, pen.colour, dotted);
}

// ---------------------------------------------------------------------------
// 5. Runs of points
// ---------------------------------------------------------------------------
//
// A segment of at most two steps along its major axis, both end points on the
// surface: its first end pixel was set by the segment before (or at the start), its
// second is set here, and a segment of two steps sets the pixel between them too.
// That pixel lies one step along the major axis and at the minor offset
// floor(d / 2 + 1/2) of the rule, d the signed minor extent; the major extent e
// (+-2) gives e / 2 = floor(e / 2 + 1/2) the same way, so each axis takes
// (extent + 1) >> 1 whichever is the major one. A segment of one step or none sets
// its second end pixel in the middle's place. The middle's place, from the first
// end pixel, is looked up by the segment's extents, so that every such segment
// takes two stores and no branch on its length or direction.

void thinPointRun(Framebuffer& fb, PixelPoint from, std::span<const PixelPoint> points, Rgb colour) {
  // Nothing to draw on.
  if (fb.empty()) return;
  const Pen pen{colour};
  const int64_t w = fb.width();
  const auto width = static_cast<uint32_t>(fb.width());
  const auto height = static_cast<uint32_t>(fb.height());
  const auto onSurface = [width, height](PixelPoint p) {
    return static_cast<uint32_t>(p.x) < width && static_cast<uint32_t>(p.y) < height;
  };
  // The middle pixel's place from the first end pixel, for extents dx and dy of
  // -2 .. 2 at index (dy + 2) * 5 + dx + 2.
  std::array<int64_t, 25> middle{};
  for (int32_t dy = -2; dy <= 2; ++dy) {
    for (int32_t dx = -2; dx <= 2; ++dx) {
      const bool twoSteps = dx == 2 || dx == -2 || dy == 2 || dy == -2;
      middle[static_cast<std::size_t>((dy + 2) * 5 + dx + 2)] =
          twoSteps ? ((dy + 1) >> 1) * w + ((dx + 1) >> 1) : dy * w + dx;
    }
  }
  // Every pixel is set through this cursor on the first one, with the offset of
  // its place on the surface, which onSurface has checked.
  const PixelCursor origin = fb.cursorAt(0, 0);
  const auto placeOf = [w](PixelPoint p) { return int64_t{p.y} * w + p.x; };

  PixelPoint prev = from;
  bool prevOn = onSurface(prev);
  int64_t prevAt = prevOn ? placeOf(prev) : 0;
  if (prevOn) origin[prevAt] = colour;
  for (const PixelPoint next : points) {
    const bool nextOn = onSurface(next);
    if (nextOn && prevOn) {
      // Both on the surface: the extents fit an int32.
      const int32_t dx = next.x - prev.x;
      const int32_t dy = next.y - prev.y;
      if (static_cast<uint32_t>(dx + 2) <= 4 && static_cast<uint32_t>(dy + 2) <= 4) [[likely]] {
        const int64_t nextAt = placeOf(next);
        origin[prevAt + middle[static_cast<std::size_t>((dy + 2) * 5 + dx + 2)]] = colour;
        origin[nextAt] = colour;
        prev = next;
        prevAt = nextAt;
        continue;
      }
    }
    rasterLine(fb, prev.x, prev.y, next.x, next.y, pen);
    prev = next;
    prevOn = nextOn;
    prevAt = nextOn ? placeOf(next) : 0;
  }
}

}  // namespace plot
