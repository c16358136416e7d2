// A figure kept for its fitted page (figure.h).
#include "picture/figure.h"

#include <algorithm>
#include <cmath>

#include "base/convert.h"
#include "raster/font.h"

namespace plot {

Figure::Figure(int32_t width, int32_t height, Rgb background)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), background_(background) {}

void Figure::line(const PaintedLine& l) {
  // An upright solid segment that touches the last one in its column joins it.
  if (l.x1 == l.x2 && l.pen.style == LineStyle::solid && !operations_.empty()) {
    Operation& last = operations_.back();
    const PaintedLine& p = last.line;
    if (!last.isText() && p.x1 == p.x2 && p.x1 == l.x1 && p.pen.colour == l.pen.colour &&
        p.pen.width == l.pen.width && p.pen.style == LineStyle::solid) {
      ColumnSpan span{p.x1, std::min(p.y1, p.y2), std::max(p.y1, p.y2)};
      const int32_t top = std::min(l.y1, l.y2);
      const int32_t bottom = std::max(l.y1, l.y2);
      if (span.joins(l.x1, top, bottom)) {
        span.take(top, bottom);
        last.line.y1 = span.top;
        last.line.y2 = span.bottom;
        return;
      }
    }
  }
  Operation op;
  op.line = l;
  operations_.push_back(op);
}

void Figure::text(const PaintedText& t) {
  if (t.text.empty()) return;           // paints nothing (the echo of an empty answer)
  if (texts_.size() >= noText) return;  // more texts than any picture shows
  KeptText kept{t, std::string(t.text)};
  kept.painted.text = {};
  Operation op;
  op.text = static_cast<uint32_t>(texts_.size());
  texts_.push_back(std::move(kept));
  operations_.push_back(op);
}

void Figure::clear(Rgb background, ClearCause) {
  background_ = background;
  operations_.clear();
  texts_.clear();
}

bool Figure::dropLastText(std::string_view text, int32_t x, int32_t y) {
  if (operations_.empty()) return false;
  const Operation& last = operations_.back();
  if (!last.isText()) return false;
  const KeptText& kept = texts_[last.text];
  if (kept.characters != text || kept.painted.x != x || kept.painted.y != y) return false;
  operations_.pop_back();
  texts_.pop_back();
  return true;
}

InkBox Figure::reach() const {
  return {-int64_t{width_}, -int64_t{height_}, 2 * int64_t{width_} - 1, 2 * int64_t{height_} - 1};
}

namespace {

// The box (inclusive) at scale k of a box at scale 1: pixel v is the block
// k v .. k v + k - 1.
InkBox scaled(const InkBox& box, int64_t k) {
  if (box.empty()) return {};
  return {k * box.left, k * box.top, k * box.right + k - 1, k * box.bottom + k - 1};
}

}  // namespace

std::optional<PaintedLine> Figure::keyOf(const PaintedText& t, std::string_view characters, Palette palette) {
  const auto dash = figureDash(palette, t.colour);
  if (!dash) return std::nullopt;
  // Three whole dashes, from the first that starts a cell or more after the text.
  const int64_t period = int64_t{dash->on} + dash->off;
  const int64_t after = t.x + int64_t{Font::cellCount(characters) + 1} * t.cellWidth;
  const int64_t from = after + (period - ((after % period) + period) % period) % period;
  const int64_t length = 3 * period - dash->off - 1;
  const int64_t y = t.y + int64_t{t.ascender} - pixelOf(0.27 * t.emPixels);
  PaintedLine key;
  key.x1 = saturateToInt(from);
  key.x2 = saturateToInt(from + length);
  key.y1 = key.y2 = saturateToInt(y);
  key.pen.colour = t.colour;
  return key;
}

InkBox Figure::inkBox(int32_t scale, Palette palette) const {
  const int64_t k = std::clamp(scale, 1, 64);
  Font font(static_cast<int32_t>(k));
  InkBox box;
  // The pen's square covers v - (w - 1) / 2 .. v + w / 2 around end pixel v, and
  // pixel v is the block k v .. k v + k - 1 of the larger picture.
  const auto takeLine = [&](const PaintedLine& l) {
    const int64_t w = std::max(l.pen.width, 1);
    const InkBox square{std::min<int64_t>(l.x1, l.x2) - (w - 1) / 2,
                        std::min<int64_t>(l.y1, l.y2) - (w - 1) / 2, std::max<int64_t>(l.x1, l.x2) + w / 2,
                        std::max<int64_t>(l.y1, l.y2) + w / 2};
    box.take(scaled(square.within(reach()), k));
  };
  for (const Operation& op : operations_) {
    if (!op.isText()) {
      takeLine(op.line);
      continue;
    }
    const KeptText& kept = texts_[op.text];
    const PaintedText& t = kept.painted;
    font.setSize(t.points);
    box.take(font.inkOnGrid(k * t.x, k * (int64_t{t.y} + t.ascender), k * t.cellWidth, kept.characters));
    if (const auto key = keyOf(t, kept.characters, palette)) takeLine(*key);
  }
  return box.within(scaled(reach(), k));
}

InkBox Figure::page(int32_t scale, Palette palette) const {
  const int64_t k = std::clamp(scale, 1, 64);
  const InkBox ink = inkBox(scale, palette);
  if (ink.empty()) return {0, 0, k * width_ - 1, k * height_ - 1};
  const int64_t margin = k * figureMarginPixels;
  return {ink.left - margin, ink.top - margin, ink.right + margin, ink.bottom + margin};
}

void Figure::drawLine(const PaintedLine& line, Palette palette, void* target,
                      void (*draw)(void*, const PaintedLine&)) const {
  PaintedLine l = line;
  l.pen.colour = figureColour(palette, line.pen.colour);
  const auto dash = figureDash(palette, line.pen.colour);
  if (!dash) {
    draw(target, l);
    return;
  }
  if (l.x1 == l.x2) {
    if (dash->draws(l.x1)) draw(target, l);
    return;
  }
  // The runs of drawn columns within the reach, each from the row where the line
  // enters its first column to the row where it leaves its last one.
  const double x1 = l.x1;
  const double x2 = l.x2;
  const double slope = (static_cast<double>(l.y2) - l.y1) / (x2 - x1);
  const auto rowAt = [&](double x) { return pixelOf(l.y1 + (x - x1) * slope); };
  const int64_t lo = std::max<int64_t>(std::min(l.x1, l.x2), reach().left);
  const int64_t hi = std::min<int64_t>(std::max(l.x1, l.x2), reach().right);
  const double from = std::min(x1, x2);
  const double to = std::max(x1, x2);
  for (int64_t c = lo; c <= hi;) {
    if (!dash->draws(c)) {
      ++c;
      continue;
    }
    int64_t e = c;
    while (e + 1 <= hi && dash->draws(e + 1)) ++e;
    PaintedLine piece = l;
    piece.x1 = static_cast<int32_t>(c);
    piece.x2 = static_cast<int32_t>(e);
    piece.y1 = rowAt(std::max(from, static_cast<double>(c) - 0.5));
    piece.y2 = rowAt(std::min(to, static_cast<double>(e) + 0.5));
    draw(target, piece);
    c = e + 1;
  }
}

}  // namespace plot
