// Tests of the picture drawn k times larger as a Display's recorder: upright
// lines and dots are exactly the enlarged framebuffer, slanted lines and text stay
// within a pixel of it with the same layout, and end points and pens anywhere in
// the int32 range draw what can be seen.
#include "picture/scaled_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "display/display.h"
#include "tests/support/picture_compare.h"
#include "tests/support/test_pictures.h"

namespace plot {
namespace {

constexpr int32_t screenWidth = 37;
constexpr int32_t screenHeight = 23;

struct Drawn {
  Framebuffer picture;  // the Display's own framebuffer
  Framebuffer scaled;
};

Drawn draw(int32_t k, const std::function<void(Display&)>& body, int32_t width = screenWidth,
           int32_t height = screenHeight) {
  ScaledPicture scaled(width, height, k);
  DisplayOptions options;
  options.screenWidth = width;
  options.screenHeight = height;
  options.recorders = {&scaled};
  Display display(std::move(options));
  body(display);
  return {display.framebuffer(), scaled.framebuffer()};
}

int64_t differences(const Framebuffer& a, const Framebuffer& b) {
  if (a.width() != b.width() || a.height() != b.height()) return -1;
  int64_t n = 0;
  for (std::size_t i = 0; i < a.pixels().size(); ++i) n += a.pixels()[i] != b.pixels()[i] ? 1 : 0;
  return n;
}

// Ink of the 1x picture whose k x k block in the scaled one holds no ink within a
// block of it, and ink of the scaled picture more than a block from the 1x ink.
int64_t inkApart(const Framebuffer& picture, const Framebuffer& scaled, int32_t k) {
  const auto blockHasInk = [&](int32_t bx, int32_t by) {
    for (int32_t y = by * k; y < (by + 1) * k; ++y) {
      for (int32_t x = bx * k; x < (bx + 1) * k; ++x) {
        if (inkAt(scaled, x, y)) return true;
      }
    }
    return false;
  };
  const auto near = [&](int32_t x, int32_t y, const std::function<bool(int32_t, int32_t)>& ink) {
    for (int32_t dy = -1; dy <= 1; ++dy) {
      for (int32_t dx = -1; dx <= 1; ++dx) {
        if (ink(x + dx, y + dy)) return true;
      }
    }
    return false;
  };
  int64_t apart = 0;
  for (int32_t y = 0; y < picture.height(); ++y) {
    for (int32_t x = 0; x < picture.width(); ++x) {
      if (inkAt(picture, x, y) && !near(x, y, [&](int32_t bx, int32_t by) {
            return bx >= 0 && by >= 0 && bx < picture.width() && by < picture.height() && blockHasInk(bx, by);
          })) {
        ++apart;
      }
    }
  }
  for (int32_t y = 0; y < scaled.height(); ++y) {
    for (int32_t x = 0; x < scaled.width(); ++x) {
      if (inkAt(scaled, x, y) &&
          !near(x / k, y / k, [&](int32_t bx, int32_t by) { return inkAt(picture, bx, by); })) {
        ++apart;
      }
    }
  }
  return apart;
}

// Upright lines of every pen width, partly off the surface, single points, dotted
// lines from either end, colours and a clear: at every scale the very picture of
// the framebuffer with each pixel a block.
TEST(ScaledPicture, UprightLinesAndDotsAreTheEnlargedPicture) {
  const auto body = [](Display& d) {
    d.setColour(4);
    d.drawLine(2, 2, 30, 2);
    d.clearWindow();  // the line above is gone from both
    for (int32_t w = 1; w <= 4; ++w) {
      d.setLineWidth(w);
      d.setColour(w + 8);
      d.drawLine(3 * w, 4, 3 * w, 15);           // down
      d.drawLine(20, 3 + 2 * w, 40, 3 + 2 * w);  // out over the right edge
      d.drawLine(15 + w, -3, 15 + w, 1);         // in from above
      d.drawLine(33, 20 - w, 33, 20 - w);        // a single point
    }
    d.setLineWidth(1);
    d.setColour(0);
    d.setLineStyle(LineStyle::dotted);
    d.drawLine(1, 18, 35, 18);  // 0, 3, 6, ... from the left
    d.drawLine(34, 20, 2, 20);  // from the right: 34, 31, ...
    d.drawLine(25, 22, 25, 1);  // upward
    d.drawLine(28, 9, 28, 9);   // a dot alone
    d.setLineStyle(LineStyle::solid);
    // Whole columns of a trace, gathered into spans on the way.
    d.setColour(2);
    for (int32_t y : {5, 12, 7, 14, 6}) d.drawLine(36, 9, 36, y);
  };
  for (const int32_t k : {2, 3, 4}) {
    const Drawn drawn = draw(k, body);
    EXPECT_EQ(drawn.scaled.width(), k * screenWidth);
    EXPECT_EQ(drawn.scaled.height(), k * screenHeight);
    EXPECT_EQ(differences(drawn.scaled, enlarged(drawn.picture, k)), 0) << "scale " << k;
  }
}

TEST(ScaledPicture, SlantedLinesStayWithinABlockOfThePicture) {
  std::mt19937 random(13);
  std::uniform_int_distribution<int32_t> xs(-10, 46);
  std::uniform_int_distribution<int32_t> ys(-8, 30);
  const auto body = [&](Display& d) {
    for (int n = 0; n < 60; ++n) {
      d.setLineWidth(1 + n % 3);
      d.setLineStyle(n % 5 == 4 ? LineStyle::dotted : LineStyle::solid);
      d.drawLine(xs(random), ys(random), xs(random), ys(random));
    }
  };
  for (const int32_t k : {2, 3, 4}) {
    const Drawn drawn = draw(k, body);
    EXPECT_EQ(inkApart(drawn.picture, drawn.scaled, k), 0) << "scale " << k;
  }
}

// End points at the ends of the int32 range leave it at a scale: the scaled lines
// are cut first. Upright ones, dotted ones too, are still exactly the enlarged
// picture; slanted ones stay within a block of it.
TEST(ScaledPicture, EndPointsAnywhereInTheInt32Range) {
  const auto upright = [](Display& d) {
    d.drawLine(5, INT32_MIN, 5, INT32_MAX);
    d.setLineWidth(3);
    d.drawLine(INT32_MIN, 7, INT32_MAX, 7);
    d.setLineWidth(1);
    d.setLineStyle(LineStyle::dotted);
    d.drawLine(-2000000000, 3, 2000000000, 3);
    d.drawLine(20, 2147483000, 20, -2147483000);
  };
  const auto slanted = [](Display& d) {
    d.drawLine(INT32_MIN, 0, INT32_MAX, 20);
    d.drawLine(10, INT32_MAX, 30, INT32_MIN);
    d.setLineWidth(2);
    d.drawLine(-1500000000, -1500000000, 1500000000, 1500000000);
  };
  for (const int32_t k : {2, 4}) {
    const Drawn straight = draw(k, upright);
    EXPECT_EQ(differences(straight.scaled, enlarged(straight.picture, k)), 0) << "scale " << k;
    const Drawn diagonal = draw(k, slanted);
    EXPECT_GT(countInk(diagonal.picture, palette[0]), 0);
    EXPECT_EQ(inkApart(diagonal.picture, diagonal.scaled, k), 0) << "scale " << k;
  }
}

// kalvane's widest line (lw 214748364) from far off covers the whole surface, and a
// pen of INT32_MAX pixels, wider than the scaled picture can hold, covers it too.
TEST(ScaledPicture, PensWiderThanThePicture) {
  for (const int32_t width : {214748364, INT32_MAX}) {
    const Drawn drawn = draw(4, [&](Display& d) {
      d.setLineWidth(width);
      d.drawLine(-1000000000, 10, 1000000000, 12);
    });
    EXPECT_EQ(countInk(drawn.picture, palette[0]), int64_t{screenWidth} * screenHeight) << width;
    EXPECT_EQ(differences(drawn.scaled, enlarged(drawn.picture, 4)), 0) << width;
  }
}

// The right-most column with ink, -1 for none.
int32_t lastInkColumn(const Framebuffer& fb) {
  for (int32_t x = fb.width() - 1; x >= 0; --x) {
    for (int32_t y = 0; y < fb.height(); ++y) {
      if (inkAt(fb, x, y)) return x;
    }
  }
  return -1;
}

// Text at k times the size on the 1x grid: each character in its cell, so a long
// line ends where the 1x line ends (the larger font's own cell would not be k times
// the smaller one's: 8.25 points, 7 pixels, is 26 at 4 x, not 28); printed and
// drawn text alike, invalid bytes and control characters included. Glyphs hinted at
// k times the size keep nearly all their ink within a block of the 1x glyphs (a
// stem's end may move by a pixel more: the bar of '|' at 10 points).
TEST(ScaledPicture, TextKeepsTheLayoutOfThePicture) {
  const auto body = [](Display& d) {
    d.setTextSize(8.25);
    d.drawText(1, 1, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW|");
    d.setTextSize(10);
    d.setColour(12);
    d.printText("gM\x01\xFFq");
    d.newLine();
    d.printText("_|_");
  };
  for (const int32_t k : {2, 3, 4}) {
    const Drawn drawn = draw(k, body, 540, 40);
    const int32_t last = lastInkColumn(drawn.picture);
    EXPECT_GT(last, 500);
    EXPECT_NEAR(lastInkColumn(drawn.scaled) / k, last, 1) << "scale " << k;
    EXPECT_LE(inkApart(drawn.picture, drawn.scaled, k), inkPixels(drawn.scaled) / 100) << "scale " << k;
  }
}

// The run's background reaches the picture through the clears: at scale 1 the
// picture is the Display's own, text blended over that colour included.
TEST(ScaledPicture, TakesTheBackgroundOfTheRun) {
  constexpr Rgb cream = 0xFFF0D0;
  for (const int32_t k : {1, 2}) {
    ScaledPicture scaled(screenWidth, screenHeight, k);
    DisplayOptions options;
    options.screenWidth = screenWidth;
    options.screenHeight = screenHeight;
    options.background = cream;
    options.recorders = {&scaled};
    Display display(std::move(options));
    display.openWindow();
    display.printText("Wq");
    display.drawLine(3, 20, 30, 20);
    const Framebuffer& picture = display.framebuffer();
    EXPECT_EQ(picture.at(screenWidth - 1, screenHeight - 1), cream);
    if (k == 1) {
      EXPECT_EQ(scaled.framebuffer().pixels(), picture.pixels());
    } else {
      EXPECT_EQ(scaled.framebuffer().at(k * screenWidth - 1, k * screenHeight - 1), cream);
    }
    display.clearWindow();
    EXPECT_EQ(countInk(scaled.framebuffer(), cream), int64_t{k} * k * screenWidth * screenHeight);
  }
}

TEST(ScaledPicture, LargestPicture) {
  struct Row {
    int32_t width, height, scale;
    bool fits;
  };
  const Row rows[] = {
      {16384, 16384, 1, true}, {8192, 8192, 2, true},    {16384, 16384, 2, false}, {4096, 4096, 4, true},
      {4097, 4096, 4, false},  {16384, 4096, 2, true},   {1, 1, 4, true},          {0, 5, 2, false},
      {5, 5, 0, false},        {INT32_MAX, 1, 2, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(scaledPictureFits(r.width, r.height, r.scale), r.fits)
        << r.width << "x" << r.height << " x" << r.scale;
  }
}

}  // namespace
}  // namespace plot
