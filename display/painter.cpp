// The pen and the painting of a Display (painter.h).
#include "display/painter.h"

#include <algorithm>
#include <utility>

namespace plot {

// Tells the recorders of an operation, then passes it to the Polyline, the font or the
// framebuffer. Segments may wait in lines_, so painting text or reading the picture draws them
// first, while a clear or a new surface drops them. paintedTop_ and paintedBottom_ must cover
// every row drawn on since the last clear, or the next clear leaves old pixels behind.
Painter::Painter(Rgb background, RecorderList recorders)
    : background_(background), recorders_(std::move(recorders)), font_(std::make_unique<Font>()) {
  font_->setSize(10);
}

Painter::~Painter() = default;

void Painter::resize(int32_t width, int32_t height) {
  const int32_t w = std::max<int32_t>(width, 1);
  const int32_t h = std::max<int32_t>(height, 1);
  // At an unchanged size the picture, the gathered segments and the painted rows all stay; this
  // does not blank the surface.
  if (framebuffer_.width() == w && framebuffer_.height() == h) return;
  lines_.forget();  // gathered for the picture that is replaced
  framebuffer_ = Framebuffer(w, h, background_);
  // Top 0 above bottom -1 means no painted rows: the new surface is already background, so a clear
  // right after it fills nothing.
  paintedTop_ = 0;
  paintedBottom_ = -1;
}

// The gathered segments are covered by the background anyway.
void Painter::clear(ClearCause cause) {
  lines_.forget();
  recorders_.each([&](Recorder& r) { r.clear(background_, cause); });
  // After a line paintedBottom_ is INT64_MAX, so everything is filled; after text on rows 20 to 35
  // only, just those 16 rows are.
  if (paintedTop_ <= 0 && paintedBottom_ >= int64_t{framebuffer_.height()} - 1) {
    framebuffer_.fill(background_);
  } else if (paintedTop_ <= paintedBottom_) {
    framebuffer_.fillRect(0, paintedTop_, int64_t{framebuffer_.width()} - 1, paintedBottom_, background_);
  }
  paintedTop_ = 0;
  paintedBottom_ = -1;
}

// Every segment painted, from every entry, passes here before it is drawn when
// there are recorders: as the program gave it (x1 .. y2) and as its end pixels
// (px1 .. py2) with the pen.
void Painter::recordSegment(double x1, double y1, double x2, double y2, int32_t px1, int32_t py1, int32_t px2,
                            int32_t py2) {
  const RecordedSegment segment{x1, y1, x2, y2, {px1, py1, px2, py2, lines_.pen()}};
  recorders_.each([&](Recorder& r) { r.segment(segment); });
}

PixelPoint Painter::sampleRun(PixelPoint from, const SampleRun& piece, const RowMap& rowOf) {
  // Marks every row without looking at the values; too wide a span only makes the next clear fill
  // more.
  paintedAllRows();
  if (recorders_.any()) recorders_.each([&](Recorder& r) { r.sampleRun(from, piece, rowOf, lines_.pen()); });
  return lines_.sampleRun(framebuffer_, from, piece, rowOf);
}

PixelPoint Painter::pointRun(PixelPoint from, std::span<const PixelPoint> points) {
  // Returning before the rows are marked keeps the next clear narrow.
  if (points.empty()) return from;
  paintedAllRows();
  if (recorders_.any()) recorders_.each([&](Recorder& r) { r.pointRun(from, points, lines_.pen()); });
  return lines_.pointRun(framebuffer_, from, points);
}

int32_t Painter::paintText(int32_t x, int32_t y, std::string_view text, TextSource source, double givenX,
                           double givenY) {
  // Exactly the pixels the text can change (font.h).
  const InkBox ink = font_->inkBox(x, y, text);
  if (recorders_.any()) {
    const PaintedText painted{x,
                              y,
                              font_->ascender(),
                              font_->cellWidth(),
                              font_->size(),
                              font_->emPixels(),
                              lines_.pen().colour,
                              text,
                              ink,
                              source,
                              givenX,
                              givenY};
    recorders_.each([&](Recorder& r) { r.text(painted); });
  }
  // Earlier segments must reach the surface before the text, or they would later be drawn over it.
  drawGathered();
  if (ink.empty()) {
    // Blanks and control characters: nothing painted.
  } else if (paintedTop_ > paintedBottom_) {
    // An empty span is replaced, not widened: with ink on rows 40 to 52, std::min against the
    // resting top of 0 would give 0 to 52.
    paintedTop_ = ink.top;
    paintedBottom_ = ink.bottom;
  } else {
    paintedTop_ = std::min(paintedTop_, ink.top);
    paintedBottom_ = std::max(paintedBottom_, ink.bottom);
  }
  return font_->drawText(framebuffer_, x, y, text, lines_.pen().colour);
}

void Painter::previewText(Framebuffer& shown, int32_t x, int32_t y, std::string_view text) {
  // framebuffer() draws the gathered segments before the copy is taken, so shown includes them.
  // The text goes into the copy alone, hence no recording and no change to the painted rows.
  shown = framebuffer();
  font_->drawText(shown, x, y, text, lines_.pen().colour);
}

void Painter::setTextSize(double points) {
  recorders_.each([&](Recorder& r) { r.textSize(points); });
  font_->setSize(points);
}

void Painter::setLineStyle(LineStyle style) {
  recorders_.each([&](Recorder& r) { r.lineStyle(style); });
  // Changing one field of a copy carries the colour and width over to the new pen.
  Pen pen = lines_.pen();
  pen.style = style;
  setPen(pen);
}

void Painter::setLineWidth(int32_t pixels) {
  recorders_.each([&](Recorder& r) { r.lineWidth(pixels); });
  Pen pen = lines_.pen();
  pen.width = pixels;
  setPen(pen);
}

void Painter::setColour(int32_t index) {
  Pen pen = lines_.pen();
  // The remainder keeps the sign of index, so 16 is added before the second one: -17 gives -1,
  // then 15.
  pen.colour = palette[static_cast<std::size_t>(((index % 16) + 16) % 16)];
  // Recorders get the index as given, beside the colour it resolved to.
  recorders_.each([&](Recorder& r) { r.colour(index, pen.colour); });
  setPen(pen);
}

}  // namespace plot
