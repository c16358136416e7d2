// Glyphs prepared when the program is built: the printable ASCII characters of
// the text sizes the programs draw at 96 dots per inch, as FontFace
// (font_face.h) renders them, so that a run whose text stays within them
// starts no FreeType, loads no face and hints nothing. The build's
// make-prepared-glyphs writes the tables (prepared_glyphs.cpp in the build tree)
// with the very FontFace the font falls back on; tests/raster/font_test.cpp
// proves each glyph and size equal to what FreeType renders.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "raster/font_face.h"

namespace plot {

// The sizes prepared, each (dots per inch, 26.6 points): the console's and
// duvesk's plot text at 10 points, kalvane's plot text at 8.25 points, on the
// screen (a picture drawn larger, plotrender --scale, renders its own).
struct PreparedSizeKey {
  uint32_t dotsPerInch = 0;
  int32_t size = 0;
};
inline constexpr std::array<PreparedSizeKey, 2> preparedSizeKeys = {{{96, 640}, {96, 528}}};

// The code points prepared at each size: the printable ASCII characters.
inline constexpr char32_t firstPreparedCodePoint = 0x20;
inline constexpr char32_t lastPreparedCodePoint = 0x7E;
inline constexpr std::size_t preparedGlyphCount = lastPreparedCodePoint - firstPreparedCodePoint + 1;

struct PreparedGlyph {
  GlyphShape shape;
  uint32_t offset = 0;  // of its width * rows coverage bytes in the size's coverage
};

struct PreparedSize {
  PreparedSizeKey key;
  FaceMetrics metrics;
  std::array<PreparedGlyph, preparedGlyphCount> glyphs;  // code point firstPreparedCodePoint + k at k
  const uint8_t* coverage = nullptr;
};

// Every prepared size, in the order of preparedSizeKeys.
std::span<const PreparedSize> preparedSizes();

// The size prepared for (dotsPerInch, size), or null.
inline const PreparedSize* findPreparedSize(uint32_t dotsPerInch, int32_t size) {
  for (const PreparedSize& s : preparedSizes()) {
    if (s.key.dotsPerInch == dotsPerInch && s.key.size == size) return &s;
  }
  return nullptr;
}

}  // namespace plot
