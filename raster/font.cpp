// Text rendering (font.h).
//
// Sections:
//   1. UTF-8 decoding
//   2. The face and its sizes: metrics and the glyph cache of each size
//   3. Drawing: coverage blended into the framebuffer, clipped at its edges
//
// Glyphs are hinted by the face's own instructions and rendered once per size as 8-bit
// coverage; a size keeps a table for ASCII and a map for the rest, so drawing a label
// costs a few table look-ups and the blending of its pixels. The sizes prepared at
// build time (prepared_glyphs.h) come with their ASCII glyphs; FreeType starts
// (font_face.h) only for a size or a glyph that is not prepared.
#include "raster/font.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/convert.h"
#include "raster/font_face.h"
#include "raster/prepared_glyphs.h"

extern "C" const unsigned char plot_embedded_font[];
extern "C" const unsigned char plot_embedded_font_end[];

namespace plot {

// ---------------------------------------------------------------------------
// 1. UTF-8 decoding
// ---------------------------------------------------------------------------

char32_t nextCodePoint(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) -> uint32_t { return static_cast<unsigned char>(text[i]); };
  const uint32_t lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  // The length of the sequence and the range of its second byte (which rules out
  // overlong forms, surrogates and values above U+10FFFF).
  int length = 0;
  uint32_t secondLow = 0x80;
  uint32_t secondHigh = 0xBF;
  uint32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) secondLow = 0xA0;
    if (lead == 0xED) secondHigh = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) secondLow = 0x90;
    if (lead == 0xF4) secondHigh = 0x8F;
  } else {
    ++pos;
    return invalidCodePoint;
  }
  if (text.size() - pos < static_cast<std::size_t>(length)) {
    ++pos;
    return invalidCodePoint;
  }
  for (int k = 1; k < length; ++k) {
    const uint32_t next = byte(pos + static_cast<std::size_t>(k));
    const uint32_t low = k == 1 ? secondLow : 0x80;
    const uint32_t high = k == 1 ? secondHigh : 0xBF;
    if (next < low || next > high) {
      ++pos;
      return invalidCodePoint;
    }
    value = (value << 6) | (next & 0x3F);
  }
  pos += static_cast<std::size_t>(length);
  return value;
}

std::string metadataText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t cp = nextCodePoint(text, pos);
    if (cp == invalidCodePoint) {
      out += '?';
    } else if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
      out += ' ';
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}

int32_t Font::cellCount(std::string_view utf8) {
  int64_t cells = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    nextCodePoint(utf8, pos);
    ++cells;
  }
  return saturateToInt(cells);
}

// ---------------------------------------------------------------------------
// 2. The face and its sizes
// ---------------------------------------------------------------------------

namespace {

constexpr double minPoints = 1;
constexpr double maxPoints = 400;
constexpr uint32_t dotsPerInch = 96;
constexpr int32_t largestScale = 64;

// Text colour over the background by coverage a (0 .. 255), per channel, rounded.
inline Rgb blend(Rgb background, Rgb text, uint32_t a) {
  if (a == 255) return text;
  const uint32_t b = 255 - a;
  Rgb out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t t = (text >> shift) & 0xFF;
    const uint32_t g = (background >> shift) & 0xFF;
    out |= ((t * a + g * b + 127) / 255) << shift;
  }
  return out;
}

// The text colour over white by every coverage: blend(white, colour, a) at a.
// Text falls mostly on white (the console, the labels around the box), where a
// pixel then takes one look-up and no branch on its coverage.
struct OverWhite {
  Rgb colour = 0;
  std::array<Rgb, 256> blended{};
  explicit OverWhite(Rgb c) : colour(c) {
    for (uint32_t a = 0; a < 256; ++a) blended[a] = blend(white, c, a);
  }
};

struct Glyph {
  bool loaded = false;
  GlyphShape shape;
  const uint8_t* coverage = nullptr;  // shape.rows * shape.width: prepared, or owned
  std::vector<uint8_t> owned;         // a glyph FreeType rendered in this run
};

struct SizeTable {
  FaceMetrics metrics;
  std::array<Glyph, 128> ascii;
  std::unordered_map<char32_t, Glyph> others;
};

}  // namespace

struct Font::Impl {
  uint32_t dpi = dotsPerInch;
  bool usePrepared = true;
  std::unique_ptr<FontFace> face;  // started on the first size or glyph not prepared
  double points = 10;
  std::map<int32_t, SizeTable> sizes;  // by 26.6 points
  SizeTable* current = nullptr;
  std::optional<OverWhite> overWhite;  // of the last text colour drawn

  Impl(int32_t scale, Font::Glyphs glyphs)
      : dpi(dotsPerInch * static_cast<uint32_t>(std::clamp(scale, 1, largestScale))),
        usePrepared(glyphs == Font::Glyphs::prepared) {}

  FontFace& freeType() {
    if (!face) face = std::make_unique<FontFace>(dpi);
    return *face;
  }

  void select(double newPoints) {
    points = newPoints;
    const int32_t key = roundHalfEven(newPoints * 64);
    auto [it, added] = sizes.try_emplace(key);
    current = &it->second;
    if (!added) return;
    const PreparedSize* prepared = usePrepared ? findPreparedSize(dpi, key) : nullptr;
    if (prepared == nullptr) {
      current->metrics = freeType().metrics(key);
      return;
    }
    current->metrics = prepared->metrics;
    for (std::size_t k = 0; k < preparedGlyphCount; ++k) {
      Glyph& g = current->ascii[firstPreparedCodePoint + k];
      g.loaded = true;
      g.shape = prepared->glyphs[k].shape;
      g.coverage = prepared->coverage + prepared->glyphs[k].offset;
    }
  }

