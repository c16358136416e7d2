// Tests of the figure kept for its fitted page: the kept operations (upright
// segments gathered) draw the very picture they came from, the page is the
// painted pixels and the margin at every scale (text past the Display's edges
// whole), and a dashed colour draws only its columns, its legend text with a key.
#include "picture/figure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "display/display.h"
#include "picture/scaled_picture.h"

namespace plot {
namespace {

constexpr int32_t screenWidth = 160;
constexpr int32_t screenHeight = 90;

// The Display recorded by a picture drawn as it goes and by a figure.
struct Both {
  ScaledPicture direct;
  Figure figure{screenWidth, screenHeight};
  explicit Both(int32_t k) : direct(screenWidth, screenHeight, k) {}
};

void drawWith(Both& both, const std::function<void(Display&)>& body) {
  DisplayOptions options;
  options.screenWidth = screenWidth;
  options.screenHeight = screenHeight;
  options.recorders = {&both.direct, &both.figure};
  Display display(std::move(options));
  body(display);
}

// A dense noisy trace (many samples a column: upright segments gathered), a
// sparse one, wide and dotted pens, and text that runs past the right and bottom
// edges, after a console line that the clear drops.
void scene(Display& d) {
  d.printText("console text before the clear");
  d.newLine();
  d.clearWindow();
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, 12);
  std::vector<double> values(2001);
  for (double& v : values) v = noise(random);
  const RowMap dense([](double v) { return pixelOf(45 + v); });
  d.setColour(12);
  d.drawSampleRun({10, 45}, {values.data(), 1, 2000, 10, 0.07}, dense);
  d.setColour(10);
  d.setLineWidth(3);
  for (int32_t x = 0; x < 140; x += 9) d.drawLine(x, 20 + (x % 17), x + 9, 20 + ((x + 9) % 17));
  d.setLineWidth(1);
  d.setLineStyle(LineStyle::dotted);
  d.drawLine(0.0, 60.0, 159.0, 60.0);
  d.setLineStyle(LineStyle::solid);
  d.setColour(0);
  d.drawLine(-5.0, 2.0, 150.0, -3.0);
  d.drawText(120, 3, "past the right edge");
  d.drawText(4, 82, "below: gjpqy");
  d.setColour(8);
  d.drawText(20, 30, "grey legend");
}

int64_t differences(const Framebuffer& a, const Framebuffer& b) {
  if (a.width() != b.width() || a.height() != b.height()) return -1;
  int64_t n = 0;
  for (std::size_t i = 0; i < a.pixels().size(); ++i) n += a.pixels()[i] != b.pixels()[i] ? 1 : 0;
  return n;
}

InkBox inkOf(const Framebuffer& fb) {
  InkBox box;
  for (int32_t y = 0; y < fb.height(); ++y)
    for (int32_t x = 0; x < fb.width(); ++x)
      if (fb.at(x, y) != white) box.take({x, y, x, y});
  return box;
}

TEST(Figure, KeptOperationsDrawThePictureTheyCameFrom) {
  for (const int32_t k : {1, 3}) {
    Both both(k);
    drawWith(both, scene);
    ScaledPicture again(k, InkBox{0, 0, k * screenWidth - 1, k * screenHeight - 1}, white);
    both.figure.drawInto(again, Palette::classic);
    EXPECT_EQ(differences(again.framebuffer(), both.direct.framebuffer()), 0) << "scale " << k;
  }
}

// The page holds every painted pixel, with exactly the margin of white around
// them, at each scale: the text past the edges is there whole.
TEST(Figure, PageIsThePaintedPixelsAndTheMargin) {
  for (const Palette palette : {Palette::classic, Palette::print}) {
    for (int32_t k = 1; k <= 4; ++k) {
      Both both(k);
      drawWith(both, scene);
      const InkBox page = both.figure.page(k, palette);
      ScaledPicture fitted(k, page, white);
      both.figure.drawInto(fitted, palette);
      const InkBox ink = inkOf(fitted.framebuffer());
      const int64_t m = k * int64_t{figureMarginPixels};
      EXPECT_EQ(ink.left, m) << k;
      EXPECT_EQ(ink.top, m) << k;
      EXPECT_EQ(page.width() - 1 - ink.right, m) << k;
      EXPECT_EQ(page.height() - 1 - ink.bottom, m) << k;
      // The Display's picture is cut at x = 160; the text runs on past it.
      EXPECT_GT(page.right - m, int64_t{k} * screenWidth + 40 * k) << k;
      EXPECT_LT(page.top, 0) << k;  // the line that climbs above the top
    }
  }
}

TEST(Figure, NothingDrawnKeepsTheDisplaysPage) {
  Both both(2);
  drawWith(both, [](Display& d) { d.clearWindow(); });
  EXPECT_TRUE(both.figure.inkBox(2, Palette::classic).empty());
  const InkBox page = both.figure.page(2, Palette::classic);
  EXPECT_EQ(page.left, 0);
  EXPECT_EQ(page.width(), 2 * screenWidth);
  EXPECT_EQ(page.height(), 2 * screenHeight);
}

TEST(Figure, LeavesOutOnlyTheLastTextWhenItIsThePrompt) {
  Both both(1);
  drawWith(both, [](Display& d) {
    d.drawText(5, 5, "caption");
    d.drawText(60, 5, "type <return>");
  });
  EXPECT_FALSE(both.figure.dropLastText("caption", 5, 5));
  EXPECT_FALSE(both.figure.dropLastText("type <return>", 61, 5));
  EXPECT_TRUE(both.figure.dropLastText("type <return>", 60, 5));
  EXPECT_LT(both.figure.inkBox(1, Palette::classic).right, 60 + 16);
}

// A dashed colour paints only the columns its dash draws, each as the whole line
// paints it there (a steep segment keeps its rows in each drawn column); the other
// colours are as they came, in their print colours.
TEST(Figure, DashedColoursPaintOnlyTheirColumns) {
  const auto dash = figureDash(Palette::print, palette[10]);
  ASSERT_TRUE(dash.has_value());
  Both both(1);
  drawWith(both, [](Display& d) {
    d.setColour(10);
    d.drawLine(0, 10, 159, 10);
    d.drawLine(3, 20, 30, 80);
    d.setColour(12);
    d.drawLine(0, 14, 159, 14);
  });
  ScaledPicture print(1, InkBox{0, 0, screenWidth - 1, screenHeight - 1}, white);
  both.figure.drawInto(print, Palette::print);
  const Framebuffer& dashed = print.framebuffer();
  const Framebuffer& whole = both.direct.framebuffer();
  const Rgb green = printPalette[10];
  for (int32_t x = 0; x < screenWidth; ++x) {
    EXPECT_EQ(dashed.at(x, 10) == green, dash->draws(x)) << x;
    EXPECT_EQ(dashed.at(x, 14), printPalette[12]) << x;
    for (int32_t y = 20; y <= 80; ++y) {
      if (whole.at(x, y) == white) continue;
      // Each drawn column keeps the rows of the whole line, to a pixel at its ends.
      if (dash->draws(x) && whole.at(x, y - 1) != white && whole.at(x, y + 1) != white) {
        EXPECT_EQ(dashed.at(x, y), green) << x << "," << y;
      }
      if (!dash->draws(x)) {
        EXPECT_EQ(dashed.at(x, y), white) << x << "," << y;
      }
    }
  }
}

// A text in a dashed colour gets its key: three dashes a cell or more after its
// end, on the page.
TEST(Figure, DashedLegendGetsItsKey) {
  Both both(1);
  drawWith(both, [](Display& d) {
    d.setColour(5);
    d.drawText(10, 10, "legend");
  });
  const InkBox classic = both.figure.inkBox(1, Palette::classic);
  const InkBox print = both.figure.inkBox(1, Palette::print);
  const DashCue dash = *figureDash(Palette::print, palette[5]);
  const int32_t cell = 8;  // DejaVu Sans Mono at 10 points, 96 dots per inch
  EXPECT_GE(print.right - classic.right, 3 * (dash.on + dash.off) - dash.off);
  EXPECT_GE(print.right - (3 * (dash.on + dash.off) - dash.off - 1), 10 + 7 * cell);  // where the key starts
}

}  // namespace
}  // namespace plot
