// The picture of a Display as vector graphics (SVG, PDF), drawn with cairo from what
// it paints (a recorder, display/recorder.h): for papers and reports.
// Only plotrender links this; the window programs never load cairo.
//
// The picture's coordinates are the framebuffer's pixels. A line from end pixel
// (x1, y1) to (x2, y2) with a pen of width w of 1 or 2 is a stroke of width w between
// the centres of the pen squares at its end pixels, carried w / 2 beyond them (the
// squares' reach); with a wider pen it is the polygon the rasterizer fills, the
// union of the pen's squares along the line. So an upright line covers exactly the
// pixels the rasterizer draws, and a slanted one the same pixels to within one. A
// dotted line is dashed in the rasterizer's rhythm: a dot of w steps along the major
// axis, one in every 3 steps, counted from the first end point (with a pen of 3 or
// more the dots touch: a solid line). Text is the embedded DejaVu Sans Mono,
// glyph by glyph at the framebuffer's character cells and baseline, kept as text
// (selectable and searchable in the PDF, which embeds the face). A clear starts the
// picture afresh in its background colour: what was drawn before it is dropped.
//
// Segments of one pen are batched into one path and stroked when the pen changes,
// before text, or when the path grows long; upright segments that follow each other
// in one pixel column with touching rows (a long trace's usual segments) are one
// segment, as in the rasterizer's polylines. Each file asked for is drawn as the
// run goes and kept by cairo until it is written.
//
// End points anywhere in the int32 range and pens of any width are safe: lines and
// polygons are cut to the part that can reach the picture first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "display/recorder.h"
#include "files/byte_sink.h"

namespace plot {

// The PDF page: 40 pixels a centimetre, 101.6 pixels an inch.
inline constexpr double pdfPixelsPerInch = 101.6;

// The files a picture is drawn for, and how.
struct VectorFiles {
  bool svg = false;
  bool pdf = false;
  // A text drawn again with the same characters at the same position, size and
  // colour as one already drawn since the last clear is left out: a figure shows
  // each label once, where the screen overprints it (kalvane's full-scale label,
  // once per trace). Off: every text as the Display paints it.
  bool textOnce = false;
  // The colour of the picture until the first clear, which brings its own: the
  // run's (DisplayOptions::background).
  Rgb background = white;
  // The page's top-left corner in the picture's pixels: a figure's page fitted to
  // what is drawn, which may begin left of or above the Display's picture.
  int32_t originX = 0;
  int32_t originY = 0;
};

class VectorPicture final : public Recorder {
 public:
  // A width x height picture (sizes below 1 count as 1) from the files' origin on,
  // in files.background, for the files asked for. Throws std::runtime_error when the face cannot be set up.
  VectorPicture(int32_t width, int32_t height, VectorFiles files);
  ~VectorPicture() override;
  VectorPicture(const VectorPicture&) = delete;
  VectorPicture& operator=(const VectorPicture&) = delete;

  void segment(const RecordedSegment& segment) override { line(segment.painted); }
  void text(const PaintedText& text) override;
  void clear(Rgb background, ClearCause cause) override;
  // A line between end pixels with its pen, as segment() draws it.
  void line(const PaintedLine& line);

  // The title of the files written from now on: the PDF's Title entry and the
  // SVG's <title> element (UTF-8; control characters become blanks and invalid
  // bytes '?'); none while empty. creator names the program in the PDF.
  void setTitle(std::string title, std::string creator);

  // The picture as it stands, as an SVG of width x height pixels, or a PDF page of
  // width x height pixels at pdfPixelsPerInch, written into sink (an output file's,
  // files/atomic_output.h): once each, when the drawing is done (the file is
  // finished and drawn no more). False when the picture was not drawn for that
  // file, cairo fails, or the sink refuses bytes; what the sink took stays with it.
  bool writeSvg(ByteSink sink);
  bool writePdf(ByteSink sink);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plot