  const Glyph& glyph(char32_t cp) {
    Glyph& g = cp < 128 ? current->ascii[cp] : current->others[cp];
    if (!g.loaded) {
      g.shape = freeType().render(roundHalfEven(points * 64), cp, g.owned);
      g.coverage = g.owned.data();
      g.loaded = true;
    }
    return g;
  }
};

std::span<const unsigned char> embeddedFontBytes() {
  return {plot_embedded_font, static_cast<std::size_t>(plot_embedded_font_end - plot_embedded_font)};
}

Font::Font(int32_t scale, Glyphs glyphs) : impl_(std::make_unique<Impl>(scale, glyphs)) { impl_->select(10); }
Font::~Font() = default;

void Font::setSize(double points) {
  if (std::isnan(points)) return;
  impl_->select(std::clamp(points, minPoints, maxPoints));
}

double Font::size() const { return impl_->points; }
int32_t Font::lineHeight() const { return impl_->current->metrics.lineHeight; }
int32_t Font::ascender() const { return impl_->current->metrics.ascender; }
int32_t Font::cellWidth() const { return impl_->current->metrics.cellWidth; }
double Font::emPixels() const { return impl_->current->metrics.emPixels; }

// ---------------------------------------------------------------------------
// 3. Drawing
// ---------------------------------------------------------------------------

namespace {

void paintGlyph(Framebuffer& fb, const Glyph& glyph, int64_t originX, int64_t baseline,
                const OverWhite& ink) {
  const Rgb colour = ink.colour;
  const GlyphShape& g = glyph.shape;
  const int64_t gx = originX + g.left;
  const int64_t gy = baseline - g.top;
  const int64_t colFrom = std::max<int64_t>(0, -gx);
  const int64_t colTo = std::min<int64_t>(g.width, int64_t{fb.width()} - gx);
  const int64_t rowFrom = std::max<int64_t>(0, -gy);
  const int64_t rowTo = std::min<int64_t>(g.rows, int64_t{fb.height()} - gy);
  // Off the surface (or an empty glyph).
  if (colFrom >= colTo || rowFrom >= rowTo) return;
  for (int64_t row = rowFrom; row < rowTo; ++row) {
    const uint8_t* src = glyph.coverage + row * g.width;
    const PixelCursor dst = fb.cursorAt(gx + colFrom, gy + row);
    for (int64_t col = colFrom; col < colTo; ++col) {
      const uint32_t a = src[col];
      Rgb& pixel = dst[col - colFrom];
      if (pixel == white) {
        pixel = ink.blended[a];
      } else if (a != 0) {
        pixel = blend(pixel, colour, a);
      }
    }
  }
}

}  // namespace

int32_t Font::drawText(Framebuffer& fb, int32_t x, int32_t y, std::string_view utf8, Rgb colour) {
  const int64_t cell = impl_->current->metrics.cellWidth;
  const int64_t cells =
      drawTextOnGrid(fb, x, int64_t{y} + impl_->current->metrics.ascender, cell, utf8, colour);
  return saturateToInt(cells * cell);
}

InkBox Font::inkBox(int64_t x, int64_t y, std::string_view utf8) {
  return inkOnGrid(x, y + impl_->current->metrics.ascender, impl_->current->metrics.cellWidth, utf8);
}

InkBox Font::inkOnGrid(int64_t x, int64_t baseline, int64_t cell, std::string_view utf8) {
  InkBox box;
  int64_t cells = 0;
  for (std::size_t pos = 0; pos < utf8.size(); ++cells) {
    char32_t cp = nextCodePoint(utf8, pos);
    if (cp == invalidCodePoint) cp = U'?';
    if (cp < 0x20 || cp == 0x7F) continue;
    const GlyphShape& g = impl_->glyph(cp).shape;
    if (g.inkLeft > g.inkRight) continue;
    const int64_t gx = x + cells * cell + g.left;
    const int64_t gy = baseline - g.top;
    const InkBox glyph{gx + g.inkLeft, gy + g.inkTop, gx + g.inkRight, gy + g.inkBottom};
    if (box.empty()) {
      box = glyph;
      continue;
    }
    box.left = std::min(box.left, glyph.left);
    box.top = std::min(box.top, glyph.top);
    box.right = std::max(box.right, glyph.right);
    box.bottom = std::max(box.bottom, glyph.bottom);
  }
  return box;
}

int64_t Font::drawTextOnGrid(Framebuffer& fb, int64_t x, int64_t baseline, int64_t cell,
                             std::string_view utf8, Rgb colour) {
  const bool canDraw = !fb.empty();
  int64_t cells = 0;
  for (std::size_t pos = 0; pos < utf8.size(); ++cells) {
    char32_t cp = nextCodePoint(utf8, pos);
    if (!canDraw) continue;
    if (cp == invalidCodePoint) cp = U'?';
    // Control characters take their cell and show nothing.
    if (cp < 0x20 || cp == 0x7F) continue;
    if (!impl_->overWhite || impl_->overWhite->colour != colour) impl_->overWhite.emplace(colour);
    paintGlyph(fb, impl_->glyph(cp), x + cells * cell, baseline, *impl_->overWhite);
  }
  return cells;
}

}  // namespace plot
