// Text rendering with FreeType from the DejaVu Sans Mono face embedded in the
// binary, at 96 dots per inch (10 pt is 13.33 px). Text is placed by the top-left
// corner of its line box, painted transparently (only glyph pixels, blended by
// their coverage) in one colour, UTF-8 decoded (an invalid byte shows as '?'),
// clipped at the framebuffer edges. Knows nothing of any window library.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "raster/framebuffer.h"

namespace plot {

// What nextCodePoint gives for a byte that does not start a valid UTF-8 sequence.
inline constexpr char32_t invalidCodePoint = 0xFFFFFFFF;

// Decodes the code point that starts at byte pos of text and moves pos behind it.
// Strict UTF-8: overlong forms, surrogates, values above U+10FFFF and cut-off
// sequences are invalid; an invalid byte gives invalidCodePoint and moves pos by one
// byte, so every byte of text belongs to exactly one character.
// nextCodePoint("\xC3\xA9x", pos = 0) is U+00E9 with pos 2; "\xC3x" gives
// invalidCodePoint with pos 1. pos must be below text.size().
char32_t nextCodePoint(std::string_view text, std::size_t& pos);

// text as valid UTF-8 for a file's metadata (a PNG's texts, an SVG or PDF title):
// an invalid byte becomes '?', a control character (below U+0020, U+007F to
// U+009F) a blank. metadataText("a\tb\xFF") is "a b?".
std::string metadataText(std::string_view text);

// The embedded face's file, for a back end that hands the same face to another library.
std::span<const unsigned char> embeddedFontBytes();

// The pixels a text covers with ink: every pixel its glyphs give any coverage,
// columns left .. right of rows top .. bottom, wherever they fall (past the
// framebuffer's edges too). Empty (left > right) when no glyph has ink: an empty
// text, blanks, control characters.
struct InkBox {
  int64_t left = 0;
  int64_t top = 0;
  int64_t right = -1;
  int64_t bottom = -1;

  bool empty() const { return left > right || top > bottom; }
  int64_t width() const { return empty() ? 0 : right - left + 1; }
  int64_t height() const { return empty() ? 0 : bottom - top + 1; }
  // Grows to hold other too (an empty other changes nothing).
  void take(const InkBox& other) {
    if (other.empty()) return;
    if (empty()) {
      *this = other;
      return;
    }
    left = left < other.left ? left : other.left;
    top = top < other.top ? top : other.top;
    right = right > other.right ? right : other.right;
    bottom = bottom > other.bottom ? bottom : other.bottom;
  }
  // The part within limit (empty when none).
  InkBox within(const InkBox& limit) const {
    const InkBox cut{left > limit.left ? left : limit.left, top > limit.top ? top : limit.top,
                     right < limit.right ? right : limit.right,
                     bottom < limit.bottom ? bottom : limit.bottom};
    return cut.empty() ? InkBox{} : cut;
  }
};

class Font {
 public:
  // Where the glyphs of the sizes prepared at build time come from
  // (raster/prepared_glyphs.h): those tables (the default: such a run starts no
  // FreeType), or FreeType as for any other size, which draws the same pixels
  // (tests/raster/font_test.cpp).
  enum class Glyphs { prepared, rendered };

  // scale 1 renders at 96 dots per inch; scale k at 96 k, for a picture k times
  // larger (values below 1 count as 1). FreeType starts on the first size or
  // glyph that is not prepared, and throws std::runtime_error there if it
  // cannot.
  explicit Font(int32_t scale = 1, Glyphs glyphs = Glyphs::prepared);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Text size in points; sizes are cached, so switching back and forth is cheap.
  // Sizes are kept within 1 .. 400 points; NaN leaves the size unchanged.
  void setSize(double points);
  double size() const;

  // Line spacing at the current size, rounded up to whole pixels.
  int32_t lineHeight() const;
  // Distance from the top of the line box down to the baseline, whole pixels.
  int32_t ascender() const;
  // Advance of one character cell (the face is monospaced), whole pixels.
  int32_t cellWidth() const;
  // The em of the face at the current size, in pixels (10 points: 13.33).
  double emPixels() const;

  // Draws text with the top-left corner of its line box at (x, y); the baseline is
  // ascender pixels below y, and character k starts k cells to the right of x.
  // Control characters (below U+0020, and U+007F) are blank cells; a character the
  // face lacks shows the face's missing-glyph box. Returns the advance in pixels
  // (cells times cellWidth, saturated to int32).
  int32_t drawText(Framebuffer& fb, int32_t x, int32_t y, std::string_view utf8, Rgb colour);
  // The same on a grid given by the caller: character k's origin at
  // (x + k * cell, baseline). A picture k times larger draws the text of the smaller
  // one at k times its positions, so that its layout stays the smaller one's.
  // Returns the number of cells.
  int64_t drawTextOnGrid(Framebuffer& fb, int64_t x, int64_t baseline, int64_t cell, std::string_view utf8,
                         Rgb colour);

  // The ink box of what drawText(fb, x, y, utf8, colour) paints on a framebuffer
  // large enough to hold it all: the pixels with coverage, exactly.
  InkBox inkBox(int64_t x, int64_t y, std::string_view utf8);
  // The same for drawTextOnGrid(fb, x, baseline, cell, utf8, colour).
  InkBox inkOnGrid(int64_t x, int64_t baseline, int64_t cell, std::string_view utf8);

  // Number of character cells that text occupies (code points; an invalid byte is one cell).
  static int32_t cellCount(std::string_view utf8);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plot
