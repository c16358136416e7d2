// The picture of a Display drawn k times larger (k = 2 .. 4), from what it paints
// (a recorder, display/recorder.h), by the same rasterizer and font: for
// print and high-density screens. At k = 1 it is the Display's own picture drawn
// a second time (plotrender --figure draws its PNG so, to leave the closing
// prompt out).
//
// Pixel (x, y) of the Display is the k x k block whose top-left corner is
// (k x, k y) here. A line keeps its end pixels' blocks: a pen of width w becomes one
// of width k w whose square covers exactly the blocks of the smaller square at the
// end points, and dotted lines keep their rhythm, a dot of k w every 3 k pixels.
// Text is rendered at k times the size (96 k dots per inch) on the smaller picture's
// grid: character origins and baseline at k times theirs, so the layout is the
// same. Clears fill the background colour they carry.
//
// End points anywhere in the int32 range are safe: a line whose scaled end points
// leave the int32 range is first cut to the part that can reach the picture (its
// dots keep their places). Pens are at most INT32_MAX / k pixels wide.
#pragma once

#include <cstdint>
#include <memory>

#include "display/recorder.h"
#include "raster/font.h"
#include "raster/framebuffer.h"
#include "raster/polyline.h"
#include "raster/raster.h"

namespace plot {

inline constexpr int32_t largestPictureScale = 4;
// The largest scaled picture, in pixels: as large as the largest screen (16384 x
// 16384), some 1 GiB of framebuffer.
inline constexpr int64_t largestScaledPixels = int64_t{1} << 28;

// Whether a width x height picture drawn scale times larger stays within
// largestScaledPixels (and each side within int32).
bool scaledPictureFits(int32_t width, int32_t height, int32_t scale);
// Whether a page of that box fits as well (each side within int32, the pixels
// within largestScaledPixels).
bool scaledPageFits(const InkBox& page);

class ScaledPicture final : public Recorder {
 public:
  // A picture of (scale width) x (scale height) in the colour background; scale is
  // clamped to 1 .. largestPictureScale. Throws std::bad_alloc when it cannot be
  // allocated; callers check scaledPictureFits first.
  ScaledPicture(int32_t width, int32_t height, int32_t scale, Rgb background = white);
  // The part page of the picture drawn scale times larger (its pixels, which may
  // reach beyond the Display's), in the colour background: the pixel at
  // (page.left, page.top) there is (0, 0) here. Callers check scaledPageFits first.
  ScaledPicture(int32_t scale, const InkBox& page, Rgb background);

  void segment(const RecordedSegment& segment) override { line(segment.painted); }
  void text(const PaintedText& text) override;
  void clear(Rgb background, ClearCause cause) override;
  // A line between end pixels with its pen, as segment() draws it.
  void line(const PaintedLine& line);

  int32_t scale() const { return scale_; }
  // The picture so far (the gathered segments drawn first).
  const Framebuffer& framebuffer();

 private:
  int32_t scale_ = 1;
  int64_t originX_ = 0;  // the page's corner in the picture scale_ times larger
  int64_t originY_ = 0;
  Framebuffer framebuffer_;
  Polyline lines_;
  bool blank_ = true;  // all background_: nothing drawn since it was made or cleared
  Rgb background_;
  std::unique_ptr<Font> font_;
};

}  // namespace plot
