// Text rendering with FreeType from the DejaVu Sans Mono face embedded in the
// binary, at 96 dots per inch (10 pt is 13.33 px). Text is placed by the top-left
// corner of its line box, painted transparently (only glyph pixels, blended by
// their coverage) in one colour, UTF-8 decoded (an invalid byte shows as '?'),
// clipped at the framebuffer edges. Knows nothing of any window library.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "framebuffer.h"

namespace plot {

class Font {
 public:
  Font();
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Text size in points; sizes are cached, so switching back and forth is cheap.
  void setSize(double points);
  double size() const;

  // Line spacing at the current size, rounded up to whole pixels.
  int32_t lineHeight() const;
  // Advance of one character cell (the face is monospaced), whole pixels.
  int32_t cellWidth() const;

  // Draws text with the top-left corner of its line box at (x, y); returns the
  // advance in pixels (cells times cellWidth).
  int32_t drawText(Framebuffer& fb, int32_t x, int32_t y, std::string_view utf8, Rgb colour);

  // Number of character cells that text occupies (code points; an invalid byte is one cell).
  static int32_t cellCount(std::string_view utf8);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plot
