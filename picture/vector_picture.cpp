// The picture as vector graphics with cairo (vector_picture.h).
//
// Sections:
//   1. The face: the embedded bytes as a FreeType face, handed to cairo
//   2. Geometry: pen centres, the cut of lines to the picture's reach, wide pens
//   3. Lines: the batch of one pen, upright segments gathered in column spans, dotted lines
//   4. Text and clears
//   5. Files: each finished into its file
#include "picture/vector_picture.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "raster/font.h"
#include "raster/raster.h"

namespace plot {
namespace {

// ---------------------------------------------------------------------------
// 1. The face
// ---------------------------------------------------------------------------

// One FreeType library for the faces handed to cairo, which may keep a face in its
// caches beyond the picture that made it; it lives as long as the process.
FT_Library freeTypeLibrary() {
  static FT_Library library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) throw std::runtime_error("cannot start FreeType");
    return made;
  }();
  return library;
}

const cairo_user_data_key_t faceKey{};

void releaseFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

// The embedded face as a cairo font face, which owns the FreeType face; its
// outlines unhinted, as a vector file wants them.
cairo_font_face_t* makeFontFace(FT_Face& face) {
  const std::span<const unsigned char> bytes = embeddedFontBytes();
  if (FT_New_Memory_Face(freeTypeLibrary(), bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) !=
      0) {
    throw std::runtime_error("cannot load the embedded font");
  }
  cairo_font_face_t* fontFace = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
  if (cairo_font_face_set_user_data(fontFace, &faceKey, face, releaseFace) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(fontFace);
    FT_Done_Face(face);
    throw std::runtime_error("cannot hand the embedded font to cairo");
  }
  return fontFace;
}

// ---------------------------------------------------------------------------
// 2. Geometry
// ---------------------------------------------------------------------------

struct Point {
  double x = 0;
  double y = 0;
};

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(double s, Point a) { return {s * a.x, s * a.y}; }

// Pens up to this width are stroked, which differs from the union of the pen's
// squares by at most 0.4 pixels at the side of a diagonal; wider ones are filled
// as that union.
constexpr int64_t widestStroke = 2;
// Polygon corners beyond this distance from the picture are cut to it first, so
// that no coordinate handed to cairo strays far (it keeps them in 24.8 fixed point).
constexpr double farCorner = 1 << 20;
// Segments in one path before it is drawn.
constexpr int64_t batchSegments = 4096;

// The centre of the pen square at pixel v: the square covers v - (w - 1) / 2 ..
// v + w / 2, pixel v being the unit square from v to v + 1.
double centreOf(int32_t v, int64_t width) {
  return static_cast<double>(v) - static_cast<double>((width - 1) / 2) + static_cast<double>(width) / 2;
}

