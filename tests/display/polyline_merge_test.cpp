// Polylines through the Display gather the vertical segments of a column into one
// span (polyline.h). These tests draw seeded random polylines both ways
// -- through Display::drawLine and by rasterLine for every segment on a second
// framebuffer -- together with everything else that touches the picture (pen
// changes, text, clearing, looking at the framebuffer in the middle of a column),
// and compare the two pictures bit for bit at every look. Runs of samples go
// through Display::drawSampleRun (the column extremes), runs of points through
// Display::drawPointRun, on one side and one rasterLine a segment on the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/convert.h"
#include "display/display.h"
#include "raster/font.h"
#include "raster/raster.h"
#include "tests/support/string_log.h"

namespace plot {
namespace {

constexpr int32_t surfaceWidth = 97;  // odd and unequal sides
constexpr int32_t surfaceHeight = 61;

// The same operations on a Display and, one segment at a time, on a plain
// framebuffer.
class TwoWays {
 public:
  TwoWays() : display_(options()), reference_(Framebuffer(surfaceWidth, surfaceHeight)) {
    display_.openWindow();
    font_.setSize(10);
  }

  // Whole-pixel end points go, now and then, through the whole-pixel drawLine,
  // so that a polyline mixes both roads.
  void line(double x1, double y1, double x2, double y2) {
    const auto isPixel = [](double v) {
      return v == std::floor(v) && v >= -2147483648.0 && v <= 2147483647.0;
    };
    if (isPixel(x1) && isPixel(y1) && isPixel(x2) && isPixel(y2) && (pick_() & 3) != 0) {
      display_.drawLine(pixelOf(x1), pixelOf(y1), pixelOf(x2), pixelOf(y2));
    } else {
      display_.drawLine(x1, y1, x2, y2);
    }
    rasterLine(reference_, pixelOf(x1), pixelOf(y1), pixelOf(x2), pixelOf(y2), pen_);
    ++segments_;
  }
  // A run of samples, chained on from: the Display's batch entry against one
  // rasterLine for each of its segments. Returns the point the Display returned.
  template <class RowOf>
  PixelPoint run(PixelPoint from, const SampleRun& samples, const RowOf& rowOf) {
    const PixelPoint end = display_.drawSampleRun(from, samples, RowMap(rowOf));
    PixelPoint prev = from;
    for (int64_t i = samples.first; i <= samples.last; ++i) {
      const PixelPoint next{sampleColumn(samples, static_cast<int32_t>(i)), rowOf(samples.values[i])};
      rasterLine(reference_, prev.x, prev.y, next.x, next.y, pen_);
      prev = next;
      ++segments_;
    }
    EXPECT_EQ(end.x, prev.x);
    EXPECT_EQ(end.y, prev.y);
    return end;
  }
  // A run of whole-pixel points, chained on from: Display::drawPointRun against
  // one rasterLine for each of its segments.
  PixelPoint points(PixelPoint from, const std::vector<PixelPoint>& points) {
    const PixelPoint end = display_.drawPointRun(from, points);
    PixelPoint prev = from;
    for (const PixelPoint next : points) {
      rasterLine(reference_, prev.x, prev.y, next.x, next.y, pen_);
      prev = next;
      ++segments_;
    }
    EXPECT_EQ(end.x, prev.x);
    EXPECT_EQ(end.y, prev.y);
    return end;
  }
  void colour(int32_t index) {
    display_.setColour(index);
    pen_.colour = palette[static_cast<std::size_t>(((index % 16) + 16) % 16)];
  }
  void width(int32_t pixels) {
    display_.setLineWidth(pixels);
    pen_.width = pixels;
  }
  void style(LineStyle style) {
    display_.setLineStyle(style);
    pen_.style = style;
  }
  void text(double x, double y, const std::string& text) {
    display_.drawText(x, y, text);
    font_.drawText(reference_, pixelOf(x), pixelOf(y), text, pen_.colour);
  }
  // A console item at the print position, which moves on by its advance.
  void print(const std::string& text) {
    display_.printText(text);
    printX_ += font_.drawText(reference_, printX_, printY_, text, pen_.colour);
  }
  void clear() {
    display_.clearWindow();
    reference_.fill(white);
    printX_ = 0;
    printY_ = 0;
  }

