// Helpers of the display tests: a framebuffer as rows of characters, so a failed
// comparison shows the picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/framebuffer.h"

namespace plot {

// One string per row: '#' for ink, '.' for white, 'o' for any other colour.
inline std::vector<std::string> picture(const Framebuffer& fb, Rgb ink) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < fb.height(); ++y) {
    std::string row;
    for (int32_t x = 0; x < fb.width(); ++x) {
      const Rgb p = fb.at(x, y);
      row += p == ink ? '#' : p == white ? '.' : 'o';
    }
    rows.push_back(row);
  }
  return rows;
}

// The w x h part of fb whose top-left corner is (x, y).
inline Framebuffer window(const Framebuffer& fb, int32_t x, int32_t y, int32_t w, int32_t h) {
  Framebuffer part(w, h);
  for (int32_t row = 0; row < h; ++row) {
    for (int32_t col = 0; col < w; ++col) {
      part.set(col, row, fb.at(x + col, y + row));
    }
  }
  return part;
}

inline int64_t countInk(const Framebuffer& fb, Rgb ink) {
  int64_t n = 0;
  for (const Rgb p : fb.pixels()) n += p == ink ? 1 : 0;
  return n;
}

}  // namespace plot
