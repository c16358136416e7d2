// The pictures a run draws from what the Display paints (a recorder of it), as
// the outputs ask for them (outputs.h): the PNG at a scale, the vector picture
// for the SVG and the PDF. A PNG at scale 1 without --figure needs none: it is
// the Display's own framebuffer.
//
// A figure is kept as it is painted after the last clear (picture/figure.h) and
// drawn when the run ends (drawFigure): each picture on a page fitted to what is
// drawn at its scale, with a margin of 4 mm on every side, in the figure's
// palette. When the run ends at its closing prompt (the last print item before
// its last wait for Return), that text is left out; the vector pictures draw a
// text repeated at the same place once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "display/display.h"
#include "display/recorder.h"
#include "picture/figure.h"
#include "picture/figure_palette.h"
#include "picture/scaled_picture.h"
#include "picture/vector_picture.h"

namespace plot::render {

// The pictures the outputs want drawn.
struct PictureNeeds {
  bool scaled = false;  // the PNG at a scale of 2 or more, or any PNG of a figure
  bool svg = false;
  bool pdf = false;
};

class RunPictures final : public Recorder {
 public:
  // Pictures in the colour background until the first clear. Throws
  // std::bad_alloc when the picture at its scale cannot be allocated
  // (scaledPictureFits is checked before).
  RunPictures(int32_t width, int32_t height, int32_t scale, bool figure, PictureNeeds needs, Rgb background,
              Palette palette = Palette::classic);

  bool any() const { return scaled_.has_value() || vector_.has_value() || figure_.has_value(); }

  // What the Display paints.
  void segment(const RecordedSegment& segment) override;
  void text(const PaintedText& text) override;
  void clear(Rgb background, ClearCause cause) override;

  // The end of the run: the closing prompt left out of a figure; the title taken
  // from the prompt's line.
  void finish(const KeyboardWait& wait, bool endedAtWait);
  // A figure's pictures, each drawn on its page; a message when the PNG's page
  // would be too large or cannot be allocated. Nothing to do for other runs.
  std::optional<std::string> drawFigure();

  // The PNG's picture: the one at its scale, else the Display's framebuffer.
  const Framebuffer& png(const Display& display);
  // The vector picture; there when an SVG or a PDF was asked for.
  VectorPicture& vector() { return *vector_; }
  int32_t scale() const { return scale_; }
  // The run's caption, once the run has ended at its closing prompt.
  const std::string& title() const { return title_; }
  // The PNG's Software text: the program, and for a figure its palette.
  std::string software() const;

 private:
  std::optional<ScaledPicture> scaled_;
  std::optional<VectorPicture> vector_;
  std::optional<Figure> figure_;
  PictureNeeds needs_;
  Palette palette_ = Palette::classic;
  int32_t scale_ = 1;
  std::string title_;
};

}  // namespace plot::render
