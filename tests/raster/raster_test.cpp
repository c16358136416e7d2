// Tests of the line rasterizer: end pixels, the minor offset rule, pens, the dotted
// pattern, and clipping that draws exactly the pixels of the unclipped line.
#include "raster/raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "display/display.h"
#include "tests/support/test_pictures.h"

namespace plot {
namespace {

constexpr Rgb ink = 0xC02080;

Pen pen(int32_t width, LineStyle style = LineStyle::solid, Rgb colour = ink) {
  return {colour, width, style};
}

// The rules of raster.h written out one step at a time, with no clipping but a
// bounds test per pixel: step i of n lies at the minor offset floor(i * d / n + 1/2)
// from the first end point; the pen is a square over x - (w - 1) / 2 .. x + w / 2;
// dotted lines draw the steps i % dotSpacing == 0.
void referenceLine(Framebuffer& fb, int64_t x1, int64_t y1, int64_t x2, int64_t y2, const Pen& p) {
  const int64_t w = p.width < 1 ? 1 : p.width;
  const int64_t spacing = p.dotSpacing < 1 ? 1 : p.dotSpacing;
  const int64_t dx = x2 - x1;
  const int64_t dy = y2 - y1;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const int64_t n = xMajor ? std::llabs(dx) : std::llabs(dy);
  const int64_t da = xMajor ? dx : dy;
  const int64_t db = xMajor ? dy : dx;
  for (int64_t i = 0; i <= n; ++i) {
    if (p.style == LineStyle::dotted && i % spacing != 0) continue;
    const int64_t along = da < 0 ? -i : i;
    int64_t across = 0;
    if (n > 0) {
      // floor((2 i db + n) / 2n) for either sign of the numerator.
      const int64_t num = 2 * i * db + n;
      across = num >= 0 ? num / (2 * n) : -((-num + 2 * n - 1) / (2 * n));
    }
    const int64_t x = xMajor ? x1 + along : x1 + across;
    const int64_t y = xMajor ? y1 + across : y1 + along;
    for (int64_t py = y - (w - 1) / 2; py <= y + w / 2; ++py) {
      for (int64_t px = x - (w - 1) / 2; px <= x + w / 2; ++px) {
        if (px >= 0 && py >= 0 && px < fb.width() && py < fb.height()) {
          fb.set(px, py, p.colour);
        }
      }
    }
  }
}

std::vector<std::string> drawn(int32_t w, int32_t h, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               const Pen& p) {
  Framebuffer fb(w, h);
  rasterLine(fb, x1, y1, x2, y2, p);
  return picture(fb, p.colour);
}

TEST(Raster, EndPixelsInEveryOctantAndDirection) {
  // From the centre of a 21 x 17 picture to points around it, each way; a thin line
  // has exactly one pixel per major-axis step.
  const int32_t cx = 10;
  const int32_t cy = 8;
  const int32_t ends[][2] = {{19, 10}, {17, 15}, {12, 16}, {3, 15}, {1, 6},  {4, 1},   {13, 0},
                             {18, 2},  {19, 8},  {10, 16}, {1, 8},  {10, 0}, {18, 16}, {2, 0}};
  for (const auto& e : ends) {
    for (const bool reverse : {false, true}) {
      Framebuffer fb(21, 17);
      if (reverse) {
        rasterLine(fb, e[0], e[1], cx, cy, pen(1));
      } else {
        rasterLine(fb, cx, cy, e[0], e[1], pen(1));
      }
      const std::string note =
          "to (" + std::to_string(e[0]) + ", " + std::to_string(e[1]) + ")" + (reverse ? " reversed" : "");
      EXPECT_EQ(fb.at(cx, cy), ink) << note;
      EXPECT_EQ(fb.at(e[0], e[1]), ink) << note;
      const int64_t steps = std::max(std::llabs(e[0] - cx), std::llabs(e[1] - cy));
      EXPECT_EQ(countInk(fb, ink), steps + 1) << note;
    }
  }
}

TEST(Raster, MinorOffsetRoundsHalvesToTheLargerCoordinate) {
  // (0,1) to (4,2): step 2 lies at 1.5 and goes down to row 2; the same pixels both ways.
  const std::vector<std::string> gentle = {
      ".......",
      "##.....",
      "..###..",
      ".......",
  };
  EXPECT_EQ(drawn(7, 4, 0, 1, 4, 2, pen(1)), gentle);
  EXPECT_EQ(drawn(7, 4, 4, 2, 0, 1, pen(1)), gentle);
  // Rising: (0,2) to (4,1): step 2 lies at 1.5 and also goes to row 2.
  const std::vector<std::string> rising = {
      ".......",
      "...##..",
      "###....",
      ".......",
  };
  EXPECT_EQ(drawn(7, 4, 0, 2, 4, 1, pen(1)), rising);
  EXPECT_EQ(drawn(7, 4, 4, 1, 0, 2, pen(1)), rising);
  // Steep: x is the minor axis; (1,0) to (2,4).
  // clang-format off
  const std::vector<std::string> steep = {
      ".#..",
      ".#..",
      "..#.",
      "..#.",
      "..#.",
  };
  // clang-format on
  EXPECT_EQ(drawn(4, 5, 1, 0, 2, 4, pen(1)), steep);
  EXPECT_EQ(drawn(4, 5, 2, 4, 1, 0, pen(1)), steep);
}

TEST(Raster, SquarePensCoverTheirExactPixels) {
  struct Row {
    int32_t width;
    std::vector<std::string> expected;
    const char* note;
  };
  // A short diagonal (2,1) to (4,3) in a 7 x 6 picture.
  const Row rows[] = {
      {1, {".......", "..#....", "...#...", "....#..", ".......", "......."}, "width 1"},
      {2, {".......", "..##...", "..###..", "...###.", "....##.", "......."}, "width 2: x .. x + 1"},
      {3, {".###...", ".####..", ".#####.", "..####.", "...###.", "......."}, "width 3: x - 1 .. x + 1"},
      {0, {".......", "..#....", "...#...", "....#..", ".......", "......."}, "width 0 draws as 1"},
      {-7, {".......", "..#....", "...#...", "....#..", ".......", "......."}, "a negative width draws as 1"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(drawn(7, 6, 2, 1, 4, 3, pen(r.width)), r.expected) << r.note;
    EXPECT_EQ(drawn(7, 6, 4, 3, 2, 1, pen(r.width)), r.expected) << r.note << ", reversed";
  }
  // A single point with a 2-pixel pen is a 2 x 2 square to the right and below.
  EXPECT_EQ(drawn(4, 3, 1, 1, 1, 1, pen(2)), (std::vector<std::string>{"....", ".##.", ".##."}));
}

TEST(Raster, DottedIsOneOnTwoOffFromTheFirstEndPoint) {
  struct Row {
    int32_t x1, y1, x2, y2;
    std::vector<std::string> expected;
    const char* note;
  };
  const Row rows[] = {
      {0, 0, 9, 0, {"#..#..#..#", "..........", "..........", ".........."}, "horizontal, 10 steps"},
      {8, 1, 0, 1, {"..........", "..#..#..#.", "..........", ".........."}, "right to left: from x 8"},
      {9, 0, 9, 3, {".........#", "..........", "..........", ".........#"}, "vertical"},
      {0, 0, 3, 3, {"#.........", "..........", "..........", "...#......"}, "diagonal"},
      {1, 3, 8, 0, {".......#..", "..........", "....#.....", ".#........"}, "rising, x major"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(drawn(10, 4, r.x1, r.y1, r.x2, r.y2, pen(1, LineStyle::dotted)), r.expected) << r.note;
}

// Clipping: a line into a small picture must equal the same window of the line drawn
// unclipped into a picture large enough to hold all of it.
TEST(Raster, ClippingAtEveryEdgeMatchesTheUnclippedLine) {
  constexpr int32_t w = 13;
  constexpr int32_t h = 9;
  constexpr int32_t margin = 30;
  struct Row {
    int32_t x1, y1, x2, y2;
    const char* note;
  };
  const Row rows[] = {
      {-10, 3, 6, 5, "in over the left edge"},    {6, 4, 25, 1, "out over the right edge"},
      {4, -12, 7, 5, "in over the top edge"},     {3, 4, 9, 20, "out over the bottom edge"},
      {-8, -6, 20, 15, "through two corners"},    {-20, 12, 30, -7, "across, both ends outside"},
      {-3, -1, 16, -1, "just above the top row"}, {5, -25, 6, 30, "steep, both ends outside"},
      {-15, 0, -1, 8, "left of the picture"},     {13, 2, 22, 7, "right of the picture"},
  };
  for (const auto& r : rows) {
    for (const int32_t width : {1, 2, 3, 4}) {
      for (const LineStyle style : {LineStyle::solid, LineStyle::dotted}) {
        const Pen p = pen(width, style);
        Framebuffer small(w, h);
        rasterLine(small, r.x1, r.y1, r.x2, r.y2, p);
        Framebuffer large(w + 2 * margin, h + 2 * margin);
        rasterLine(large, r.x1 + margin, r.y1 + margin, r.x2 + margin, r.y2 + margin, p);
        EXPECT_EQ(picture(small, ink), picture(window(large, margin, margin, w, h), ink))
            << r.note << ", width " << width << (style == LineStyle::dotted ? ", dotted" : "");
      }
    }
  }
}

// Every rule at once against the one-step-at-a-time reference, over many small lines
// with ends inside, outside and on the edges; dotted lines also with the dots of a
// larger picture (spacing 6, 9, 12 with wide pens) and the edge cases 1 and 2.
TEST(Raster, MatchesTheReferenceOnRandomLines) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int32_t> xs(-25, 45);
  std::uniform_int_distribution<int32_t> ys(-20, 35);
  std::uniform_int_distribution<int32_t> widths(0, 5);
  std::uniform_int_distribution<int32_t> coin(0, 1);
  std::uniform_int_distribution<int32_t> spacings(0, 12);
  for (int k = 0; k < 4000; ++k) {
    const int32_t x1 = xs(random), y1 = ys(random), x2 = xs(random), y2 = ys(random);
    Pen p = pen(widths(random), coin(random) ? LineStyle::dotted : LineStyle::solid);
    if (k % 2 == 1) p.dotSpacing = spacings(random);
    Framebuffer fast(19, 15);
    Framebuffer slow(19, 15);
    rasterLine(fast, x1, y1, x2, y2, p);
    referenceLine(slow, x1, y1, x2, y2, p);
    ASSERT_EQ(picture(fast, ink), picture(slow, ink))
        << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ") width " << p.width
        << (p.style == LineStyle::dotted ? " dotted, spacing " + std::to_string(p.dotSpacing) : "");
  }
}

TEST(Raster, LongLinesFromFarOutsideMatchTheReference) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> far(-20000, 20000);
  for (int k = 0; k < 300; ++k) {
    const int32_t x1 = far(random), y1 = far(random) / 40, x2 = far(random), y2 = far(random);
    const Pen p = pen(1 + k % 3, k % 4 == 0 ? LineStyle::dotted : LineStyle::solid);
    Framebuffer fast(23, 17);
    Framebuffer slow(23, 17);
    rasterLine(fast, x1, y1, x2, y2, p);
    referenceLine(slow, x1, y1, x2, y2, p);
    ASSERT_EQ(picture(fast, ink), picture(slow, ink))
        << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")";
  }
}

TEST(Raster, HugeEndPointsDrawTheVisiblePartExactly) {
  // From (-2e9, 5) to (2e9, 7): n = 4e9 steps, d = 2. Column x is step x + 2e9, at the
  // minor offset floor((2 i 2 + n) / 2n): 0 up to i = 1e9 - 1, 1 up to 3e9 - 1, then 2;
  // on the surface (0 .. 24) that is step 2e9 .. 2e9 + 24, all at offset 1, row 6.
  Framebuffer fb(25, 11);
  rasterLine(fb, -2000000000, 5, 2000000000, 7, pen(1));
  for (int32_t x = 0; x < 25; ++x) EXPECT_EQ(fb.at(x, 6), ink) << "column " << x;
  EXPECT_EQ(countInk(fb, ink), 25);

  // The extreme corners of the int32 range, every pen: defined, and on a diagonal.
  for (const int32_t width : {1, 2, 5}) {
    Framebuffer diag(9, 9);
    rasterLine(diag, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, pen(width));
    rasterLine(diag, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, pen(width, LineStyle::dotted));
    EXPECT_EQ(diag.at(0, 0), ink) << "width " << width;
  }
  // The widest pen reaches 2^30 - 1 pixels to each side: from a billion pixels off
  // it covers the whole surface, from the corner of the range it misses it.
  Framebuffer wide(9, 9);
  rasterLine(wide, INT32_MIN, INT32_MAX, INT32_MIN + 1, INT32_MAX, pen(INT32_MAX));
  EXPECT_EQ(countInk(wide, ink), 0);
  rasterLine(wide, -1000000000, 1000000000, -1000000001, 1000000000, pen(INT32_MAX));
  EXPECT_EQ(countInk(wide, ink), 81);
}

TEST(Raster, HugeEndPointsNearAnOffsetChange) {
  // A line whose tie (offset exactly 1/2) falls on the surface: (-1e9, 0) to (1e9, 1)
  // has n = 2e9, d = 1; step i has offset floor((2 i + 2e9) / 4e9), which turns 1 at
  // i = 1e9, the column x = 0. The tie goes to the larger row.
  Framebuffer fb(5, 3);
  rasterLine(fb, -1000000000, 0, 1000000000, 1, pen(1));
  EXPECT_EQ(picture(fb, ink), (std::vector<std::string>{".....", "#####", "....."}));
  Framebuffer left(5, 3);
  rasterLine(left, -999999998, 0, 1000000002, 1, pen(1));  // the change two columns right
  EXPECT_EQ(picture(left, ink), (std::vector<std::string>{"##...", "..###", "....."}));
  Framebuffer back(5, 3);
  rasterLine(back, 1000000002, 1, -999999998, 0, pen(1));
  EXPECT_EQ(picture(back, ink), picture(left, ink)) << "the same pixels from the other end";
}

TEST(Raster, NothingToDrawOn) {
  Framebuffer empty;  // 0 x 0
  rasterLine(empty, 0, 0, 10, 10, pen(3));
  EXPECT_TRUE(empty.pixels().empty());
  Framebuffer fb(5, 5);
  rasterLine(fb, -10, -10, -3, -1, pen(1));
  rasterLine(fb, 10, 10, 40, 9, pen(4));
  EXPECT_EQ(countInk(fb, ink), 0);
}

TEST(Raster, DisplayRoundsRealEndPointsHalvesUp) {
  struct Row {
    double x;
    int32_t pixel;
    const char* note;
  };
  const Row rows[] = {
      {2.5, 3, "a half goes up"},
      {2.4999999, 2, "just below a half"},
      {-0.5, 0, "-0.5 goes to 0"},
      {3.0, 3, "whole"},
      {-0.51, -1, "just below -0.5 is off the surface"},
      {6.5, 7, "a half, odd below"},
  };
  for (const auto& r : rows) {
    DisplayOptions options;
    options.screenWidth = 9;
    options.screenHeight = 9;
    Display display(options);
    display.openWindow();
    display.drawLine(r.x, 4, r.x, 4);  // a single point in x
    display.drawLine(1, r.x, 1, r.x);  // and in y
    const Framebuffer& fb = display.framebuffer();
    if (r.pixel >= 0 && r.pixel < 9) {
      EXPECT_EQ(fb.at(r.pixel, 4), palette[0]) << r.note;
      EXPECT_EQ(fb.at(1, r.pixel), palette[0]) << r.note;
    }
    EXPECT_EQ(countInk(fb, palette[0]), r.pixel >= 0 ? 2 : 0) << r.note;
  }
  // Reals beyond the int32 range and NaN saturate (NaN is 0) and draw defined lines.
  DisplayOptions options;
  options.screenWidth = 5;
  options.screenHeight = 5;
  Display display(options);
  display.openWindow();
  display.drawLine(std::nan(""), 2, 1e300, 2);
  EXPECT_EQ(picture(display.framebuffer(), palette[0])[2], "#####");
}

}  // namespace
}  // namespace plot

namespace plot {
namespace {

// The join test, at the int32 limits too: rows that touch or overlap join, a gap
// of one row or another column does not.
TEST(ColumnSpanTest, JoinsRowsThatTouchOrOverlap) {
  struct Row {
    ColumnSpan span;
    int32_t x, from, to;
    bool joins;
    const char* note;
  };
  const Row rows[] = {
      {{4, 3, 5}, 4, 6, 9, true, "touches below"},
      {{4, 3, 5}, 4, 0, 2, true, "touches above"},
      {{4, 3, 5}, 4, 7, 9, false, "a row apart below"},
      {{4, 3, 5}, 4, 0, 1, false, "a row apart above"},
      {{4, 3, 5}, 4, 4, 4, true, "inside"},
      {{4, 3, 5}, 4, -9, 99, true, "around"},
      {{4, 3, 5}, 5, 3, 5, false, "the next column"},
      {{0, int32Max, int32Max}, 0, int32Min, int32Min, false, "the far ends of the int32 rows"},
      {{0, int32Min, int32Min}, 0, int32Max, int32Max, false, "the far ends the other way"},
      {{0, int32Max - 1, int32Max}, 0, int32Max, int32Max, true, "at the largest row"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.span.joins(row.x, row.from, row.to), row.joins) << row.note;

  ColumnSpan span = ColumnSpan::at(2, 7);
  EXPECT_TRUE(span.holds(2, 7));
  EXPECT_FALSE(span.holds(2, 8));
  span.take(3);
  span.take(9, 12);
  EXPECT_EQ(span.top, 3);
  EXPECT_EQ(span.bottom, 12);
  EXPECT_TRUE(span.holds(2, 12));
  EXPECT_FALSE(span.holds(1, 5));
}

// fillSpan covers the pixels of the vertical line from (x, top) to (x, bottom)
// with the pen, cut to the surface, wherever the span lies (its short thin-pen
// road included) and on a framebuffer with no pixels.
TEST(ColumnSpanTest, FillIsTheVerticalLineOfThePen) {
  const ColumnSpan spans[] = {{3, 2, 4}, {0, 0, 0},   {6, 0, 6},        {6, 6, 9},       {-1, 2, 5},
                              {7, 2, 5}, {3, -5, 30}, {3, -20, -3},     {3, 1, 1},       {9, 3, 3},
                              {2, 0, 8}, {4, 5, 6},   {int32Max, 0, 4}, {int32Min, 0, 4}};
  for (const int32_t width : {0, 1, 2, 3, 4, 7}) {
    for (const ColumnSpan& span : spans) {
      Framebuffer got(7, 6);
      Framebuffer want(7, 6);
      fillSpan(got, span, width, ink);
      referenceLine(want, span.x, span.top, span.x, span.bottom, pen(width));
      EXPECT_EQ(picture(got, ink), picture(want, ink))
          << "width " << width << ", span " << span.x << ": " << span.top << " .. " << span.bottom;
    }
  }
  Framebuffer none;
  fillSpan(none, {0, 0, 3}, 1, ink);
  none.fillRect(0, 0, 3, 3, ink);
  EXPECT_TRUE(none.empty());
}

TEST(FramebufferTest, FillRectCutsToTheSurface) {
  struct Row {
    int64_t left, top, right, bottom;
    std::vector<std::string> want;
  };
  const Row rows[] = {
      {1, 1, 3, 2, {".....", ".###.", ".###.", "....."}},
      {-9, -9, 0, 0, {"#....", ".....", ".....", "....."}},
      {4, 3, int64_t{1} << 40, int64_t{1} << 40, {".....", ".....", ".....", "....#"}},
      {2, -(int64_t{1} << 40), 2, int64_t{1} << 40, {"..#..", "..#..", "..#..", "..#.."}},
      {3, 1, 2, 2, {".....", ".....", ".....", "....."}},  // left > right: nothing
      {5, 0, 9, 3, {".....", ".....", ".....", "....."}},  // right of the surface
  };
  for (const Row& row : rows) {
    Framebuffer fb(5, 4);
    fb.fillRect(row.left, row.top, row.right, row.bottom, ink);
    EXPECT_EQ(picture(fb, ink), row.want)
        << row.left << ", " << row.top << " .. " << row.right << ", " << row.bottom;
  }
}

}  // namespace
}  // namespace plot
