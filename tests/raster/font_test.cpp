// Tests of the text renderer: metrics at 96 dpi, placement by the top-left corner,
// transparent blending, UTF-8 decoding with '?' for invalid bytes, clipping.
#include "raster/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "raster/font_face.h"
#include "raster/prepared_glyphs.h"
#include "tests/support/test_pictures.h"

namespace plot {
namespace {

constexpr Rgb green = 0x00FF00;
constexpr Rgb navy = 0x000080;

Framebuffer filled(int32_t w, int32_t h, Rgb colour) {
  Framebuffer fb(w, h);
  fb.fill(colour);
  return fb;
}

Framebuffer textPicture(Font& font, std::string_view text, int32_t w = 40, int32_t h = 20) {
  Framebuffer fb(w, h);
  font.drawText(fb, 2, 1, text, navy);
  return fb;
}

TEST(Font, MetricsAt96DotsPerInch) {
  struct Row {
    double points;
    int32_t lineHeight, ascender, cellWidth;
    const char* note;
  };
  const Row rows[] = {
      {10, 16, 13, 8, "the console size: 13.33 px"},
      {8.25, 13, 11, 7, "kalvane's plot size: 11 px"},
  };
  Font font;
  for (int round = 0; round < 2; ++round) {  // the second round comes from the cache
    for (const auto& r : rows) {
      font.setSize(r.points);
      EXPECT_EQ(font.size(), r.points) << r.note;
      EXPECT_EQ(font.lineHeight(), r.lineHeight) << r.note;
      EXPECT_EQ(font.ascender(), r.ascender) << r.note;
      EXPECT_EQ(font.cellWidth(), r.cellWidth) << r.note;
    }
  }
  font.setSize(std::nan(""));
  EXPECT_EQ(font.size(), 8.25) << "NaN leaves the size";
  font.setSize(-3);
  EXPECT_EQ(font.size(), 1);
  font.setSize(1e9);
  EXPECT_EQ(font.size(), 400);
}

TEST(Font, PaintsOnlyGlyphPixelsInsideTheLineBox) {
  Font font;
  const int32_t x = 7;
  const int32_t y = 5;
  Framebuffer fb = filled(61, 31, green);
  const int32_t advance = font.drawText(fb, x, y, "Hg|", navy);
  EXPECT_EQ(advance, 3 * font.cellWidth());
  int64_t changed = 0;
  int64_t full = 0;
  for (int32_t py = 0; py < fb.height(); ++py) {
    for (int32_t px = 0; px < fb.width(); ++px) {
      const Rgb p = fb.at(px, py);
      if (p == green) continue;
      ++changed;
      full += p == navy ? 1 : 0;
      EXPECT_TRUE(px >= x && px < x + advance && py >= y && py < y + font.lineHeight())
          << "pixel (" << px << ", " << py << ") outside the line box";
      // A blend of green over navy: no red, green falling, blue rising.
      EXPECT_EQ(p >> 16, 0u) << px << "," << py;
      EXPECT_LE((p & 0xFF), 0x80u) << px << "," << py;
    }
  }
  EXPECT_GT(changed, 30);
  EXPECT_GT(full, 10) << "fully covered pixels take exactly the text colour";
}

TEST(Font, PlacedByTheTopLeftCornerOnTheBaseline) {
  Font font;
  Framebuffer at0(30, 25);
  Framebuffer at53(30, 25);
  font.drawText(at0, 0, 0, "H", navy);
  font.drawText(at53, 5, 3, "H", navy);
  EXPECT_EQ(picture(window(at53, 5, 3, 25, 22), navy), picture(window(at0, 0, 0, 25, 22), navy));

  // 'H' stands on the baseline, ascender pixels below the top: its lowest ink row is
  // the one just above, and it starts below the top and right of the left edge.
  int32_t top = -1;
  int32_t bottom = -1;
  int32_t left = 99;
  for (int32_t py = 0; py < at0.height(); ++py) {
    for (int32_t px = 0; px < at0.width(); ++px) {
      if (at0.at(px, py) == white) continue;
      if (top < 0) top = py;
      bottom = py;
      left = std::min(left, px);
    }
  }
  EXPECT_EQ(bottom, font.ascender() - 1);
  EXPECT_GT(top, 0);
  EXPECT_GE(left, 0);
}

TEST(Font, DecodesUtf8AndShowsInvalidBytesAsQuestionMarks) {
  Font font;
  struct Row {
    std::string text;
    std::string looksLike;
    const char* note;
  };
  const Row rows[] = {
      {"\xFF", "?", "a byte that never starts a character"},
      {"a\xC3", "a?", "a sequence cut off at the end"},
      {"\xC3x", "?x", "a lead byte without its continuation"},
      {"\xE2\x82", "??", "each byte of a cut-off sequence is one '?'"},
      {"\xC0\xAF", "??", "an overlong form"},
      {"\xED\xA0\x80", "???", "a surrogate"},
      {"\x01Z", " Z", "a control character is a blank cell"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(picture(textPicture(font, r.text), navy), picture(textPicture(font, r.looksLike), navy))
        << r.note;
  }
  EXPECT_NE(picture(textPicture(font, "\xC3\xA9"), navy), picture(textPicture(font, "?"), navy))
      << "a valid two-byte character is no '?'";
}

TEST(Font, CountsCodePointsWithInvalidBytesAsOneEach) {
  struct Row {
    std::string text;
    int32_t cells;
    const char* note;
  };
  const Row rows[] = {
      {"", 0, "empty"},
      {"abc", 3, "ASCII"},
      {"\xC3\xA9t\xC3\xA9", 3, "two-byte characters"},
      {"\xE2\x82\xAC", 1, "three bytes"},
      {"\xF0\x9D\x84\x9E", 1, "four bytes"},
      {"\xF4\x90\x80\x80", 4, "above U+10FFFF: four invalid bytes"},
      {"\xC3", 1, "a cut-off sequence"},
      {"a\x80"
       "b",
       3, "a stray continuation byte"},
  };
  for (const auto& r : rows) EXPECT_EQ(Font::cellCount(r.text), r.cells) << r.note;

  std::size_t pos = 0;
  EXPECT_EQ(nextCodePoint("\xC3\xA9x", pos), U'\u00E9');
  EXPECT_EQ(pos, 2u);
  pos = 0;
  EXPECT_EQ(nextCodePoint("\xC3x", pos), invalidCodePoint);
  EXPECT_EQ(pos, 1u);
}

TEST(Font, ClipsAtEveryEdgeLikeTheUnclippedText) {
  Font font;
  constexpr int32_t w = 23;
  constexpr int32_t h = 11;
  constexpr int32_t margin = 40;
  const int32_t positions[][2] = {{-5, -7}, {w - 10, h - 6}, {-17, 2}, {3, -12}, {w - 2, 0}, {-30, h - 1}};
  for (const auto& p : positions) {
    Framebuffer small = filled(w, h, green);
    font.drawText(small, p[0], p[1], "Wjq", navy);
    Framebuffer large = filled(w + 2 * margin, h + 2 * margin, green);
    font.drawText(large, p[0] + margin, p[1] + margin, "Wjq", navy);
    const Framebuffer part = window(large, margin, margin, w, h);
    EXPECT_EQ(small.pixels(), part.pixels()) << "at (" << p[0] << ", " << p[1] << ")";
  }
  // Far away, and on an empty framebuffer: nothing drawn, the advance still counted.
  Framebuffer fb = filled(w, h, green);
  EXPECT_EQ(font.drawText(fb, INT32_MIN, INT32_MAX, "ab", navy), 2 * font.cellWidth());
  EXPECT_EQ(font.drawText(fb, INT32_MAX, INT32_MIN, "ab", navy), 2 * font.cellWidth());
  EXPECT_EQ(font.drawText(fb, INT32_MAX - 3, 0, "ab", navy), 2 * font.cellWidth());
  EXPECT_EQ(countInk(fb, green), int64_t{w} * h);
  Framebuffer empty;
  EXPECT_EQ(font.drawText(empty, 0, 0, "ab", navy), 2 * font.cellWidth());
}

// The ink box is the bounding box of the pixels the text changes when drawn where
// it all fits, at every size, with blanks, controls, invalid bytes and glyphs that
// reach below the baseline or left of their cell; placed past the edges (or far
// beyond the int32 range of a pixel) it moves with the text.
TEST(Font, InkBoxIsTheBoxOfThePaintedPixels) {
  Font font;
  constexpr int32_t w = 220;
  constexpr int32_t h = 90;
  constexpr int32_t x = 30;
  constexpr int32_t y = 20;
  const std::string texts[] = {"Wjq", "  a  ", "_", "\x01|\x7F", "\xFF g", "\xC3\xA9,", "j", "-"};
  for (const double points : {4.0, 8.25, 10.0, 23.5}) {
    font.setSize(points);
    for (const std::string& text : texts) {
      Framebuffer fb = filled(w, h, green);
      font.drawText(fb, x, y, text, navy);
      InkBox painted;
      for (int32_t py = 0; py < h; ++py) {
        for (int32_t px = 0; px < w; ++px) {
          if (fb.at(px, py) == green) continue;
          if (painted.empty()) painted = {px, py, px, py};
          painted = {std::min<int64_t>(painted.left, px), std::min<int64_t>(painted.top, py),
                     std::max<int64_t>(painted.right, px), std::max<int64_t>(painted.bottom, py)};
        }
      }
      ASSERT_FALSE(painted.empty()) << text;
      ASSERT_GT(painted.left, 0) << "the test's picture holds the whole text";
      ASSERT_LT(painted.bottom, h - 1);
      const InkBox box = font.inkBox(x, y, text);
      EXPECT_EQ(box.left, painted.left) << points << " " << text;
      EXPECT_EQ(box.top, painted.top) << points << " " << text;
      EXPECT_EQ(box.right, painted.right) << points << " " << text;
      EXPECT_EQ(box.bottom, painted.bottom) << points << " " << text;
      const int64_t far = int64_t{1} << 40;
      const InkBox moved = font.inkBox(x - far, y + far, text);
      EXPECT_EQ(moved.left, box.left - far);
      EXPECT_EQ(moved.bottom, box.bottom + far);
    }
  }
  for (const char* blank : {"", "   ", "\t\n"}) EXPECT_TRUE(font.inkBox(0, 0, blank).empty()) << blank;
}

// Over white, each pixel of a glyph is the text colour by the glyph's coverage a,
// per channel (t a + 255 (255 - a) + 127) / 255, as over any other colour; a text
// over another keeps the blend of the two.
TEST(Font, BlendsEveryCoverageOverWhite) {
  const PreparedSize* size = findPreparedSize(96, 640);
  ASSERT_NE(size, nullptr);
  Font font;
  for (const Rgb colour : {Rgb{0x000000}, Rgb{0xFF0000}, Rgb{0x123456}, Rgb{0xFFFFFF}}) {
    Framebuffer fb(60, 30);
    const std::string text = "W@j";
    const int32_t x = 3;
    const int32_t y = 4;
    font.drawText(fb, x, y, text, colour);
    Framebuffer expected(60, 30);
    for (std::size_t k = 0; k < text.size(); ++k) {
      const PreparedGlyph& g = size->glyphs[static_cast<std::size_t>(text[k]) - firstPreparedCodePoint];
      for (int32_t row = 0; row < g.shape.rows; ++row) {
        for (int32_t col = 0; col < g.shape.width; ++col) {
          const uint32_t a =
              size->coverage[g.offset + std::size_t(row) * std::size_t(g.shape.width) + std::size_t(col)];
          Rgb p = 0;
          for (int shift = 0; shift <= 16; shift += 8) {
            const uint32_t t = (colour >> shift) & 0xFF;
            p |= ((t * a + 255 * (255 - a) + 127) / 255) << shift;
          }
          expected.set(x + int32_t(k) * font.cellWidth() + g.shape.left + col,
                       y + font.ascender() - g.shape.top + row, p);
        }
      }
    }
    EXPECT_EQ(fb.pixels(), expected.pixels()) << std::hex << colour;
  }
  // Over a text already there: the blend of the two, not the colour over white.
  Framebuffer twice(60, 30);
  font.drawText(twice, 3, 4, "W", 0xFF0000);
  const Framebuffer red = twice;
  font.drawText(twice, 3, 4, "W", 0x0000FF);
  Framebuffer blueOnly(60, 30);
  font.drawText(blueOnly, 3, 4, "W", 0x0000FF);
  int64_t mixed = 0;
  for (int32_t py = 0; py < 30; ++py) {
    for (int32_t px = 0; px < 60; ++px) {
      if (red.at(px, py) != white && twice.at(px, py) != blueOnly.at(px, py)) ++mixed;
    }
  }
  EXPECT_GT(mixed, 0) << "partly covered pixels keep some red";
}

// The tables made at build time hold what FreeType renders for each prepared
// size and glyph, whatever was rendered before on the face: each glyph on a fresh
// face, on one set to the other prepared size first (kalvane's 10 points, then
// 8.25), and all of them in reverse order on one face.
TEST(PreparedGlyphs, AreWhatFreeTypeRendersWhateverCameBefore) {
  ASSERT_EQ(preparedSizes().size(), preparedSizeKeys.size());
  std::vector<uint8_t> coverage;
  const auto expectGlyph = [&](const PreparedSize& s, std::size_t k, const GlyphShape& shape,
                               const char* how) {
    const PreparedGlyph& g = s.glyphs[k];
    const char32_t cp = firstPreparedCodePoint + static_cast<char32_t>(k);
    EXPECT_EQ(shape, g.shape) << s.key.size << " U+" << std::hex << uint32_t{cp} << " " << how;
    const std::vector<uint8_t> prepared(
        s.coverage + g.offset, s.coverage + g.offset + std::size_t(shape.width) * std::size_t(shape.rows));
    EXPECT_EQ(coverage, prepared) << s.key.size << " U+" << std::hex << uint32_t{cp} << " " << how;
  };
  for (std::size_t i = 0; i < preparedSizeKeys.size(); ++i) {
    const PreparedSize& s = preparedSizes()[i];
    ASSERT_EQ(s.key.dotsPerInch, preparedSizeKeys[i].dotsPerInch);
    ASSERT_EQ(s.key.size, preparedSizeKeys[i].size);
    const PreparedSizeKey other = preparedSizeKeys[(i + 1) % preparedSizeKeys.size()];
    {
      FontFace face(s.key.dotsPerInch);
      face.metrics(other.size);
      EXPECT_EQ(face.metrics(s.key.size), s.metrics) << s.key.size << " after " << other.size;
      for (std::size_t k = preparedGlyphCount; k-- > 0;) {
        expectGlyph(s, k,
                    face.render(s.key.size, firstPreparedCodePoint + static_cast<char32_t>(k), coverage),
                    "in reverse order");
      }
    }
    for (std::size_t k = 0; k < preparedGlyphCount; ++k) {
      const char32_t cp = firstPreparedCodePoint + static_cast<char32_t>(k);
      FontFace fresh(s.key.dotsPerInch);
      expectGlyph(s, k, fresh.render(s.key.size, cp, coverage), "on a fresh face");
      FontFace switched(s.key.dotsPerInch);
      switched.metrics(other.size);
      switched.render(other.size, cp, coverage);
      expectGlyph(s, k, switched.render(s.key.size, cp, coverage), "after the other size");
    }
  }
  EXPECT_EQ(findPreparedSize(96, 640), &preparedSizes()[0]);
  EXPECT_EQ(findPreparedSize(192, 640), nullptr) << "a picture drawn twice as large renders its own";
  EXPECT_EQ(findPreparedSize(96, 641), nullptr);
}

// A font that draws the prepared sizes from their tables draws what one that
// renders every glyph with FreeType draws: metrics, pixels and ink boxes, also
// with glyphs of a prepared size that are not prepared (a non-ASCII character, the
// face's missing-glyph box) and sizes that are not prepared in between.
TEST(PreparedGlyphs, DrawWhatFreeTypeDraws) {
  std::string ascii;
  for (char32_t cp = firstPreparedCodePoint; cp <= lastPreparedCodePoint; ++cp)
    ascii += static_cast<char>(cp);
  const std::string texts[] = {ascii, "W\xC3\xA9j\xE2\x82\xACq", "\xE4\xB8\x80?\xFF_"};
  Font prepared;
  Font rendered(1, Font::Glyphs::rendered);
  for (const double points : {10.0, 8.25, 12.0, 10.0, 8.25}) {
    prepared.setSize(points);
    rendered.setSize(points);
    EXPECT_EQ(prepared.lineHeight(), rendered.lineHeight()) << points;
    EXPECT_EQ(prepared.ascender(), rendered.ascender()) << points;
    EXPECT_EQ(prepared.cellWidth(), rendered.cellWidth()) << points;
    EXPECT_EQ(prepared.emPixels(), rendered.emPixels()) << points;
    for (const std::string& text : texts) {
      Framebuffer a = filled(1000, 40, green);
      Framebuffer b = filled(1000, 40, green);
      EXPECT_EQ(prepared.drawText(a, 3, 5, text, navy), rendered.drawText(b, 3, 5, text, navy));
      EXPECT_EQ(a.pixels(), b.pixels()) << points << " " << text;
      const InkBox inkA = prepared.inkBox(3, 5, text);
      const InkBox inkB = rendered.inkBox(3, 5, text);
      EXPECT_TRUE(inkA.left == inkB.left && inkA.top == inkB.top && inkA.right == inkB.right &&
                  inkA.bottom == inkB.bottom)
          << points << " " << text;
    }
  }
}

}  // namespace
}  // namespace plot
