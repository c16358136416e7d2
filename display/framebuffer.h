// The in-memory picture that both display modes draw into: one 32-bit word per
// pixel, 0x00RRGGBB, rows from the top, y growing downward (base/conventions.h).
// Knows nothing of any window library.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <vector>

#include "large_buffer.h"

namespace plot {

using Rgb = uint32_t;  // 0x00RRGGBB
using Pixels = std::vector<Rgb, LargeAllocator<Rgb>>;

inline constexpr Rgb white = 0xFFFFFF;

// The classic 16-colour palette, indexed 0 .. 15.
inline constexpr std::array<Rgb, 16> palette = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                                0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                                0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

struct Framebuffer {
  int32_t width = 0;
  int32_t height = 0;
  Pixels pixels;  // width * height, row after row

  bool contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  Rgb at(int32_t x, int32_t y) const {
    assert(contains(x, y));
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// A white framebuffer; sizes below 1 are taken as 1. Its pixels are a large
// buffer (large_buffer.h): a framebuffer of the screen is some 8 MB.
Framebuffer makeFramebuffer(int32_t width, int32_t height);

void fillFramebuffer(Framebuffer& fb, Rgb colour);

}  // namespace plot
