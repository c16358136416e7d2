// The embedded face rendered by FreeType (font_face.h).
#include "raster/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "base/convert.h"

extern "C" const unsigned char plot_embedded_font[];
extern "C" const unsigned char plot_embedded_font_end[];

namespace plot {

namespace {

// The face's own hinting instructions, anti-aliased coverage.
constexpr FT_Int32 loadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;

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

// FreeType, loaded when the first face is made rather than with the program: a
// run that draws only prepared glyphs (prepared_glyphs.h) then loads neither it
// nor the libraries it brings along (bench/README.md has what that saves). The
// library is the one the build found, by its soname (PLOT_FREETYPE_SONAME), from
// the system's library path as the loader would take it at start; it stays
// loaded for the rest of the run.
struct FreeType {
  decltype(&FT_Init_FreeType) initFreeType;
  decltype(&FT_Done_FreeType) doneFreeType;
  decltype(&FT_New_Memory_Face) newMemoryFace;
  decltype(&FT_Done_Face) doneFace;
  decltype(&FT_Set_Char_Size) setCharSize;
  decltype(&FT_Load_Char) loadChar;
  decltype(&FT_Get_Char_Index) getCharIndex;
  decltype(&FT_Load_Glyph) loadGlyph;
  decltype(&FT_Render_Glyph) renderGlyph;
};

FreeType loadFreeType() {
  void* const library = ::dlopen(PLOT_FREETYPE_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = ::dlerror();
    throw std::runtime_error(std::string("cannot load FreeType: ") +
                             (why != nullptr ? why : PLOT_FREETYPE_SONAME));
  }
  const auto symbol = [library]<class F>(F& function, const char* name) {
    function = reinterpret_cast<F>(::dlsym(library, name));
    if (function == nullptr) throw std::runtime_error(std::string("cannot load FreeType: no ") + name);
  };
  FreeType calls{};
  symbol(calls.initFreeType, "FT_Init_FreeType");
  symbol(calls.doneFreeType, "FT_Done_FreeType");
  symbol(calls.newMemoryFace, "FT_New_Memory_Face");
  symbol(calls.doneFace, "FT_Done_Face");
  symbol(calls.setCharSize, "FT_Set_Char_Size");
  symbol(calls.loadChar, "FT_Load_Char");
  symbol(calls.getCharIndex, "FT_Get_Char_Index");
  symbol(calls.loadGlyph, "FT_Load_Glyph");
  symbol(calls.renderGlyph, "FT_Render_Glyph");
  return calls;
}

// Loaded once; a failed load throws and is tried again by the next face.
const FreeType& freeType() {
  static const FreeType calls = loadFreeType();
  return calls;
}

}  // namespace

struct FontFace::Impl {
  const FreeType& ft = freeType();
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  FT_UInt dpi = 0;
  FT_F26Dot6 faceSize = 0;  // the size the face is set to

  explicit Impl(uint32_t dotsPerInch) : dpi(dotsPerInch) {
    if (ft.initFreeType(&library) != 0) throw std::runtime_error("cannot start FreeType");
    const auto bytes = static_cast<FT_Long>(plot_embedded_font_end - plot_embedded_font);
    if (ft.newMemoryFace(library, plot_embedded_font, bytes, 0, &face) != 0) {
      ft.doneFreeType(library);
      throw std::runtime_error("cannot load the embedded font");
    }
  }
  ~Impl() {
    ft.doneFace(face);
    ft.doneFreeType(library);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  void setSize(FT_F26Dot6 size) {
    if (faceSize == size) return;
    ft.setCharSize(face, 0, size, dpi, dpi);
    faceSize = size;
  }
};

FontFace::FontFace(uint32_t dotsPerInch) : impl_(std::make_unique<Impl>(dotsPerInch)) {}
FontFace::~FontFace() = default;

FaceMetrics FontFace::metrics(int32_t size) {
  impl_->setSize(size);
  const FT_Face face = impl_->face;
  const FT_Size_Metrics& m = face->size->metrics;
  FaceMetrics out;
  out.ascender = std::max(ceilPixels(m.ascender), 0);
  out.lineHeight = std::max(ceilPixels(m.height), 1);
  out.emPixels = static_cast<double>(m.y_scale) / 65536.0 * face->units_per_EM / 64.0;
  if (impl_->ft.loadChar(face, '0', loadFlags) == 0)
    out.cellWidth = std::max(roundPixels(face->glyph->advance.x), 1);
  return out;
}

GlyphShape FontFace::render(int32_t size, char32_t cp, std::vector<uint8_t>& coverage) {
  GlyphShape g;
  coverage.clear();
  impl_->setSize(size);
  const FT_Face face = impl_->face;
  const FreeType& ft = impl_->ft;
  const FT_UInt index = ft.getCharIndex(face, cp);
  if (ft.loadGlyph(face, index, loadFlags) != 0) return g;
  if (ft.renderGlyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return g;
  const FT_Bitmap& bm = face->glyph->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.buffer == nullptr) return g;
  g.left = face->glyph->bitmap_left;
  g.top = face->glyph->bitmap_top;
  g.width = static_cast<int32_t>(bm.width);
  g.rows = static_cast<int32_t>(bm.rows);
  coverage.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.rows));
  const int32_t maxValue = std::max(bm.num_grays - 1, 1);
  for (int32_t row = 0; row < g.rows; ++row) {
    const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
    uint8_t* dst = coverage.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(g.width);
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
  return g;
}

}  // namespace plot
