// The pictures a run draws from what the Display paints (a recorder of it), as
// the outputs ask for them (outputs.h): the PNG at a scale (any PNG of a
// figure), the vector picture for the SVG and the PDF. A PNG at scale 1 without
// --figure needs none: it is the Display's own framebuffer.
//
// For a figure, the last text is held back until something else is painted:
// when the run ends at its closing prompt (the last print item before its last
// wait for Return), that text is the prompt and is left out; the vector
// pictures draw a text repeated at the same place once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "display/display.h"
#include "display/recorder.h"
#include "picture/scaled_picture.h"
#include "picture/vector_picture.h"

namespace plot::render {

// The pictures the outputs want drawn during the run.
struct PictureNeeds {
  bool scaled = false;  // the PNG at a scale of 2 or more, or any PNG of a figure
  bool svg = false;
  bool pdf = false;
};

// A text held back as the Display handed it on, with its own copy of the
// characters.
struct HeldText {
  PaintedText painted;
  std::string characters;
};

class RunPictures final : public Recorder {
 public:
  // Pictures in the colour background until the first clear. Throws
  // std::bad_alloc when the picture at its scale cannot be allocated
  // (scaledPictureFits is checked before).
  RunPictures(int32_t width, int32_t height, int32_t scale, bool figure, PictureNeeds needs, Rgb background);

  bool any() const { return scaled_.has_value() || vector_.has_value(); }

  // What the Display paints.
  void segment(const RecordedSegment& segment) override;
  void text(const PaintedText& text) override;
  void clear(Rgb background, ClearCause cause) override;

  // The end of the run: a held text that is the closing prompt is dropped, any
  // other drawn; the title taken from the prompt's line.
  void finish(const KeyboardWait& wait, bool endedAtWait);

  // The PNG's picture: the one at its scale, else the Display's framebuffer.
  const Framebuffer& png(const Display& display);
  // The vector picture; there when an SVG or a PDF was asked for.
  VectorPicture& vector() { return *vector_; }
  int32_t scale() const { return scale_; }
  // The run's caption, once the run has ended at its closing prompt.
  const std::string& title() const { return title_; }

 private:
  void paint(const PaintedText& text);
  void release();

  std::optional<ScaledPicture> scaled_;
  std::optional<VectorPicture> vector_;
  int32_t scale_ = 1;
  bool figure_ = false;
  std::optional<HeldText> held_;
  std::string title_;
};

}  // namespace plot::render
