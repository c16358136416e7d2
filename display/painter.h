// The pen and the painting of a Display: the framebuffer, the font, the pen and
// the Polyline that gathers its segments. Every text, line, sample run and clear
// reaches the framebuffer here, the keyboard echo included, and the recorders
// (recorder.h) with it, in the order it is painted; so do the pen's changes.
//
// State: the pen (raster.h: colour 0, solid lines of width 1), text size 10
// points, the background colour of the run. Coordinates are pixels as
// base/conventions.h sets out; reals are rounded as floor(v + 0.5).
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/convert.h"
#include "display/recorder.h"
#include "raster/font.h"
#include "raster/framebuffer.h"
#include "raster/polyline.h"
#include "raster/raster.h"

namespace plot {

class Painter {
 public:
  // Paints in background; hands on to recorders, which outlive it.
  Painter(Rgb background, RecorderList recorders);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // The surface: width x height (sizes below 1 count as 1), made in the background
  // colour when it has another size (so a headless run allocates it once).
  void resize(int32_t width, int32_t height);
  // The whole surface in the background colour, the recorders told why.
  void clear(ClearCause cause);

  // A segment; its end points become pixels as floor(v + 0.5). Recorded, then drawn
  // by the one road of every segment, the Polyline (polyline.h). Inline below: up to
  // 12 x 999999 calls a plot.
  void drawLine(double x1, double y1, double x2, double y2);
  // The same with whole pixels, without turning them into reals and back. Taken only
  // when all four are int32_t.
  template <std::same_as<int32_t> Whole>
  void drawLine(Whole x1, Whole y1, Whole x2, Whole y2);
  // One piece of a sample run (Display::drawSampleRun): recorded, then drawn from the
  // column extremes; returns the point of sample piece.last.
  PixelPoint sampleRun(PixelPoint from, const SampleRun& piece, const RowMap& rowOf);
  // One piece of a run of points (Display::drawPointRun): recorded, then drawn;
  // returns its last point (from when it has none).
  PixelPoint pointRun(PixelPoint from, std::span<const PixelPoint> points);

  // Text at pixel (x, y), the top-left corner of its line box, in the pen's colour;
  // given is the position the program gave (drawText), for the recorders. Returns
  // the advance in pixels.
  int32_t paintText(int32_t x, int32_t y, std::string_view text, TextSource source, double givenX,
                    double givenY);
  int32_t paintText(int32_t x, int32_t y, std::string_view text, TextSource source) {
    return paintText(x, y, text, source, x, y);
  }
  // What the window shows while a keyboard line is typed: the surface with the
  // line painted over it, into shown. The surface itself takes the echo once the
  // line is done (paintText).
  void previewText(Framebuffer& shown, int32_t x, int32_t y, std::string_view text);

  void setTextSize(double points);
  int32_t lineHeight() const { return font_->lineHeight(); }
  int32_t cellWidth() const { return font_->cellWidth(); }

  void setLineStyle(LineStyle style);
  void setLineWidth(int32_t pixels);
  void setColour(int32_t index);  // 0 .. 15; other values are taken modulo 16

  // The run's recorders, for the operations that paint nothing.
  const RecorderList& recorders() const { return recorders_; }

  // The segments gathered so far drawn (polyline.h).
  void drawGathered() const { lines_.flush(framebuffer_); }
  // The picture as drawn so far, the gathered segments drawn first.
  const Framebuffer& framebuffer() const {
    drawGathered();
    return framebuffer_;
  }

 private:
  void recordSegment(double x1, double y1, double x2, double y2, int32_t px1, int32_t py1, int32_t px2,
                     int32_t py2);
  // A segment in pixels, once recorded: the Polyline draws it.
  void drawSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    paintedAllRows();
    lines_.segment(framebuffer_, x1, y1, x2, y2);
  }
  void setPen(const Pen& pen) { lines_.setPen(framebuffer_, pen); }
  void paintedAllRows() {
    paintedTop_ = 0;
    paintedBottom_ = INT64_MAX;
  }

  Rgb background_;
  RecorderList recorders_;
  // Mutable so that the const framebuffer() can draw the gathered segments.
  mutable Framebuffer framebuffer_;
  std::unique_ptr<Font> font_;  // also holds the text size
  // The pen of lines and text (colour, width, style) and the gathered segments.
  mutable Polyline lines_;
  // The rows that may hold anything but the background since the surface was made
  // or cleared: none (top > bottom), the ink of the texts painted since (the
  // dialogue's console, whose clear then fills only its rows), or every row once a
  // line, a sample run or a run of points is drawn.
  int64_t paintedTop_ = 0;
  int64_t paintedBottom_ = INT64_MAX;
};

// The road that draws a segment is the same whether or not it is recorded.
inline void Painter::drawLine(double x1, double y1, double x2, double y2) {
  const int32_t px1 = pixelOf(x1);
  const int32_t py1 = pixelOf(y1);
  const int32_t px2 = pixelOf(x2);
  const int32_t py2 = pixelOf(y2);
  if (recorders_.any()) [[unlikely]]
    recordSegment(x1, y1, x2, y2, px1, py1, px2, py2);
  drawSegment(px1, py1, px2, py2);
}

template <std::same_as<int32_t> Whole>
void Painter::drawLine(Whole x1, Whole y1, Whole x2, Whole y2) {
  if (recorders_.any()) [[unlikely]]
    recordSegment(x1, y1, x2, y2, x1, y1, x2, y2);
  drawSegment(x1, y1, x2, y2);
}

}  // namespace plot
