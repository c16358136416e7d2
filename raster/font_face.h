// The embedded DejaVu Sans Mono as FreeType renders it: the face at one
// resolution, its metrics at a size and each glyph's 8-bit coverage, hinted by
// the face's own instructions. The font (font.h) draws with it, and the build
// runs it once to make the glyphs prepared for the programs' text sizes
// (prepared_glyphs.h), which the font then takes without starting FreeType.
// Knows nothing of any window library or framebuffer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace plot {

// A size of the face at a resolution, in whole pixels but for the em.
struct FaceMetrics {
  int32_t ascender = 0;    // from the top of the line box down to the baseline
  int32_t lineHeight = 1;  // the face's line spacing, rounded up
  int32_t cellWidth = 1;   // the advance of a character cell (the face is monospaced)
  double emPixels = 0;     // the em (10 points at 96 dots per inch: 13.33)

  bool operator==(const FaceMetrics&) const = default;
};

// Where a glyph's coverage (width x rows, row after row) lies against the cell's
// origin on the baseline, and the part of it with any ink.
struct GlyphShape {
  int32_t left = 0;  // from the cell's origin to the first column
  int32_t top = 0;   // from the baseline up to the first row
  int32_t width = 0;
  int32_t rows = 0;
  // The columns and rows of the coverage with any ink (inkLeft > inkRight: none).
  int32_t inkLeft = 0;
  int32_t inkRight = -1;
  int32_t inkTop = 0;
  int32_t inkBottom = -1;

  bool operator==(const GlyphShape&) const = default;
};

// The face at dotsPerInch. Sizes are in 26.6 fixed-point points (10 points is
// 640, 8.25 points 528).
class FontFace {
 public:
  // Throws std::runtime_error when FreeType cannot start or load the face.
  explicit FontFace(uint32_t dotsPerInch);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  FaceMetrics metrics(int32_t size);
  // The glyph of code point cp at size, its coverage (0 none .. 255 full) into
  // coverage, which is resized to width * rows. A glyph that cannot be loaded
  // or rendered has no pixels; a code point the face lacks gives its
  // missing-glyph box.
  GlyphShape render(int32_t size, char32_t cp, std::vector<uint8_t>& coverage);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plot
