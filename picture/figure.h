// A figure: what the Display paints after its last clear, kept as it is recorded
// (display/recorder.h) so that it can be drawn at the end of the run on a page
// fitted to it, at the figure's palette.
//
// The page is the box of every pixel the figure paints, measured from the kept
// operations, not from pixels: a line's pen squares at its end pixels, a text's
// glyphs as the font paints them (raster/font.h, inkOnGrid), each at the scale of
// the picture it is drawn for; then a margin on every side. Text reaching past the
// Display's edges (a long legend line, the last tick label) is on the page whole;
// the box is cut to the Display's picture grown by its own size on every side
// (reach), beyond which nothing is drawn.
//
// Upright segments of one solid pen that follow each other in one pixel column
// with touching rows are kept as one (they paint the same pixels), so a long
// trace keeps about two operations a column.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/recorder.h"
#include "picture/figure_palette.h"
#include "raster/font.h"

namespace plot {

// A figure's margin of white on every side: 4 mm at 40 pixels a centimetre.
inline constexpr int32_t figureMarginPixels = 16;

class Figure final : public Recorder {
 public:
  // For a Display of width x height pixels, in the colour background until the
  // first clear.
  Figure(int32_t width, int32_t height, Rgb background = white);

  void segment(const RecordedSegment& segment) override { line(segment.painted); }
  void text(const PaintedText& text) override;
  void clear(Rgb background, ClearCause cause) override;
  void line(const PaintedLine& line);

  // The colour of the page: the last clear's.
  Rgb background() const { return background_; }

  // Leaves out the last operation when it is this text at (x, y): the closing
  // prompt of a run that ended at it. True when it was.
  bool dropLastText(std::string_view text, int32_t x, int32_t y);

  // The box of the ink at palette in the pixels of the picture drawn scale times
  // larger (scaled_picture.h), cut to the reach; empty when nothing is drawn.
  InkBox inkBox(int32_t scale, Palette palette) const;
  // The page at that scale: the ink box with the margin (scale times larger) on
  // every side; the Display's own picture when nothing is drawn. Ink is what
  // differs from the background.
  InkBox page(int32_t scale, Palette palette) const;

  // Draws every operation into target (a picture: clear, line and text; first a
  // clear to the page's background), each
  // colour as palette has it, lines of a colour with a dash cue cut to the columns
  // it draws. A text in such a colour (kalvane's legend line of a dashed trace)
  // gets its key: a short line of that dash one cell after its end, at the
  // height of its small letters' middle.
  template <class Target>
  void drawInto(Target& target, Palette palette) const;

 private:
  // A line, or the text texts_[text]: small, as a curve may keep a million.
  static constexpr uint32_t noText = UINT32_MAX;
  struct Operation {
    PaintedLine line;
    uint32_t text = noText;
    bool isText() const { return text != noText; }
  };
  // A text with its own characters (painted.text is set from them when drawn).
  struct KeptText {
    PaintedText painted;
    std::string characters;
  };
  // The reach in the Display's pixels.
  InkBox reach() const;
  // The key of a text in a dashed colour; none for any other.
  static std::optional<PaintedLine> keyOf(const PaintedText& text, std::string_view characters,
                                          Palette palette);
  void drawLine(const PaintedLine& line, Palette palette, void* target,
                void (*draw)(void*, const PaintedLine&)) const;

  int32_t width_ = 1;
  int32_t height_ = 1;
  Rgb background_ = white;
  std::vector<Operation> operations_;
  std::vector<KeptText> texts_;
};

template <class Target>
void Figure::drawInto(Target& target, Palette palette) const {
  const auto drawLine = [](void* t, const PaintedLine& l) { static_cast<Target*>(t)->line(l); };
  target.clear(figureColour(palette, background_), ClearCause::clearWindow);
  for (const Operation& op : operations_) {
    if (op.isText()) {
      const KeptText& kept = texts_[op.text];
      PaintedText text = kept.painted;
      text.text = kept.characters;
      text.colour = figureColour(palette, text.colour);
      target.text(text);
      if (const auto key = keyOf(kept.painted, kept.characters, palette))
        this->drawLine(*key, palette, &target, drawLine);
    } else {
      this->drawLine(op.line, palette, &target, drawLine);
    }
  }
}

}  // namespace plot
