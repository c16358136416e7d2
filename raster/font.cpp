// Text rendering (font.h).
//
// Sections:
//   1. UTF-8 decoding
//   2. The face and its sizes: metrics and the glyph cache of each size
//   3. Drawing: coverage blended into the framebuffer, clipped at its edges
//
// Glyphs are hinted by the face's own instructions and rendered once per size as 8-bit
// coverage; a size keeps a table for ASCII and a map for the rest, so drawing a label
// costs a few table look-ups and the blending of its pixels.
#include "raster/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "base/convert.h"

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
constexpr FT_UInt dotsPerInch = 96;
constexpr int32_t largestScale = 64;
// The face's own hinting instructions, anti-aliased coverage.
constexpr FT_Int32 loadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;

struct Glyph {
  bool loaded = false;
  int32_t left = 0;  // from the cell's origin to the first column
  int32_t top = 0;   // from the baseline up to the first row
  int32_t width = 0;
  int32_t rows = 0;
  std::vector<uint8_t> coverage;  // rows * width, 0 (none) .. 255 (full)
  // The columns and rows of the bitmap with any coverage (inkLeft > inkRight: none).
  int32_t inkLeft = 0;
  int32_t inkRight = -1;
  int32_t inkTop = 0;
  int32_t inkBottom = -1;
};

struct SizeTable {
  int32_t ascender = 0;
  int32_t lineHeight = 0;
  int32_t cellWidth = 1;
  double emPixels = 0;
  std::array<Glyph, 128> ascii;
  std::unordered_map<char32_t, Glyph> others;
};

// 26.6 fixed point to whole pixels, rounded up, and to the nearest (halves up).
int32_t ceilPixels(FT_Pos v) {
  const int64_t q = int64_t{v} / 64;
  return saturateToInt(int64_t{v} % 64 > 0 ? q + 1 : q);
}
int32_t roundPixels(FT_Pos v) {
  const int64_t t = int64_t{v} + 32;
  const int64_t q = t / 64;
  return saturateToInt(t % 64 < 0 ? q - 1 : q);
}

}  // namespace

struct Font::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  FT_UInt dpi = dotsPerInch;
  double points = 10;
  FT_F26Dot6 faceSize = 0;  // the size the face is set to, 26.6 points
  std::map<FT_F26Dot6, SizeTable> sizes;
  SizeTable* current = nullptr;

  explicit Impl(int32_t scale) : dpi(dotsPerInch * static_cast<FT_UInt>(std::clamp(scale, 1, largestScale))) {
    if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("cannot start FreeType");
    const auto bytes = static_cast<FT_Long>(plot_embedded_font_end - plot_embedded_font);
    if (FT_New_Memory_Face(library, plot_embedded_font, bytes, 0, &face) != 0) {
      FT_Done_FreeType(library);
      throw std::runtime_error("cannot load the embedded font");
    }
  }
  ~Impl() {
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  void setFaceSize(FT_F26Dot6 size) {
    if (faceSize == size) return;
    FT_Set_Char_Size(face, 0, size, dpi, dpi);
    faceSize = size;
  }

  void select(double newPoints) {
    points = newPoints;
    const FT_F26Dot6 key = roundHalfEven(newPoints * 64);
    auto [it, added] = sizes.try_emplace(key);
    current = &it->second;
    if (!added) return;
    setFaceSize(key);
    const FT_Size_Metrics& m = face->size->metrics;
    current->ascender = std::max(ceilPixels(m.ascender), 0);
    current->lineHeight = std::max(ceilPixels(m.height), 1);
    current->emPixels = static_cast<double>(m.y_scale) / 65536.0 * face->units_per_EM / 64.0;
    if (FT_Load_Char(face, '0', loadFlags) == 0) {
      current->cellWidth = std::max(roundPixels(face->glyph->advance.x), 1);
    }
  }

  const Glyph& glyph(char32_t cp) {
    Glyph& g = cp < 128 ? current->ascii[cp] : current->others[cp];
    if (!g.loaded) render(g, cp);
    return g;
  }

  void render(Glyph& g, char32_t cp) {
    g.loaded = true;
    setFaceSize(roundHalfEven(points * 64));
    const FT_UInt index = FT_Get_Char_Index(face, cp);
    if (FT_Load_Glyph(face, index, loadFlags) != 0) return;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return;
    const FT_Bitmap& bm = face->glyph->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.buffer == nullptr) return;
    g.left = face->glyph->bitmap_left;
    g.top = face->glyph->bitmap_top;
    g.width = static_cast<int32_t>(bm.width);
    g.rows = static_cast<int32_t>(bm.rows);
    g.coverage.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.rows));
    const int32_t maxValue = std::max(bm.num_grays - 1, 1);
    for (int32_t row = 0; row < g.rows; ++row) {
      const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
      uint8_t* dst = g.coverage.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(g.width);
      for (int32_t col = 0; col < g.width; ++col) {
        dst[col] = static_cast<uint8_t>(src[col] * 255 / maxValue);
        if (dst[col] == 0) continue;
        if (g.inkLeft > g.inkRight) {
          g.inkLeft = g.inkRight = col;
          g.inkTop = g.inkBottom = row;
        }
        g.inkLeft = std::min(g.inkLeft, col);
        g.inkRight = std::max(g.inkRight, col);
        g.inkTop = std::min(g.inkTop, row);
        g.inkBottom = std::max(g.inkBottom, row);
      }
    }
  }
};

