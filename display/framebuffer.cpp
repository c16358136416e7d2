// The in-memory picture (framebuffer.h).
#include "framebuffer.h"

#include <algorithm>

namespace plot {

Framebuffer makeFramebuffer(int32_t width, int32_t height) {
  Framebuffer fb;
  fb.width = std::max<int32_t>(width, 1);
  fb.height = std::max<int32_t>(height, 1);
  fb.pixels.assign(static_cast<std::size_t>(fb.width) * static_cast<std::size_t>(fb.height), white);
  return fb;
}

void fillFramebuffer(Framebuffer& fb, Rgb colour) { std::fill(fb.pixels.begin(), fb.pixels.end(), colour); }

}  // namespace plot
