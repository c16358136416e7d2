// What a Display draws and asks, handed as it happens to recorders: the
// operation log (operation_log.h), the pictures plotrender draws larger and as
// SVG and PDF (picture/), and any new output. The Display calls them in the
// order of the program's operations, after the pixels of a drawing operation
// are known and before they are drawn; each recorder keeps what it needs of
// them, and nothing reaches a recorder twice. Every call has a default that
// does nothing, so a recorder names only what it uses.
//
// Two views of what is drawn: as the program gave it (the reals of drawLine and
// drawText, the index of setColour) and as it reaches the framebuffer (end
// pixels with the pen, text at its pixel with its ink box). Coordinates are the
// framebuffer's pixels (base/conventions.h).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "display/window.h"
#include "raster/font.h"
#include "raster/framebuffer.h"
#include "raster/raster.h"

namespace plot {

// A line from end pixel (x1, y1) to (x2, y2), both drawn, with pen's square of
// width pen.width (below 1: 1) centred as raster.h sets out.
struct PaintedLine {
  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t x2 = 0;
  int32_t y2 = 0;
  Pen pen;
};

// A segment as the program gave it (drawLine's x1 .. y2) and as it is painted.
struct RecordedSegment {
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
  PaintedLine painted;
};

// Where a painted text comes from: a console print item (printText, printInteger,
// printReal), the echo of a keyboard line, or drawText.
enum class TextSource { print, echo, drawText };

// Text painted with the top-left corner of its line box at pixel (x, y): character
// k's origin at (x + k * cellWidth, y + ascender), the baseline. Invalid UTF-8 bytes
// show as '?', control characters as blank cells (raster/font.h). For drawText,
// givenX and givenY are the position as the program gave it (x and y are their
// pixels); for the others they are x and y.
struct PaintedText {
  int32_t x = 0;
  int32_t y = 0;
  int32_t ascender = 0;
  int32_t cellWidth = 1;
  double points = 10;   // the text size
  double emPixels = 0;  // the face's em at that size, pixels
  Rgb colour = 0;
  std::string_view text;
  InkBox ink;  // font.h: every pixel its glyphs cover, past the framebuffer's edges too
  TextSource source = TextSource::drawText;
  double givenX = 0;
  double givenY = 0;
};

// Why the whole surface is painted the background colour: the window opened (just
// after open()), or clearWindow. A recorder starts in the run's background
// colour (its maker gives it DisplayOptions::background).
enum class ClearCause { windowOpened, clearWindow };

class Recorder {
 public:
  virtual ~Recorder() = default;

  virtual void open() {}
  virtual void close() {}
  virtual void screenArea(const ScreenRect& /*area*/) {}
  // The console: the text size, a zone, a line end, a wait for Return (its echo
  // follows as a text).
  virtual void textSize(double /*points*/) {}
  virtual void zone() {}
  virtual void newLine() {}
  virtual void readLine() {}
  virtual void textPosition(double /*x*/, double /*y*/) {}
  // The whole surface painted background.
  virtual void clear(Rgb /*background*/, ClearCause /*cause*/) {}
  virtual void text(const PaintedText& /*text*/) {}
  virtual void segment(const RecordedSegment& /*segment*/) {}
  // A piece of a sample run (Display::drawSampleRun) with the pen it is drawn
  // with: from `from` to the point of sample piece.first, then from each sample
  // to the next. By default each of those segments is handed to segment() in
  // turn, as drawLine of whole pixels hands them; a recorder may take the piece
  // whole, provided it records the same.
  virtual void sampleRun(PixelPoint from, const SampleRun& piece, const RowMap& rowOf, const Pen& pen) {
    PixelPoint prev = from;
    for (int64_t i = piece.first; i <= piece.last; ++i) {
      const PixelPoint next{sampleColumn(piece, static_cast<int32_t>(i)), rowOf(piece.values[i])};
      segment({double(prev.x),
               double(prev.y),
               double(next.x),
               double(next.y),
               {prev.x, prev.y, next.x, next.y, pen}});
      prev = next;
    }
  }
  // A run of points (Display::drawPointRun) with the pen it is drawn with: from
  // `from` to points[0], then from each point to the next. By default each of
  // those segments is handed to segment() in turn, as drawLine of whole pixels
  // hands them; a recorder may take the run whole, provided it records the same.
  virtual void pointRun(PixelPoint from, std::span<const PixelPoint> points, const Pen& pen) {
    PixelPoint prev = from;
    for (const PixelPoint next : points) {
      segment({double(prev.x),
               double(prev.y),
               double(next.x),
               double(next.y),
               {prev.x, prev.y, next.x, next.y, pen}});
      prev = next;
    }
  }
  // The pen: setColour's index (and the colour it gives), setLineWidth,
  // setLineStyle.
  virtual void colour(int32_t /*index*/, Rgb /*rgb*/) {}
  virtual void lineWidth(int32_t /*pixels*/) {}
  virtual void lineStyle(LineStyle /*style*/) {}
  // The run stops after a fatal message; nothing is recorded after it.
  virtual void stop() {}
  // The run is over (a stopped one too): whatever is buffered goes out.
  virtual void endOfRun() {}
};

// The recorders of a run, in the order they are called. Empty costs nothing on the
// drawing road but a test of any().
class RecorderList {
 public:
  RecorderList() = default;
  explicit RecorderList(std::vector<Recorder*> recorders) : recorders_(std::move(recorders)) {
    std::erase(recorders_, nullptr);
    any_ = !recorders_.empty();
  }

  bool any() const { return any_; }
  // Calls call(recorder) on each.
  template <class Call>
  void each(Call call) const {
    for (Recorder* recorder : recorders_) call(*recorder);
  }

 private:
  std::vector<Recorder*> recorders_;
  bool any_ = false;
};

}  // namespace plot
