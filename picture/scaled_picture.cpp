// The picture drawn k times larger (scaled_picture.h).
//
// Sections:
//   1. Lines: the end pixels and the pen at k times, and the cut of lines that reach
//      beyond the int32 range there
//   2. Text, clears and the picture
#include "picture/scaled_picture.h"

#include <algorithm>
#include <cmath>

#include "base/convert.h"

namespace plot {
namespace {

__extension__ typedef __int128 Int128;

// ---------------------------------------------------------------------------
// 1. Lines
// ---------------------------------------------------------------------------

struct Ends {
  int64_t x1 = 0;
  int64_t y1 = 0;
  int64_t x2 = 0;
  int64_t y2 = 0;
};

bool inInt32(int64_t v) { return v >= int32Min && v <= int32Max; }

// The steps i (0 .. n) of a line whose coordinate start + step * i (step +1 or -1)
// lies within lo .. hi.
void stepsWithin(int64_t start, int64_t step, int64_t lo, int64_t hi, int64_t& first, int64_t& last) {
  const int64_t from = step > 0 ? lo - start : start - hi;
  const int64_t to = step > 0 ? hi - start : start - lo;
  first = std::max(first, from);
  last = std::min(last, to);
}

// The part of the line from (x1, y1) to (x2, y2) whose pen squares, reach pixels
// around each step, can touch the width x height picture; false when none can.
// The line's steps along its major axis are those of the rasterizer (raster.h): step
// i lies at the minor offset floor(i d / n + 1/2). The part kept runs from step i0
// to step i1 of them, i0 a multiple of stride, so that a dotted line's dots stay
// where they were; the part is drawn as a line of its own, whose minor offsets may
// round differently by a pixel.
bool cutToReach(Ends& e, int64_t reach, int64_t width, int64_t height, int64_t stride) {
  const int64_t dx = e.x2 - e.x1;
  const int64_t dy = e.y2 - e.y1;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const int64_t a1 = xMajor ? e.x1 : e.y1;
  const int64_t b1 = xMajor ? e.y1 : e.x1;
  const int64_t da = xMajor ? dx : dy;
  const int64_t db = xMajor ? dy : dx;
  const int64_t n = std::llabs(da);
  const int64_t sa = da < 0 ? -1 : 1;
  const int64_t aSize = xMajor ? width : height;
  const int64_t bSize = xMajor ? height : width;

  int64_t first = 0;
  int64_t last = n;
  stepsWithin(a1, sa, -reach, aSize - 1 + reach, first, last);
  if (n > 0 && db != 0) {
    // The minor coordinate moves db / n a step: the steps within the reach, a step
    // more on either side for the rounding.
    const double slope = static_cast<double>(db) / static_cast<double>(n);
    const double lo = static_cast<double>(-reach - 1 - b1) / slope;
    const double hi = static_cast<double>(bSize + reach - b1) / slope;
    const double from = std::floor(std::min(lo, hi)) - 1;
    const double to = std::ceil(std::max(lo, hi)) + 1;
    if (from > static_cast<double>(last) || to < static_cast<double>(first)) return false;
    first = std::max(first, saturateToInt64(from));
    last = std::min(last, saturateToInt64(to));
  } else if (b1 < -reach || b1 > bSize - 1 + reach) {
    return false;
  }
  if (first > last) return false;
  first -= first % stride;

  const auto pointAt = [&](int64_t i, int64_t& x, int64_t& y) {
    const int64_t a = a1 + sa * i;
    const int64_t b =
        n == 0 ? b1 : b1 + static_cast<int64_t>(floorDiv(Int128{2} * i * db + n, Int128{2} * n));
    x = xMajor ? a : b;
    y = xMajor ? b : a;
  };
  Ends cut;
  pointAt(first, cut.x1, cut.y1);
  pointAt(last, cut.x2, cut.y2);
  e = cut;
  return true;
}

}  // namespace

bool scaledPictureFits(int32_t width, int32_t height, int32_t scale) {
  if (width < 1 || height < 1 || scale < 1) return false;
  const int64_t w = int64_t{width} * scale;
  const int64_t h = int64_t{height} * scale;
  return w <= int32Max && h <= int32Max && w * h <= largestScaledPixels;
}

bool scaledPageFits(const InkBox& page) {
  const int64_t w = page.width();
  const int64_t h = page.height();
  return w >= 1 && h >= 1 && w <= int32Max && h <= int32Max && w * h <= largestScaledPixels;
}

ScaledPicture::ScaledPicture(int32_t scale, const InkBox& page, Rgb background)
    : scale_(std::clamp(scale, 1, largestPictureScale)),
      originX_(page.left),
      originY_(page.top),
      framebuffer_(saturateToInt(std::max<int64_t>(page.width(), 1)),
                   saturateToInt(std::max<int64_t>(page.height(), 1)), background),
      background_(background),
      font_(std::make_unique<Font>(scale_)) {}

ScaledPicture::ScaledPicture(int32_t width, int32_t height, int32_t scale, Rgb background)
    : scale_(std::clamp(scale, 1, largestPictureScale)),
      framebuffer_(saturateToInt(int64_t{std::max(width, 1)} * scale_),
                   saturateToInt(int64_t{std::max(height, 1)} * scale_), background),
      background_(background),
      font_(std::make_unique<Font>(scale_)) {}

// Pixel x's block starts at k x; a pen of width w covers x - (w - 1) / 2 .. x + w / 2
// there, k w pixels from k (x - (w - 1) / 2) here, which is the square of width k w
// centred at that start plus (k w - 1) / 2. A pen wider than INT32_MAX / k (some
// 500 million pixels; kalvane's widest is 214748364) draws as that wide.
void ScaledPicture::line(const PaintedLine& painted) {
  const int64_t k = scale_;
  const int64_t width = std::clamp<int64_t>(painted.pen.width, 1, int32Max / k);
  const int32_t scaledWidth = saturateToInt(k * width);
  const bool dotted = painted.pen.style == LineStyle::dotted;
  const int32_t spacing = saturateToInt(k * std::max(painted.pen.dotSpacing, 1));
  const int64_t shift = (int64_t{scaledWidth} - 1) / 2 - k * ((width - 1) / 2);
  const int64_t sx = shift - originX_;
  const int64_t sy = shift - originY_;
  Ends e{k * painted.x1 + sx, k * painted.y1 + sy, k * painted.x2 + sx, k * painted.y2 + sy};
  if (!(inInt32(e.x1) && inInt32(e.y1) && inInt32(e.x2) && inInt32(e.y2))) {
    // The square reaches scaledWidth / 2 pixels from its centre; the picture is at
    // most 2^28 pixels, so the cut end points are well inside the int32 range.
    const int64_t reach = int64_t{scaledWidth} / 2 + 2;
    if (!cutToReach(e, reach, framebuffer_.width(), framebuffer_.height(), dotted ? spacing : 1)) return;
  }
  blank_ = false;
  lines_.setPen(framebuffer_, {painted.pen.colour, scaledWidth, painted.pen.style, spacing});
  lines_.segment(framebuffer_, saturateToInt(e.x1), saturateToInt(e.y1), saturateToInt(e.x2),
                 saturateToInt(e.y2));
}

// ---------------------------------------------------------------------------
// 2. Text, clears and the picture
// ---------------------------------------------------------------------------

void ScaledPicture::text(const PaintedText& painted) {
  if (painted.text.empty()) return;
  lines_.flush(framebuffer_);
  blank_ = false;
  const int64_t k = scale_;
  font_->setSize(painted.points);
  font_->drawTextOnGrid(framebuffer_, k * painted.x - originX_,
                        k * (int64_t{painted.y} + painted.ascender) - originY_, k * painted.cellWidth,
                        painted.text, painted.colour);
}

void ScaledPicture::clear(Rgb background, ClearCause) {
  lines_.forget();
  if (!blank_ || background != background_) framebuffer_.fill(background);
  background_ = background;
  blank_ = true;
}

const Framebuffer& ScaledPicture::framebuffer() {
  lines_.flush(framebuffer_);
  return framebuffer_;
}

}  // namespace plot
