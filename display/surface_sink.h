// What the Display paints on its framebuffer, handed on as it is painted to back
// ends that draw the same picture elsewhere: a framebuffer k times larger
// (scaled_picture.h), a vector picture (vector_picture.h).
//
// Three operations reach the framebuffer: a line between two end pixels with the
// pen it is drawn with, a run of text painted at a pixel position (console prints,
// the echo of a keyboard line and drawText alike), and a clear to white. The
// Display calls the sink's functions at those points, after the pixels are known
// and in the order it paints them; a sink keeps whatever it needs of them, and
// nothing is handed on twice. Coordinates are the framebuffer's pixels
// (base/conventions.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "raster/framebuffer.h"
#include "raster/raster.h"

namespace plot {

// A line from end pixel (x1, y1) to (x2, y2), both drawn, with pen's square of
// width pen.width (below 1: 1) centred as raster.h sets out.
struct PaintedLine {
  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t x2 = 0;
  int32_t y2 = 0;
  Pen pen;
};

// Text painted with the top-left corner of its line box at pixel (x, y): character
// k's origin at (x + k * cellWidth, y + ascender), the baseline. Invalid UTF-8 bytes
// show as '?', control characters as blank cells (font.h).
struct PaintedText {
  int32_t x = 0;
  int32_t y = 0;
  int32_t ascender = 0;
  int32_t cellWidth = 1;
  double points = 10;   // the text size
  double emPixels = 0;  // the face's em at that size, pixels
  Rgb colour = 0;
  std::string_view text;
};

// A plain table of functions over one target; any of them may be null.
struct SurfaceSink {
  void* target = nullptr;
  void (*line)(void* target, const PaintedLine& line) = nullptr;
  void (*text)(void* target, const PaintedText& text) = nullptr;
  void (*clear)(void* target) = nullptr;
};

// The sink of an object with the member functions line, text and clear.
template <class Target>
SurfaceSink sinkTo(Target& target) {
  return {&target, [](void* t, const PaintedLine& l) { static_cast<Target*>(t)->line(l); },
          [](void* t, const PaintedText& p) { static_cast<Target*>(t)->text(p); },
          [](void* t) { static_cast<Target*>(t)->clear(); }};
}

}  // namespace plot
