// The in-memory picture (framebuffer.h).
#include "display/framebuffer.h"

#include <algorithm>

namespace plot {

// Keeps the picture as one block of rows, pixel (x, y) at y * width_ + x, which both fills write
// directly. Sizes are raised to at least 1, so the block holds at least one pixel.
Framebuffer::Framebuffer(int32_t width, int32_t height, Rgb colour)
    : width_(std::max<int32_t>(width, 1)), height_(std::max<int32_t>(height, 1)) {
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), colour);
}

void Framebuffer::fill(Rgb colour) { std::fill(pixels_.begin(), pixels_.end(), colour); }

void Framebuffer::fillRect(int64_t left, int64_t top, int64_t right, int64_t bottom, Rgb colour) {
  // The four bounds are inclusive and cut to the surface in 64 bits: at width 100, columns -5 to
  // 200 become 0 to 99.
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, int64_t{width_} - 1);
  bottom = std::min<int64_t>(bottom, int64_t{height_} - 1);
  // Off the surface, or nothing to fill (an empty framebuffer among them).
  if (left > right || top > bottom) return;
  Rgb* const first = pixels_.data() + left;
  if (left == right) {
    for (int64_t y = top; y <= bottom; ++y) first[y * width_] = colour;
    return;
  }
  for (int64_t y = top; y <= bottom; ++y) std::fill_n(first + y * width_, right - left + 1, colour);
}

}  // namespace plot
