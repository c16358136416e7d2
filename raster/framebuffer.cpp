// The in-memory picture (framebuffer.h).
#include "raster/framebuffer.h"

#include <algorithm>

namespace plot {

Framebuffer::Framebuffer(int32_t width, int32_t height, Rgb colour)
    : width_(std::max<int32_t>(width, 1)), height_(std::max<int32_t>(height, 1)) {
  // Counts from the clamped members, not the parameters, and multiplies as std::size_t: 50000 x
  // 50000 is 2500000000 pixels, more than int32_t holds.
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), colour);
}

void Framebuffer::fill(Rgb colour) { std::fill(pixels_.begin(), pixels_.end(), colour); }

}  // namespace plot
