// The pixel geometry of the plot box and its frame. The box is where the road of
// a trace ends (conventions.h): toPixel maps values into it.
#pragma once

#include <cstdint>

namespace plot {

class Display;

struct PlotBox {
  int32_t widthPx = 0;    // width * 40, halves to even
  int32_t heightPx = 0;   // 2 * floor(height * 20 + 0.5), always even
  int32_t x0 = 20;        // left edge
  int32_t x1 = 20;        // right edge, 20 + widthPx
  int32_t y0 = 40;        // top edge
  int32_t y1 = 40;        // bottom edge, 40 + heightPx
  int32_t halfWidth = 0;  // widthPx / 2, halves to even
  double halfHeight = 0;  // heightPx / 2, a whole number
  int32_t centreX = 20;   // (x0 + x1) / 2, halves to even
  double centreY = 40;    // (y0 + y1) / 2, a whole number
};

// The box for a plot size in centimetres; height is replaced by the re-derived
// height heightPx / 40. Width 25, height 15.2083 gives widthPx 1000, heightPx 608,
// x1 1020, y1 648, halfHeight 304, centreY 344, and height 15.2.
PlotBox makePlotBox(double width, double& height);

// The four edges: bottom left to right, right bottom to top, top right to left,
// left top to bottom, in the current style, width and colour.
void drawFrame(Display& display, const PlotBox& box);

// Dotted width-1 line through centreY (and through centreX when withVertical),
// then solid style with width solidWidth.
void drawZeroLines(Display& display, const PlotBox& box, bool withVertical, int32_t solidWidth);

}  // namespace plot
