// The pixel geometry of the plot box, its frame and its zero lines.
#include "core/plot_box.h"

#include <algorithm>
#include <cmath>

#include "base/conventions.h"
#include "base/convert.h"
#include "display/display.h"

namespace plot {

PlotBox makePlotBox(double width, double& height) {
  PlotBox box;
  box.widthPx = roundHalfEven(width * pixelsPerCm);
  // Half the height rounded with halves up, then doubled; the half is kept in
  // range so that heightPx stays even even when it saturates.
  const int64_t half =
      std::clamp<int64_t>(floorToInt(height * (pixelsPerCm / 2) + 0.5), int32Min / 2, int32Max / 2);
  box.heightPx = saturateToInt(2 * half);
  height = box.heightPx / static_cast<double>(pixelsPerCm);
  box.halfHeight = box.heightPx / 2.0;
  box.halfWidth = roundHalfEven(box.widthPx / 2.0);
  box.x0 = leftMargin;
  box.x1 = saturateToInt(int64_t{leftMargin} + box.widthPx);
  box.centreX = roundHalfEven((static_cast<double>(box.x0) + box.x1) / 2.0);
  box.y1 = saturateToInt(int64_t{topMargin} + box.heightPx);
  box.y0 = saturateToInt(int64_t{box.y1} - box.heightPx);  // topMargin unless y1 saturated
  box.centreY = (static_cast<double>(box.y0) + box.y1) / 2.0;
  return box;
}

void drawFrame(Display& display, const PlotBox& box) {
  display.drawLine(box.x0, box.y1, box.x1, box.y1);  // bottom, left to right
  display.drawLine(box.x1, box.y1, box.x1, box.y0);  // right, bottom to top
  display.drawLine(box.x1, box.y0, box.x0, box.y0);  // top, right to left
  display.drawLine(box.x0, box.y0, box.x0, box.y1);  // left, top to bottom
}

void drawZeroLines(Display& display, const PlotBox& box, bool withVertical, int32_t solidWidth) {
  display.setLineStyle(LineStyle::dotted);
  display.setLineWidth(1);
  display.drawLine(box.x0, box.centreY, box.x1, box.centreY);
  if (withVertical) display.drawLine(box.centreX, box.y0, box.centreX, box.y1);
  display.setLineStyle(LineStyle::solid);
  display.setLineWidth(solidWidth);
}

}  // namespace plot