// Liang-Barsky: the parameters t0 <= t1 within 0 .. 1 of the part of p + t (q - p)
// inside the box lo .. hi (both axes); false when the segment misses it.
bool clipToBox(Point p, Point q, Point lo, Point hi, double& t0, double& t1) {
  t0 = 0;
  t1 = 1;
  const Point d = q - p;
  const std::array<double, 4> dirs = {-d.x, d.x, -d.y, d.y};
  const std::array<double, 4> room = {p.x - lo.x, hi.x - p.x, p.y - lo.y, hi.y - p.y};
  for (std::size_t k = 0; k < 4; ++k) {
    if (dirs[k] == 0) {
      if (room[k] < 0) return false;
      continue;
    }
    const double t = room[k] / dirs[k];
    if (dirs[k] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  return true;
}

double cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// The convex hull of the points (Andrew's monotone chain), all hulls turning the same
// way, so that a path of many of them filled by the nonzero rule is their union.
std::vector<Point> convexHull(std::vector<Point> points) {
  std::sort(points.begin(), points.end(),
            [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<Point> hull(2 * points.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  hull.resize(k > 1 ? k - 1 : k);
  return hull;
}

// Sutherland-Hodgman: the polygon cut to the box lo .. hi.
std::vector<Point> clipPolygon(std::vector<Point> polygon, Point lo, Point hi) {
  for (int edge = 0; edge < 4 && !polygon.empty(); ++edge) {
    const auto inside = [&](Point p) {
      switch (edge) {
        case 0:
          return p.x >= lo.x;
        case 1:
          return p.x <= hi.x;
        case 2:
          return p.y >= lo.y;
        default:
          return p.y <= hi.y;
      }
    };
    const auto crossing = [&](Point a, Point b) {
      const bool vertical = edge < 2;
      const double bound = edge == 0 ? lo.x : edge == 1 ? hi.x : edge == 2 ? lo.y : hi.y;
      const double t = vertical ? (bound - a.x) / (b.x - a.x) : (bound - a.y) / (b.y - a.y);
      return a + t * (b - a);
    };
    std::vector<Point> kept;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const Point a = polygon[i];
      const Point b = polygon[(i + 1) % polygon.size()];
      if (inside(a)) kept.push_back(a);
      if (inside(a) != inside(b)) kept.push_back(crossing(a, b));
    }
    polygon = std::move(kept);
  }
  return polygon;
}

void setColour(cairo_t* cr, Rgb colour) {
  cairo_set_source_rgb(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                       (colour & 0xFF) / 255.0);
}

// One file of the picture, drawn as the run goes. cairo writes a file when it is
// finished; what it may write before the file's sink is given is kept until then,
// and the file of a picture dropped at a clear goes nowhere.
//
// An SVG's title (an element cairo does not write) goes in as the bytes pass: the
// file's head is held until the end of its <svg ...> start tag, and the <title>
// element follows that tag.
struct CairoFile {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  const ByteSink* sink = nullptr;
  std::string early;
  bool dropped = false;
  std::string titleElement;  // still to place behind the <svg> start tag; empty when none
  std::string head;          // the bytes held until then
};

// The bytes into the sink, the title element placed behind the <svg> start tag.
bool deliver(CairoFile& out, const char* data, std::size_t length) {
  if (out.titleElement.empty()) return out.sink->write(data, length);
  out.head.append(data, length);
  const std::size_t tag = out.head.find("<svg");
  const std::size_t close = tag == std::string::npos ? tag : out.head.find('>', tag);
  // A head far longer than cairo's is passed on as it is, without the title.
  constexpr std::size_t longestHead = std::size_t{1} << 16;
  if (close == std::string::npos && out.head.size() < longestHead) return true;
  std::string placed = std::move(out.head);
  out.head.clear();
  if (close != std::string::npos) placed.insert(close + 1, out.titleElement);
  out.titleElement.clear();
  return out.sink->write(placed.data(), placed.size());
}

cairo_status_t writeCairoFile(void* closure, const unsigned char* data, unsigned int length) {
  CairoFile& out = *static_cast<CairoFile*>(closure);
  if (out.dropped) return CAIRO_STATUS_SUCCESS;
  if (out.sink == nullptr) {
    out.early.append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  }
  return deliver(out, reinterpret_cast<const char*>(data), length) ? CAIRO_STATUS_SUCCESS
                                                                   : CAIRO_STATUS_WRITE_ERROR;
}

// The <title> element of an SVG: the title as element text, & < > escaped.
std::string svgTitleElement(std::string_view title) {
  std::string element = "\n<title>";
  for (const char c : metadataText(title)) {
    switch (c) {
      case '&':
        element += "&amp;";
        break;
      case '<':
        element += "&lt;";
        break;
      case '>':
        element += "&gt;";
        break;
      default:
        element += c;
    }
  }
  element += "</title>";
  return element;
}

// cairo writes millionths of a point. The PDF page size is rounded down to them, so
// a rasterizer at pdfPixelsPerInch that rounds the page up to whole pixels finds
// width x height, not a pixel more; the scale of the picture is rounded up, so a
// pixel position lands on its pixel or a hair beyond, never a hair before it (a
// glyph placed on a pixel's edge would move a pixel up).
constexpr double pdfPointsPerPixel = 72 / pdfPixelsPerInch;
double pdfPageSide(int32_t pixels) { return std::floor(pixels * pdfPointsPerPixel * 1e6) / 1e6; }
double pdfScale() { return std::ceil(pdfPointsPerPixel * 1e6) / 1e6; }

}  // namespace

struct VectorPicture::Impl {
  int32_t width = 1;
  int32_t height = 1;
  double originX = 0;  // the page's corner in the picture's pixels
  double originY = 0;
  FT_Face face = nullptr;  // owned by fontFace
  cairo_font_face_t* fontFace = nullptr;
  cairo_font_options_t* fontOptions = nullptr;
  CairoFile svg;  // each drawn only when asked for
  CairoFile pdf;
  bool svgAsked = false;
  bool pdfAsked = false;
  bool textOnce = false;
  // With textOnce: each text drawn since the last clear, as its key (textKey).
  std::unordered_set<std::string> textsDrawn;
  std::string title;
  std::string creator;
  Rgb background;

  Pen pen;
  int64_t penWidth = 1;   // pen.width, at least 1
  int64_t segments = 0;   // in the path, not yet stroked
  bool spanOpen = false;  // upright segments gathered in span, to be added as one
  ColumnSpan span;

  std::vector<cairo_glyph_t> glyphs;  // reused by every text
  std::vector<cairo_text_cluster_t> clusters;
  std::string utf8;

  Impl(int32_t w, int32_t h, VectorFiles files)
      : width(std::max(w, 1)),
        height(std::max(h, 1)),
        svgAsked(files.svg),
        pdfAsked(files.pdf),
        textOnce(files.textOnce),
        background(files.background) {
    originX = files.originX;
    originY = files.originY;
    fontFace = makeFontFace(face);
    fontOptions = cairo_font_options_create();
    cairo_font_options_set_hint_style(fontOptions, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fontOptions, CAIRO_HINT_METRICS_OFF);
    startPicture();
  }
  ~Impl() {
    dropPicture();
    cairo_font_options_destroy(fontOptions);
    cairo_font_face_destroy(fontFace);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Calls draw(cr) for each file still being drawn.
  template <class Draw>
  void each(Draw draw) {
    if (svg.cr != nullptr) draw(svg.cr);
    if (pdf.cr != nullptr) draw(pdf.cr);
  }

  static void drop(CairoFile& out) {
    if (out.surface == nullptr) return;
    out.dropped = true;
    cairo_destroy(out.cr);
    cairo_surface_finish(out.surface);
    cairo_surface_destroy(out.surface);
    out = CairoFile{};
  }

  void dropPicture() {
    drop(svg);
    drop(pdf);
  }

  // Fresh files, painted the background colour: the picture after a clear. The
  // PDF's user space is the picture's pixels.
  void startPicture() {
    dropPicture();
    if (svgAsked) {
      svg.surface = cairo_svg_surface_create_for_stream(writeCairoFile, &svg, width, height);
      cairo_svg_surface_set_document_unit(svg.surface, CAIRO_SVG_UNIT_PX);
      svg.cr = cairo_create(svg.surface);
    }
    if (pdfAsked) {
      pdf.surface =
          cairo_pdf_surface_create_for_stream(writeCairoFile, &pdf, pdfPageSide(width), pdfPageSide(height));
      pdf.cr = cairo_create(pdf.surface);
      cairo_scale(pdf.cr, pdfScale(), pdfScale());
    }
    each([&](cairo_t* cr) {
      cairo_translate(cr, -originX, -originY);
      setColour(cr, background);
      cairo_rectangle(cr, originX, originY, width, height);
      cairo_fill(cr);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
      cairo_set_font_face(cr, fontFace);
      cairo_set_font_options(cr, fontOptions);
    });
    segments = 0;
    spanOpen = false;
    textsDrawn.clear();
  }

  // The region where a pen of this width can still touch the picture.
  Point reachLow() const {
    return {originX - static_cast<double>(penWidth) - 2, originY - static_cast<double>(penWidth) - 2};
  }
  Point reachHigh() const {
    return {originX + static_cast<double>(width + penWidth) + 2,
            originY + static_cast<double>(height + penWidth) + 2};
  }

  // ---------------------------------------------------------------------------
  // 3. Lines
  // ---------------------------------------------------------------------------

  // The path of the pen's segments: strokes, or the polygons of a wide pen.
  void stroke() {
    if (segments == 0) return;
    each([&](cairo_t* cr) {
      setColour(cr, pen.colour);
      if (penWidth <= widestStroke) {
        cairo_set_line_width(cr, static_cast<double>(penWidth));
        cairo_stroke(cr);
      } else {
        cairo_fill(cr);
      }
    });
    segments = 0;
  }

  void flushSpan() {
    if (!spanOpen) return;
    spanOpen = false;
    addSegment(span.x, span.top, span.x, span.bottom);
  }

  void flush() {
    flushSpan();
    stroke();
  }

  void setPen(const Pen& next) {
    if (next.colour == pen.colour && next.width == pen.width && next.style == pen.style &&
        next.dotSpacing == pen.dotSpacing) {
      return;
    }
    flush();
    pen = next;
    penWidth = std::max<int64_t>(next.width, 1);
  }

  // The pen centres of the end pixels, the unit direction from the first to the
  // second (along x for a single pixel) and the steps along the major axis.
  void centres(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Point& p, Point& q, Point& u,
               double& steps) const {
    p = {centreOf(x1, penWidth), centreOf(y1, penWidth)};
    q = {centreOf(x2, penWidth), centreOf(y2, penWidth)};
    const Point d = q - p;
    const double length = std::hypot(d.x, d.y);
    u = length > 0 ? (1 / length) * d : Point{1, 0};
    steps = std::max(std::fabs(d.x), std::fabs(d.y));
  }

  // A solid segment into the path. A thin pen's stroke runs between the end pixels'
  // pen centres, carried w / 2 beyond each; a wide pen's polygon is the union of
  // its squares along the segment, the hull of the squares at the two ends.
  void addSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Point p;
    Point q;
    Point u;
    double steps = 0;
    centres(x1, y1, x2, y2, p, q, u, steps);
    const double half = static_cast<double>(penWidth) / 2;
    if (penWidth > widestStroke) {
      addPolygon(convexHull({p + Point{-half, -half}, p + Point{half, -half}, p + Point{half, half},
                             p + Point{-half, half}, q + Point{-half, -half}, q + Point{half, -half},
                             q + Point{half, half}, q + Point{-half, half}}));
      return;
    }
    p = p - half * u;
    q = q + half * u;
    double t0 = 0;
    double t1 = 1;
    if (!clipToBox(p, q, reachLow(), reachHigh(), t0, t1)) return;
    const Point from = p + t0 * (q - p);
    const Point to = p + t1 * (q - p);
    each([&](cairo_t* cr) {
      cairo_move_to(cr, from.x, from.y);
      cairo_line_to(cr, to.x, to.y);
    });
    if (++segments >= batchSegments) stroke();
  }

  // A polygon into the path, cut to the picture when a corner lies far from it.
  void addPolygon(std::vector<Point> polygon) {
    const Point lo{originX - 1, originY - 1};
    const Point hi{originX + static_cast<double>(width) + 1, originY + static_cast<double>(height) + 1};
    const bool far = std::any_of(polygon.begin(), polygon.end(), [&](Point c) {
      return c.x < lo.x - farCorner || c.y < lo.y - farCorner || c.x > hi.x + farCorner ||
             c.y > hi.y + farCorner;
    });
    if (far) polygon = clipPolygon(std::move(polygon), lo, hi);
    if (polygon.size() < 3) return;
    each([&](cairo_t* cr) {
      cairo_move_to(cr, polygon[0].x, polygon[0].y);
      for (std::size_t i = 1; i < polygon.size(); ++i) cairo_line_to(cr, polygon[i].x, polygon[i].y);
      cairo_close_path(cr);
    });
    if (++segments >= batchSegments) stroke();
  }

  // A dotted line on its own, dashed in the rasterizer's rhythm: with s the length of
  // one major-axis step along the line, a dot of w s every spacing s, the first one
  // centred on the first end pixel. A pen as wide as the spacing leaves no gaps.
  void addDotted(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int64_t spacing = std::max(pen.dotSpacing, 1);
    if (penWidth >= spacing || penWidth > widestStroke) {
      addSegment(x1, y1, x2, y2);
      return;
    }
    Point p;
    Point q;
    Point u;
    double steps = 0;
    centres(x1, y1, x2, y2, p, q, u, steps);
    const Point d = q - p;
    const double step = steps > 0 ? std::hypot(d.x, d.y) / steps : 1;
    const double dot = static_cast<double>(penWidth) * step;
    p = p - (dot / 2) * u;
    q = q + (dot / 2) * u;
    double t0 = 0;
    double t1 = 1;
    if (!clipToBox(p, q, reachLow(), reachHigh(), t0, t1)) return;
    const Point from = p + t0 * (q - p);
    const Point to = p + t1 * (q - p);
    const double period = static_cast<double>(spacing) * step;
    const double dashes[2] = {dot, period - dot};
    const Point full = q - p;
    each([&](cairo_t* cr) {
      cairo_set_dash(cr, dashes, 2, std::fmod(t0 * std::hypot(full.x, full.y), period));
      cairo_move_to(cr, from.x, from.y);
      cairo_line_to(cr, to.x, to.y);
      setColour(cr, pen.colour);
      cairo_set_line_width(cr, static_cast<double>(penWidth));
      cairo_stroke(cr);
      cairo_set_dash(cr, nullptr, 0, 0);
    });
  }

  void line(const PaintedLine& l) {
    setPen(l.pen);
    if (pen.style == LineStyle::dotted) {
      addDotted(l.x1, l.y1, l.x2, l.y2);
      return;
    }
    if (l.x1 == l.x2) {
      const int32_t top = std::min(l.y1, l.y2);
      const int32_t bottom = std::max(l.y1, l.y2);
      if (spanOpen && span.joins(l.x1, top, bottom)) {
        span.take(top, bottom);
        return;
      }
      flushSpan();
      span = {l.x1, top, bottom};
      spanOpen = true;
      return;
    }
    flushSpan();
    addSegment(l.x1, l.y1, l.x2, l.y2);
  }

  // ---------------------------------------------------------------------------
  // 4. Text and clears
  // ---------------------------------------------------------------------------

  // Glyph by glyph on the framebuffer's cells, with the text each glyph stands for:
  // '?' for an invalid byte, a blank for a control character (a blank cell there
  // too). Glyphs too far off the picture to show are left out.
  void text(const PaintedText& t) {
    if (t.text.empty()) return;
    if (textOnce && !textsDrawn.insert(textKey(t)).second) return;
    flush();
    const double margin = 2 * t.emPixels + 2;
    const double baseline = static_cast<double>(t.y) + t.ascender;
    if (baseline < originY - margin || baseline > originY + height + margin) return;
    glyphs.clear();
    clusters.clear();
    utf8.clear();
    int64_t cell = 0;
    for (std::size_t pos = 0; pos < t.text.size(); ++cell) {
      const std::size_t start = pos;
      char32_t cp = nextCodePoint(t.text, pos);
      const double x = static_cast<double>(t.x + cell * int64_t{t.cellWidth});
      if (x < originX - margin || x > originX + width + margin) continue;
      const std::size_t before = utf8.size();
      if (cp == invalidCodePoint) {
        cp = U'?';
        utf8 += '?';
      } else if (cp < 0x20 || cp == 0x7F) {
        cp = U' ';
        utf8 += ' ';
      } else {
        utf8.append(t.text.substr(start, pos - start));
      }
      glyphs.push_back({FT_Get_Char_Index(face, cp), x, baseline});
      clusters.push_back({static_cast<int>(utf8.size() - before), 1});
    }
    if (glyphs.empty()) return;
    each([&](cairo_t* cr) {
      setColour(cr, t.colour);
      cairo_set_font_size(cr, t.emPixels);
      cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                             static_cast<int>(glyphs.size()), clusters.data(),
                             static_cast<int>(clusters.size()), cairo_text_cluster_flags_t{});
    });
  }

  // The same characters at the same place, size and colour give the same key.
  static std::string textKey(const PaintedText& t) {
    std::string key;
    const auto add = [&](const auto& value) {
      key.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    add(t.x);
    add(t.y);
    add(t.points);
    add(t.colour);
    key.append(t.text);
    return key;
  }

  // ---------------------------------------------------------------------------
  // 5. Files
  // ---------------------------------------------------------------------------

  // Finishes the file, which cairo writes into sink; false when the picture was not
  // drawn for it, cairo fails or the sink refuses bytes.
  bool write(CairoFile& out, const ByteSink& sink) {
    if (out.surface == nullptr) return false;
    flush();
    if (!title.empty() && &out == &svg) out.titleElement = svgTitleElement(title);
    if (!title.empty() && &out == &pdf) {
      cairo_pdf_surface_set_metadata(out.surface, CAIRO_PDF_METADATA_TITLE, metadataText(title).c_str());
    }
    if (!creator.empty() && &out == &pdf) {
      cairo_pdf_surface_set_metadata(out.surface, CAIRO_PDF_METADATA_CREATOR, metadataText(creator).c_str());
    }
    out.sink = &sink;
    bool ok = deliver(out, out.early.data(), out.early.size());
    out.early.clear();
    ok = cairo_status(out.cr) == CAIRO_STATUS_SUCCESS && ok;
    cairo_destroy(out.cr);
    cairo_surface_finish(out.surface);
    ok = cairo_surface_status(out.surface) == CAIRO_STATUS_SUCCESS && ok;
    // A head whose start tag never came is passed on as it is.
    if (!out.head.empty()) ok = sink.write(out.head.data(), out.head.size()) && ok;
    cairo_surface_destroy(out.surface);
    out = CairoFile{};
    return ok;
  }
};

VectorPicture::VectorPicture(int32_t width, int32_t height, VectorFiles files)
    : impl_(std::make_unique<Impl>(width, height, files)) {}
VectorPicture::~VectorPicture() = default;

void VectorPicture::line(const PaintedLine& line) { impl_->line(line); }
void VectorPicture::text(const PaintedText& text) { impl_->text(text); }

// What is drawn before a clear is covered by its background: dropped, not kept below it.
void VectorPicture::clear(Rgb background, ClearCause) {
  impl_->background = background;
  impl_->startPicture();
}

void VectorPicture::setTitle(std::string title, std::string creator) {
  impl_->title = std::move(title);
  impl_->creator = std::move(creator);
}

bool VectorPicture::writeSvg(ByteSink sink) { return impl_->write(impl_->svg, sink); }
bool VectorPicture::writePdf(ByteSink sink) { return impl_->write(impl_->pdf, sink); }

}  // namespace plot
