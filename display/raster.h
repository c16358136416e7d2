// Our own line rasterizer over a Framebuffer.
//
// Rules: end points are integer pixels (the caller rounds reals as floor(v + 0.5));
// both end pixels are drawn; the line steps one pixel at a time along its major
// axis; a pen of width w > 1 is a square of w x w pixels covering
// x - (w - 1) / 2 .. x + w / 2 (likewise in y); dotted lines draw one pixel, skip
// two, counted along the major axis from the first end point. Everything is
// clipped to the framebuffer before it is rasterized, so a line costs what its
// visible part costs, whatever its end points.
//
// The major axis is the one of the larger extent (x when both are equal). Of n
// steps along it, step i (0 .. n) lies at the minor offset floor(i * d / n + 1/2)
// from the first end point, d being the signed minor extent: the exact position
// rounded to the nearest pixel, halves to the larger coordinate. The rule gives the
// same pixels from either end; only the dotted phase depends on the direction.
// (0, 1) to (4, 2) draws (0,1) (1,1) (2,2) (3,2) (4,2).
#pragma once

#include <cstdint>

#include "framebuffer.h"

namespace plot {

enum class LineStyle { solid, dotted };

struct LinePen {
  Rgb colour = 0;
  int32_t width = 1;  // values below 1 draw as 1
  LineStyle style = LineStyle::solid;
};

void rasterLine(Framebuffer& fb, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const LinePen& pen);

}  // namespace plot
