// The pixel geometry of the plot box, its frame and its zero lines.
#include "core/plot_box.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>

#include "base/convert.h"
#include "display/display.h"
#include "tests/support/string_log.h"

namespace plot {
namespace {

// One centimetre is 40 pixels, and the box starts at column 20 and row 40. The width is rounded to
// whole pixels, halves to even. The height is rounded as a half height and then doubled: 16.03 *
// 20 = 320.6 gives 321, so 642 pixels. The centres are the midpoints of the edges.
TEST(MakePlotBox, PixelGeometry) {
  struct Row {
    double width, height;
    int32_t widthPx, heightPx, x1, y0, y1, halfWidth;
    double halfHeight;
    int32_t centreX;
    double centreY, heightAfter;
    const char* note;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // For the odd width 1001 the midpoint of 20 and 1021 is 520.5, which goes to the even 520; for
  // 1003 it is 521.5 and goes to 522. In the huge row y1 saturates, and y0 becomes 1 so that y1 -
  // y0 is still the height.
  const Row rows[] = {
      {25, 16 * 730.0 / 768, 1000, 608, 1020, 40, 648, 500, 304, 520, 344, 15.2,
       "kalvane, 1024 x 768 screen"},
      {25, 16, 1000, 640, 1020, 40, 680, 500, 320, 520, 360, 16, "duvesk, 1024 x 768 screen"},
      {31.25, 20, 1250, 800, 1270, 40, 840, 625, 400, 645, 440, 20, "duvesk, 1280 x 1024 screen"},
      {35.15625, 22.5, 1406, 900, 1426, 40, 940, 703, 450, 723, 490, 22.5, "duvesk, 1920 x 1080 screen"},
      {0.0625, 1, 2, 40, 22, 40, 80, 1, 20, 21, 60, 1, "width 2.5 px: halves to even"},
      {0.1875, 1, 8, 40, 28, 40, 80, 4, 20, 24, 60, 1, "width 7.5 px: halves to even"},
      {25, 0.125, 1000, 6, 1020, 40, 46, 500, 3, 520, 43, 0.15, "half height 2.5 px rounds up, then doubled"},
      {25, 0.625, 1000, 26, 1020, 40, 66, 500, 13, 520, 53, 0.65, "half height 12.5 px"},
      {25, 15.99, 1000, 640, 1020, 40, 680, 500, 320, 520, 360, 16, "15.99 cm"},
      {25, 16.03, 1000, 642, 1020, 40, 682, 500, 321, 520, 361, 16.05, "16.03 cm"},
      {25.025, 1, 1001, 40, 1021, 40, 80, 500, 20, 520, 60, 1, "odd width: centreX + halfWidth = x1 - 1"},
      {25.075, 1, 1003, 40, 1023, 40, 80, 502, 20, 522, 60, 1, "odd width: centreX + halfWidth = x1 + 1"},
      {0, 0, 0, 0, 20, 40, 40, 0, 0, 20, 40, 0, "an empty box"},
      {-1, -1, -40, -40, -20, 40, 0, -20, -20, 0, 20, -1, "negative sizes are kept as computed"},
      {nan, nan, 0, 0, 20, 40, 40, 0, 0, 20, 40, 0, "NaN sizes give an empty box"},
      {1e12, inf, int32Max, 2147483646, int32Max, 1, int32Max, 1073741824, 1073741823, 1073741834, 1073741824,
       2147483646 / 40.0, "huge: saturated; heightPx stays even"},
      {-1e12, -inf, int32Min, int32Min, -2147483628, 40, -2147483608, -1073741824, -1073741824, -1073741804,
       -1073741784, int32Min / 40.0, "hugely negative: saturated"},
  };
  for (const Row& row : rows) {
    // makePlotBox writes the height that the pixels really cover back into its argument, so it
    // gets a copy: 15.2083 comes back as 608 / 40 = 15.2.
    double height = row.height;
    const PlotBox box = makePlotBox(row.width, height);
    EXPECT_EQ(box.widthPx, row.widthPx) << row.note;
    EXPECT_EQ(box.heightPx, row.heightPx) << row.note;
    EXPECT_EQ(box.x0, 20) << row.note;
    EXPECT_EQ(box.x1, row.x1) << row.note;
    EXPECT_EQ(box.y0, row.y0) << row.note;
    EXPECT_EQ(box.y1, row.y1) << row.note;
    EXPECT_EQ(box.halfWidth, row.halfWidth) << row.note;
    EXPECT_EQ(box.halfHeight, row.halfHeight) << row.note;
    EXPECT_EQ(box.centreX, row.centreX) << row.note;
    EXPECT_EQ(box.centreY, row.centreY) << row.note;
    // The height comes back from a division, so a few units in the last place are allowed here;
    // the pixel values must match exactly.
    EXPECT_DOUBLE_EQ(height, row.heightAfter) << row.note;
    // An even height puts centreY on a whole pixel row with equal halves above and below.
    EXPECT_EQ(box.heightPx % 2, 0) << row.note;
  }
}

// The operation-log lines that draw writes on a fresh headless display.
template <class Draw>
std::string operationsOf(Draw draw) {
  // The display keeps a pointer to this log, so the log is declared first and thus destroyed last.
  StringLog log;
  DisplayOptions options;
  options.headless = true;
  options.recorders = {&log.log};
  Display display(options);
  // Setting up the display already writes to the log. Its length at this point marks where the
  // lines of draw begin.
  const std::size_t setUp = log.str().size();
  draw(display);
  display.finishRecording();
  return log.str().substr(setUp);
}

TEST(DrawFrame, WalksAroundTheBoxFromTheBottomLeft) {
  double height = 16 * 730.0 / 768;
  const PlotBox box = makePlotBox(25, height);
  // Rows grow downward, so 648 is the bottom edge. Each line starts where the one before ended,
  // and the last returns to the start.
  EXPECT_EQ(operationsOf([&](Display& display) { drawFrame(display, box); }),
            "line 20 648 1020 648\n"
            "line 1020 648 1020 40\n"
            "line 1020 40 20 40\n"
            "line 20 40 20 648\n");
}

TEST(DrawZeroLines, DottedCentreLinesThenSolid) {
  struct Row {
    double width, height;
    bool withVertical;
    int32_t solidWidth;
    std::string expected;
    const char* note;
  };
  // The closing style and width are part of the expected text, because they remain set for
  // whatever is drawn next. In the second row 25.025 cm are 1001 pixels, so the vertical line
  // stands at 520 where the exact middle is 520.5.
  const Row rows[] = {
      {25, 16 * 730.0 / 768, false, 3, "style dotted\nwidth 1\nline 20 344 1020 344\nstyle solid\nwidth 3\n",
       "kalvane: horizontal only, lw 3"},
      {25.025, 16, true, 1,
       "style dotted\nwidth 1\nline 20 360 1021 360\nline 520 40 520 680\nstyle solid\nwidth 1\n",
       "duvesk: both lines; odd width puts centreX left of the true centre"},
  };
  for (const Row& row : rows) {
    double height = row.height;
    const PlotBox box = makePlotBox(row.width, height);
    const std::string operations = operationsOf(
        [&](Display& display) { drawZeroLines(display, box, row.withVertical, row.solidWidth); });
    EXPECT_EQ(operations, row.expected) << row.note;
  }
}

}  // namespace
}  // namespace plot
