// The in-memory picture that both display modes draw into: one 32-bit word per
// pixel, 0x00RRGGBB, rows from the top, y growing downward (base/conventions.h).
// Knows nothing of any window library.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/large_buffer.h"

namespace plot {

using Rgb = uint32_t;  // 0x00RRGGBB
using Pixels = std::vector<Rgb, LargeAllocator<Rgb>>;

inline constexpr Rgb white = 0xFFFFFF;

// The classic 16-colour palette, indexed 0 .. 15.
inline constexpr std::array<Rgb, 16> palette = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                                0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                                0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// A pixel of a framebuffer that steps by whole pixels: the walks of the rasterizer
// and the font, which cut themselves to the surface before they start. Pixel k of
// a cursor is the one k places further in row order (k = 1 the next to the right,
// k = width the one below). Debug builds check that every pixel read or written
// lies on the surface.
class PixelCursor {
 public:
  Rgb& operator[](int64_t k) const {
    assert(p_ + k >= first_ && p_ + k < end_);
    return p_[k];
  }
  void put(Rgb colour) const { (*this)[0] = colour; }
  // Pixels 0 .. count - 1 (count >= 1) set to colour.
  void putRun(int64_t count, Rgb colour) const {
    assert(count >= 1 && p_ >= first_ && p_ + count <= end_);
    std::fill_n(p_, count, colour);
  }
  void step(int64_t k) { p_ += k; }

 private:
  friend class Framebuffer;
#ifdef NDEBUG
  PixelCursor(Rgb* p, Rgb*, Rgb*) : p_(p) {}
#else
  PixelCursor(Rgb* p, Rgb* first, Rgb* end) : p_(p), first_(first), end_(end) {}
  Rgb* first_;
  Rgb* end_;
#endif
  Rgb* p_;
};

// width x height pixels, row after row. The size rule is kept here and nowhere
// else: the pixels always number width * height, so whoever draws needs only the
// bounds. A default framebuffer is empty (0 x 0, no pixels: a window display's
// before its window opens); every other one is at least 1 x 1.
class Framebuffer {
 public:
  Framebuffer() = default;
  // Filled with colour; sizes below 1 are taken as 1. The pixels are a large
  // buffer (large_buffer.h): a framebuffer of the screen is some 8 MB.
  Framebuffer(int32_t width, int32_t height, Rgb colour = white);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  bool empty() const { return pixels_.empty(); }
  bool contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  Rgb at(int32_t x, int32_t y) const {
    assert(contains(x, y));
    return pixels_[indexOf(x, y)];
  }
  void set(int32_t x, int32_t y, Rgb colour) {
    assert(contains(x, y));
    pixels_[indexOf(x, y)] = colour;
  }

  // The pixels row after row, width() * height() of them, for reading: every write
  // goes through set, fillRect, fill or a PixelCursor.
  const Rgb* data() const { return pixels_.data(); }
  const Pixels& pixels() const { return pixels_; }

  void fill(Rgb colour);
  // Columns left .. right of rows top .. bottom, cut to the surface first; bounds
  // anywhere in int64. Nothing when the rectangle misses the surface or is empty
  // (left > right or top > bottom).
  void fillRect(int64_t left, int64_t top, int64_t right, int64_t bottom, Rgb colour);

  // A cursor on pixel (x, y), which must lie on the surface.
  PixelCursor cursorAt(int64_t x, int64_t y);

 private:
  std::size_t indexOf(int32_t x, int32_t y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }

  int32_t width_ = 0;
  int32_t height_ = 0;
  Pixels pixels_;
};

inline void Framebuffer::fillRect(int64_t left, int64_t top, int64_t right, int64_t bottom, Rgb colour) {
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, int64_t{width_} - 1);
  bottom = std::min<int64_t>(bottom, int64_t{height_} - 1);
  // Off the surface, or nothing to fill (an empty framebuffer among them).
  if (left > right || top > bottom) return;
  Rgb* const pixels = pixels_.data();
  const int64_t stride = width_;
  const int64_t count = right - left + 1;
  int64_t at = top * stride + left;
  if (count == 1) {
    for (int64_t y = top; y <= bottom; ++y, at += stride) pixels[at] = colour;
    return;
  }
  for (int64_t y = top; y <= bottom; ++y, at += stride) std::fill_n(pixels + at, count, colour);
}

inline PixelCursor Framebuffer::cursorAt(int64_t x, int64_t y) {
  assert(x >= 0 && y >= 0 && x < width_ && y < height_);
  Rgb* const first = pixels_.data();
  return PixelCursor(first + y * width_ + x, first, first + pixels_.size());
}

}  // namespace plot