  // Both pictures, compared; reports the first pixel that differs.
  void expectSame(const std::string& note) {
    const Framebuffer& merged = display_.framebuffer();
    ASSERT_EQ(merged.width(), reference_.width());
    ASSERT_EQ(merged.height(), reference_.height());
    if (merged.pixels() == reference_.pixels()) return;
    for (int32_t y = 0; y < surfaceHeight; ++y) {
      for (int32_t x = 0; x < surfaceWidth; ++x) {
        ASSERT_EQ(merged.at(x, y), reference_.at(x, y))
            << note << ": pixel (" << x << ", " << y << ") after " << segments_ << " segments";
      }
    }
  }

  int64_t inked() const {
    return std::count_if(reference_.pixels().begin(), reference_.pixels().end(),
                         [](Rgb p) { return p != white; });
  }

 private:
  static DisplayOptions options() {
    DisplayOptions o;
    o.screenWidth = surfaceWidth;
    o.screenHeight = surfaceHeight;
    return o;
  }

  Display display_;
  Framebuffer reference_;
  Pen pen_;  // the Display's initial pen: colour 0, width 1, solid
  Font font_;
  int32_t printX_ = 0;  // the console's print position
  int32_t printY_ = 0;
  int64_t segments_ = 0;
  std::minstd_rand pick_{11};
};

// Kinds of polylines. Points are whole pixels (as the programs pass them) unless
// the kind says otherwise.
enum class Kind {
  smooth,      // many samples per column, small steps: the trace of a seismogram
  noisy,       // many samples per column, each anywhere over the full height and beyond
  steep,       // few samples per column, long jumps
  xy,          // a wandering curve: short steps in every direction (duvesk)
  offSurface,  // partly and wholly outside: columns left and right of it, rows above and below
  huge,        // end points near and beyond the int32 range
  realValued,  // coordinates with fractions and exact halves
};

constexpr Kind allKinds[] = {Kind::smooth,     Kind::noisy, Kind::steep,     Kind::xy,
                             Kind::offSurface, Kind::huge,  Kind::realValued};

const char* nameOf(Kind kind) {
  switch (kind) {
    case Kind::smooth:
      return "smooth";
    case Kind::noisy:
      return "noisy";
    case Kind::steep:
      return "steep";
    case Kind::xy:
      return "xy";
    case Kind::offSurface:
      return "off the surface";
    case Kind::huge:
      return "huge coordinates";
    case Kind::realValued:
      return "real-valued";
  }
  return "?";
}

struct Point {
  double x = 0;
  double y = 0;
};

std::vector<Point> polyline(Kind kind, std::mt19937_64& random) {
  auto uniform = [&random](double a, double b) {
    return std::uniform_real_distribution<double>(a, b)(random);
  };
  auto whole = [](double v) { return std::floor(v + 0.5); };
  const int count = std::uniform_int_distribution<int>(1, 600)(random);
  std::vector<Point> points;
  double x = uniform(-5, surfaceWidth + 5);
  double y = uniform(-5, surfaceHeight + 5);
  const double dx = uniform(0.002, 0.6) * (uniform(0, 1) < 0.2 ? -1 : 1);
  for (int i = 0; i < count; ++i) {
    switch (kind) {
      case Kind::smooth:
        x += dx;
        y += uniform(-1.6, 1.6);
        points.push_back({whole(x), whole(y)});
        break;
      case Kind::noisy:
        x += dx;
        points.push_back({whole(x), whole(uniform(-8, surfaceHeight + 8))});
        break;
      case Kind::steep:
        points.push_back({whole(uniform(-3, surfaceWidth + 3)), whole(uniform(-20, surfaceHeight + 20))});
        break;
      case Kind::xy:
        x += uniform(-1.4, 1.4);
        y += uniform(-1.4, 1.4);
        points.push_back({whole(x), whole(y)});
        break;
      case Kind::offSurface: {
        // Columns around the left and right edges, rows far above and below.
        const double column =
            uniform(0, 1) < 0.5 ? uniform(-4, 2) : uniform(surfaceWidth - 2, surfaceWidth + 4);
        points.push_back({whole(column + dx * i), whole(uniform(-3 * surfaceHeight, 4 * surfaceHeight))});
        break;
      }
      case Kind::huge: {
        constexpr double far = 2147483647.0;
        const double pick = uniform(0, 1);
        const double column = whole(uniform(-2, surfaceWidth + 2));
        if (pick < 0.4) {
          points.push_back({column, uniform(0, 1) < 0.5 ? -far - 1 : far});
        } else if (pick < 0.6) {
          points.push_back({column, uniform(-1e12, 1e12)});  // saturates
        } else if (pick < 0.8) {
          points.push_back({uniform(0, 1) < 0.5 ? -far : far, whole(uniform(0, surfaceHeight))});
        } else {
          points.push_back({column, whole(uniform(-2, surfaceHeight + 2))});
        }
        break;
      }
      case Kind::realValued:
        x += dx;
        y += uniform(-2, 2);
        // Every third point on an exact half, which rounds up.
        points.push_back(i % 3 == 0 ? Point{std::floor(x) + 0.5, std::floor(y) + 0.5} : Point{x, y});
        break;
    }
  }
  return points;
}

TEST(PolylineMerge, RandomPolylinesOfEveryKindWithEveryPen) {
  std::mt19937_64 random(20240917);
  TwoWays both;
  for (int round = 0; round < 400; ++round) {
    const Kind kind = allKinds[round % std::size(allKinds)];
    const std::vector<Point> points = polyline(kind, random);
    const int32_t lineWidth = std::uniform_int_distribution<int32_t>(1, 5)(random);
    const bool dotted = std::uniform_int_distribution<int>(0, 5)(random) == 0;
    both.width(dotted ? 1 : lineWidth);
    both.style(dotted ? LineStyle::dotted : LineStyle::solid);
    both.colour(std::uniform_int_distribution<int32_t>(0, 14)(random));
    for (std::size_t i = 1; i < points.size(); ++i) {
      both.line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
      // Now and then something else in the middle of a column: a new colour or
      // width, a look at the picture, a label, a console item, a clear window.
      const int event = std::uniform_int_distribution<int>(0, 400)(random);
      if (event == 0) both.colour(std::uniform_int_distribution<int32_t>(0, 14)(random));
      if (event == 1) both.expectSame(std::string(nameOf(kind)) + ", looked at in the middle");
      if (event == 2) both.text(points[i].x, points[i].y - 6, "F.S. 40");
      if (event == 3) both.width(std::uniform_int_distribution<int32_t>(1, 5)(random));
      if (event == 4) both.print("|#|");
      if (event == 5 && i % 7 == 0) both.clear();
    }
    both.expectSame(std::string(nameOf(kind)) + " polyline, width " + std::to_string(lineWidth) +
                    (dotted ? ", dotted" : ""));
    if (HasFatalFailure()) return;
    if (round % 50 == 49) both.clear();
  }
}

// The pens that are no square of 1 to 5: width 0 and below draw as 1, and a wide
// pen reaches past every edge.
TEST(PolylineMerge, UnusualPenWidths) {
  std::mt19937_64 random(5);
  for (const int32_t lineWidth : {0, -3, 6, 40, std::numeric_limits<int32_t>::max()}) {
    TwoWays both;
    both.width(lineWidth);
    for (const Kind kind : {Kind::smooth, Kind::noisy, Kind::offSurface}) {
      const std::vector<Point> points = polyline(kind, random);
      for (std::size_t i = 1; i < points.size(); ++i) {
        both.line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
      }
      both.expectSame("width " + std::to_string(lineWidth) + ", " + nameOf(kind));
    }
  }
}

// The cases at the edge of joining: segments of one column that only touch, that
// leave a gap of one row, that overlap from either side, a column left and taken up
// again, and a point.
TEST(PolylineMerge, JoiningAtTheEdges) {
  struct Segment {
    double x1, y1, x2, y2;
  };
  const std::vector<Segment> segments = {
      {10, 5, 10, 9},   {10, 10, 10, 14},  // touching: rows 5-9 and 10-14
      {10, 16, 10, 20},                    // a gap of one row (15)
      {10, 22, 10, 18},                    // overlapping, drawn upward
      {10, 3, 10, 3},                      // a point above, with a gap
      {11, 20, 11, 25}, {10, 30, 10, 33},  // the next column, then back
      {10, 33, 12, 40},                    // slanted
      {12, 40, 12, 40},                    // a point at the end of it
      {-1, 0, -1, 60},  {97, 0, 97, 60},   // the columns just off either side
  };
  for (const int32_t lineWidth : {1, 2, 3}) {
    TwoWays both;
    both.width(lineWidth);
    for (const Segment& s : segments) both.line(s.x1, s.y1, s.x2, s.y2);
    both.expectSame("edge cases, width " + std::to_string(lineWidth));
    EXPECT_GT(both.inked(), 0);
  }
}

// Text drawn over a column whose segments are still gathered must end up on top
// of them, as it does when each segment is drawn at once: a wide pen down the
// column, then a console item and a label across it in another colour, then more
// of the column.
TEST(PolylineMerge, TextOverAGatheredColumnStaysOnTop) {
  TwoWays both;
  both.width(5);
  both.colour(4);
  both.line(6, 0, 6, 30);
  both.line(6, 30, 6, 60);
  both.colour(1);
  both.print("###");
  both.text(2, 30, "###");
  both.colour(4);
  both.line(6, 60, 6, 45);
  both.text(0, 44, "#");
  both.expectSame("text over a gathered column");
}

// A trace as the overlay plotter draws it: samples 1 .. n, sample i in column
// pixelOf(x0 + i dx), its value scaled, clipped to the half height, a NaN on the
// centre line.
struct Trace {
  std::vector<double> values;  // index 0 unused
  double x0 = 0;
  double dx = 0;
  double pixelFactor = 1;
  double halfHeight = 0;
  double centreY = 0;
  int32_t rowOf(double value) const {
    double v = value * pixelFactor;
    if (std::isnan(v)) v = 0;
    const double edge = std::fabs(halfHeight);
    v = v > edge ? edge : v;
    v = v < -edge ? -edge : v;
    return pixelOf(centreY - v);
  }
  int32_t count() const { return static_cast<int32_t>(values.size()) - 1; }
};

// smooth: a random walk with hundreds of samples a column; noisy: every sample
// anywhere over the box and beyond; steep: columns between samples; clipped:
// columns and rows off every edge; special: NaNs, infinities and signed zeros.
enum class TraceKind { smooth, noisy, steep, clipped, special };
constexpr TraceKind allTraceKinds[] = {TraceKind::smooth, TraceKind::noisy, TraceKind::steep,
                                       TraceKind::clipped, TraceKind::special};

Trace makeTrace(TraceKind kind, std::mt19937_64& random) {
  auto uniform = [&random](double a, double b) {
    return std::uniform_real_distribution<double>(a, b)(random);
  };
  Trace t;
  const int count = std::uniform_int_distribution<int>(1, 3000)(random);
  t.values.assign(static_cast<std::size_t>(count) + 1, 0);
  t.halfHeight = uniform(5, 28);
  t.centreY = uniform(5, surfaceHeight - 5);
  t.x0 = uniform(0, 20);
  t.dx = uniform(0.002, 0.3) * (surfaceWidth - t.x0) / 100;
  double v = uniform(-t.halfHeight, t.halfHeight);
  for (int i = 1; i <= count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    switch (kind) {
      case TraceKind::smooth:
        v += uniform(-1.5, 1.5);
        t.values[at] = v;
        break;
      case TraceKind::noisy:
      case TraceKind::steep:
        t.values[at] = uniform(-1.3, 1.3) * t.halfHeight;
        break;
      case TraceKind::clipped:
      case TraceKind::special:
        v += uniform(-4, 4);
        t.values[at] = v;
        break;
    }
  }
  if (kind == TraceKind::steep) t.dx = uniform(0.4, 7);
  if (kind == TraceKind::clipped) {
    t.x0 = uniform(-60, 10);
    t.dx = uniform(0.01, 0.2);
    t.centreY = uniform(-10, surfaceHeight + 10);
    t.halfHeight = uniform(20, 90);
  }
  if (kind == TraceKind::special) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double special[] = {nan, -nan, inf, -inf, 0.0, -0.0};
    for (int k = 0; k < count / 20 + 1; ++k) {
      t.values[static_cast<std::size_t>(std::uniform_int_distribution<int>(1, count)(random))] =
          special[random() % std::size(special)];
    }
  }
  return t;
}

// Runs of every kind with every pen, through the Display in one piece or several
// chained on the returned point, mixed with single segments that go on from the
// run's last point (down its column, across, away), pen changes and looks at the
// picture in between.
TEST(PolylineMerge, SampleRunsEqualOneSegmentAtATime) {
  std::mt19937_64 random(20261222);
  TwoWays both;
  const int32_t widths[] = {1, 1, 1, 2, 3, 4, 5, 6, 0, 40};
  for (int round = 0; round < 600; ++round) {
    const TraceKind kind = allTraceKinds[round % std::size(allTraceKinds)];
    const Trace t = makeTrace(kind, random);
    const bool dotted = random() % 6 == 0;
    both.width(widths[random() % std::size(widths)]);
    both.style(dotted ? LineStyle::dotted : LineStyle::solid);
    both.colour(std::uniform_int_distribution<int32_t>(0, 14)(random));
    const auto rowOf = [&t](double value) { return t.rowOf(value); };
    const int32_t n = t.count();

    // Sometimes a segment first, so that the run starts on an open span.
    PixelPoint from{pixelOf(t.x0), rowOf(t.values[1])};
    if (random() % 4 == 0) {
      const PixelPoint before{from.x, from.y + std::uniform_int_distribution<int32_t>(-9, 9)(random)};
      both.line(before.x, before.y, from.x, from.y);
    }
    int32_t first = 2;
    const int pieces = 1 + static_cast<int>(random() % 3);
    for (int piece = 1; piece <= pieces; ++piece) {
      const int32_t last = piece == pieces ? n : std::uniform_int_distribution<int32_t>(first - 1, n)(random);
      from = both.run(from, SampleRun{t.values.data(), first, last, t.x0, t.dx}, rowOf);
      first = std::max(first, last + 1);
      if (random() % 8 == 0) both.colour(std::uniform_int_distribution<int32_t>(0, 14)(random));
      if (random() % 8 == 0) both.expectSame(std::string("between pieces, round ") + std::to_string(round));
    }
    // Segments on from the run's last point.
    for (int k = 0; k < 4; ++k) {
      const PixelPoint next{from.x + std::uniform_int_distribution<int32_t>(-1, 1)(random) * (k % 2),
                            from.y + std::uniform_int_distribution<int32_t>(-12, 12)(random)};
      both.line(from.x, from.y, next.x, next.y);
      from = next;
    }
    both.expectSame("round " + std::to_string(round) + ", " + std::to_string(n) + " samples" +
                    (dotted ? ", dotted" : ""));
    if (HasFailure()) return;
    if (round % 40 == 39) both.clear();
  }
}

// A headless display of the test surface, its operations logged into LOG (none
// when null).
DisplayOptions loggedOn(StringLog* log) {
  DisplayOptions o;
  o.screenWidth = surfaceWidth;
  o.screenHeight = surfaceHeight;
  if (log != nullptr) o.recorders = {&log->log};
  return o;
}

// A run with and without the operation log: the same picture, and the log lists
// every segment exactly as drawLine of whole pixels for each segment lists it.
TEST(PolylineMerge, SampleRunLogsItsSegmentsAndDrawsTheSameWithoutALog) {
  std::mt19937_64 random(77);
  for (const TraceKind kind : allTraceKinds) {
    const Trace t = makeTrace(kind, random);
    const auto rowOf = [&t](double value) { return t.rowOf(value); };
    StringLog batchLog;
    StringLog segmentLog;
    Display logged(loggedOn(&batchLog));
    Display unlogged(loggedOn(nullptr));
    Display segments(loggedOn(&segmentLog));
    for (Display* d : {&logged, &unlogged, &segments}) {
      d->openWindow();
      d->setLineWidth(2);
      d->setColour(3);
    }
    const PixelPoint from{pixelOf(t.x0), rowOf(t.values[1])};
    const SampleRun samples{t.values.data(), 2, t.count(), t.x0, t.dx};
    logged.drawSampleRun(from, samples, RowMap(rowOf));
    unlogged.drawSampleRun(from, samples, RowMap(rowOf));
    PixelPoint prev = from;
    for (int32_t i = samples.first; i <= samples.last; ++i) {
      const PixelPoint next{sampleColumn(samples, i), rowOf(t.values[static_cast<std::size_t>(i)])};
      segments.drawLine(prev.x, prev.y, next.x, next.y);
      prev = next;
    }
    logged.finishRecording();
    segments.finishRecording();
    EXPECT_EQ(batchLog.str(), segmentLog.str());
    EXPECT_TRUE(logged.framebuffer().pixels() == unlogged.framebuffer().pixels());
    EXPECT_TRUE(logged.framebuffer().pixels() == segments.framebuffer().pixels());
  }
}

// The ends of the segments from centre to every offset of up to four pixels along
// either axis: every octant, every length from 0 to 4 steps.
std::vector<PixelPoint> starEnds(PixelPoint centre) {
  std::vector<PixelPoint> points;
  for (int32_t dy = -4; dy <= 4; ++dy) {
    for (int32_t dx = -4; dx <= 4; ++dx) points.push_back({centre.x + dx, centre.y + dy});
  }
  return points;
}

// A wandering curve of short steps with, now and then, a longer jump, a point
// far off the surface or at the ends of the int32 range.
std::vector<PixelPoint> wandering(PixelPoint start, int count, std::mt19937_64& random) {
  std::vector<PixelPoint> points;
  PixelPoint p = start;
  for (int i = 0; i < count; ++i) {
    const int pick = std::uniform_int_distribution<int>(0, 99)(random);
    if (pick < 90) {
      p.x += std::uniform_int_distribution<int32_t>(-2, 2)(random);
      p.y += std::uniform_int_distribution<int32_t>(-2, 2)(random);
      points.push_back(p);
    } else if (pick < 96) {
      p = {std::uniform_int_distribution<int32_t>(-8, surfaceWidth + 8)(random),
           std::uniform_int_distribution<int32_t>(-8, surfaceHeight + 8)(random)};
      points.push_back(p);
    } else {
      constexpr int32_t far = std::numeric_limits<int32_t>::max();
      const PixelPoint away[] = {{-far - 1, p.y}, {far, p.y}, {p.x, -far - 1}, {p.x, far}, {-far - 1, far}};
      points.push_back(away[random() % std::size(away)]);
    }
  }
  return points;
}

// Runs of points with every pen (widths 0 to 9, dotted) against one rasterLine a
// segment: segments of every octant and length 0 to 4 about points inside, on
// every edge and corner and just off them, so that they are clipped at every edge;
// wandering curves across the edges; runs in one piece, in several chained on
// the returned point, empty, and between single segments that lead into the
// run's first point and go on from its last.
TEST(PolylineMerge, PointRunsEqualOneSegmentAtATime) {
  std::mt19937_64 random(20270103);
  constexpr int32_t right = surfaceWidth - 1;
  constexpr int32_t bottom = surfaceHeight - 1;
  const PixelPoint centres[] = {{40, 30},
                                {0, 0},
                                {right, 0},
                                {0, bottom},
                                {right, bottom},
                                {1, 30},
                                {right - 1, 20},
                                {50, 1},
                                {30, bottom - 1},
                                {-1, 30},
                                {surfaceWidth, 30},
                                {40, -1},
                                {40, surfaceHeight},
                                {-3, -3},
                                {right + 3, bottom + 3},
                                {-2, bottom + 2}};
  struct PenCase {
    int32_t width;
    LineStyle style;
  };
  std::vector<PenCase> pens;
  for (int32_t w = 0; w <= 9; ++w) pens.push_back({w, LineStyle::solid});
  pens.push_back({1, LineStyle::dotted});
  pens.push_back({3, LineStyle::dotted});
  for (const PenCase& pen : pens) {
    TwoWays both;
    both.width(pen.width);
    both.style(pen.style);
    const std::string name =
        "width " + std::to_string(pen.width) + (pen.style == LineStyle::dotted ? " dotted" : "");
    // Each segment alone, from either end, on a clear picture: a pixel too many or
    // too few shows.
    for (const PixelPoint centre : centres) {
      for (const PixelPoint end : starEnds(centre)) {
        for (const auto& [a, b] : {std::pair{centre, end}, std::pair{end, centre}}) {
          both.points(a, {b});
          both.expectSame(name + ", (" + std::to_string(a.x) + ", " + std::to_string(a.y) + ") to (" +
                          std::to_string(b.x) + ", " + std::to_string(b.y) + ")");
          if (HasFatalFailure()) return;
          both.clear();
        }
      }
      // All of them in one run, out and back.
      std::vector<PixelPoint> star;
      for (const PixelPoint end : starEnds(centre)) {
        star.push_back(end);
        star.push_back(centre);
      }
      both.points(centre, star);
      both.expectSame(name + ", star about (" + std::to_string(centre.x) + ", " + std::to_string(centre.y) +
                      ")");
      if (HasFatalFailure()) return;
      both.clear();
    }
    for (int round = 0; round < 40; ++round) {
      both.colour(std::uniform_int_distribution<int32_t>(0, 14)(random));
      const std::vector<PixelPoint> curve =
          wandering({std::uniform_int_distribution<int32_t>(-3, surfaceWidth + 3)(random),
                     std::uniform_int_distribution<int32_t>(-3, surfaceHeight + 3)(random)},
                    std::uniform_int_distribution<int>(0, 400)(random), random);
      PixelPoint from = curve.empty() ? PixelPoint{} : curve.front();
      // Sometimes a segment first, so that the run starts on an open span.
      if (random() % 3 == 0) {
        both.line(from.x,
                  saturateToInt(int64_t{from.y} - std::uniform_int_distribution<int32_t>(-3, 3)(random)),
                  from.x, from.y);
      }
      std::size_t first = 0;
      while (first < curve.size()) {
        const std::size_t count =
            std::min(curve.size() - first, std::uniform_int_distribution<std::size_t>(0, 150)(random));
        from = both.points(
            from, std::vector<PixelPoint>(curve.begin() + static_cast<std::ptrdiff_t>(first),
                                          curve.begin() + static_cast<std::ptrdiff_t>(first + count)));
        first += count;
        if (random() % 6 == 0) both.expectSame(name + ", between pieces, round " + std::to_string(round));
      }
      // Segments on from the run's last point: down its column and across.
      for (int k = 0; k < 3; ++k) {
        const PixelPoint next{
            saturateToInt(int64_t{from.x} + static_cast<int64_t>(random() % 3) - 1),
            saturateToInt(int64_t{from.y} + std::uniform_int_distribution<int32_t>(-5, 5)(random))};
        both.line(from.x, from.y, next.x, next.y);
        from = next;
      }
      both.expectSame(name + ", wandering round " + std::to_string(round));
      if (HasFatalFailure()) return;
      if (round % 10 == 9) both.clear();
    }
  }
}

// A run of points with and without the operation log, and drawn one drawLine of
// whole pixels a segment with the log: the same picture, and the same log,
// through the Display's pieces (more points than one piece holds).
TEST(PolylineMerge, PointRunLogsItsSegmentsAndDrawsTheSameWithoutALog) {
  std::mt19937_64 random(31);
  const std::vector<PixelPoint> curve = wandering({48, 30}, 9000, random);
  for (const int32_t lineWidth : {1, 3}) {
    StringLog runLog;
    StringLog segmentLog;
    Display logged(loggedOn(&runLog));
    Display unlogged(loggedOn(nullptr));
    Display segments(loggedOn(&segmentLog));
    for (Display* d : {&logged, &unlogged, &segments}) {
      d->openWindow();
      d->setLineWidth(lineWidth);
      d->setColour(5);
    }
    const PixelPoint from{48, 30};
    EXPECT_EQ(logged.drawPointRun(from, curve).x, curve.back().x);
    unlogged.drawPointRun(from, curve);
    PixelPoint prev = from;
    for (const PixelPoint next : curve) {
      segments.drawLine(prev.x, prev.y, next.x, next.y);
      prev = next;
    }
    logged.finishRecording();
    segments.finishRecording();
    EXPECT_EQ(runLog.str(), segmentLog.str()) << "width " << lineWidth;
    EXPECT_TRUE(logged.framebuffer().pixels() == unlogged.framebuffer().pixels()) << "width " << lineWidth;
    EXPECT_TRUE(logged.framebuffer().pixels() == segments.framebuffer().pixels()) << "width " << lineWidth;
  }
}

}  // namespace
}  // namespace plot