std::span<const unsigned char> embeddedFontBytes() {
  return {plot_embedded_font, static_cast<std::size_t>(plot_embedded_font_end - plot_embedded_font)};
}

Font::Font(int32_t scale) : impl_(std::make_unique<Impl>(scale)) { impl_->select(10); }
Font::~Font() = default;

void Font::setSize(double points) {
  if (std::isnan(points)) return;
  impl_->select(std::clamp(points, minPoints, maxPoints));
}

double Font::size() const { return impl_->points; }
int32_t Font::lineHeight() const { return impl_->current->lineHeight; }
int32_t Font::ascender() const { return impl_->current->ascender; }
int32_t Font::cellWidth() const { return impl_->current->cellWidth; }
double Font::emPixels() const { return impl_->current->emPixels; }

// ---------------------------------------------------------------------------
// 3. Drawing
// ---------------------------------------------------------------------------

namespace {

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

void paintGlyph(Framebuffer& fb, const Glyph& g, int64_t originX, int64_t baseline, Rgb colour) {
  const int64_t gx = originX + g.left;
  const int64_t gy = baseline - g.top;
  const int64_t colFrom = std::max<int64_t>(0, -gx);
  const int64_t colTo = std::min<int64_t>(g.width, int64_t{fb.width()} - gx);
  const int64_t rowFrom = std::max<int64_t>(0, -gy);
  const int64_t rowTo = std::min<int64_t>(g.rows, int64_t{fb.height()} - gy);
  // Off the surface (or an empty glyph).
  if (colFrom >= colTo || rowFrom >= rowTo) return;
  for (int64_t row = rowFrom; row < rowTo; ++row) {
    const uint8_t* src = g.coverage.data() + row * g.width;
    const PixelCursor dst = fb.cursorAt(gx + colFrom, gy + row);
    for (int64_t col = colFrom; col < colTo; ++col) {
      const uint32_t a = src[col];
      if (a != 0) dst[col - colFrom] = blend(dst[col - colFrom], colour, a);
    }
  }
}

}  // namespace

int32_t Font::drawText(Framebuffer& fb, int32_t x, int32_t y, std::string_view utf8, Rgb colour) {
  const int64_t cell = impl_->current->cellWidth;
  const int64_t cells = drawTextOnGrid(fb, x, int64_t{y} + impl_->current->ascender, cell, utf8, colour);
  return saturateToInt(cells * cell);
}

InkBox Font::inkBox(int64_t x, int64_t y, std::string_view utf8) {
  return inkOnGrid(x, y + impl_->current->ascender, impl_->current->cellWidth, utf8);
}

InkBox Font::inkOnGrid(int64_t x, int64_t baseline, int64_t cell, std::string_view utf8) {
  InkBox box;
  int64_t cells = 0;
  for (std::size_t pos = 0; pos < utf8.size(); ++cells) {
    char32_t cp = nextCodePoint(utf8, pos);
    if (cp == invalidCodePoint) cp = U'?';
    if (cp < 0x20 || cp == 0x7F) continue;
    const Glyph& g = impl_->glyph(cp);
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
    paintGlyph(fb, impl_->glyph(cp), x + cells * cell, baseline, colour);
  }
  return cells;
}

}  // namespace plot
