#include "tools/plotrender/pictures.h"

#include <string_view>

#include "tools/plotrender/messages.h"

namespace plot::render {

namespace {

// The caption: the closing prompt's console line before the prompt, without
// the blanks around it ("       Pn and Sn phases      type <return> to exit: ").
std::string captionOf(const KeyboardWait& wait) {
  const std::string_view line = std::string_view(wait.line).substr(0, wait.itemStart);
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(line.substr(first, line.find_last_not_of(' ') - first + 1));
}

}  // namespace

RunPictures::RunPictures(int32_t width, int32_t height, int32_t scale, bool figure, PictureNeeds needs,
                         Rgb background)
    : scale_(scale), figure_(figure) {
  if (needs.scaled) scaled_.emplace(width, height, scale, background);
  if (needs.svg || needs.pdf) {
    vector_.emplace(width, height, VectorFiles{needs.svg, needs.pdf, figure, background});
  }
}

void RunPictures::segment(const RecordedSegment& segment) {
  release();
  if (scaled_) scaled_->line(segment.painted);
  if (vector_) vector_->line(segment.painted);
}

void RunPictures::text(const PaintedText& text) {
  if (!figure_) {
    paint(text);
    return;
  }
  if (text.text.empty()) return;  // paints nothing (the echo of an empty answer)
  release();
  held_.emplace(HeldText{text, std::string(text.text)});
  held_->painted.text = held_->characters;
}

void RunPictures::clear(Rgb background, ClearCause cause) {
  release();
  if (scaled_) scaled_->clear(background, cause);
  if (vector_) vector_->clear(background, cause);
}

void RunPictures::finish(const KeyboardWait& wait, bool endedAtWait) {
  if (endedAtWait) title_ = captionOf(wait);
  if (held_ && endedAtWait && held_->characters == wait.item() && held_->painted.x == wait.itemX &&
      held_->painted.y == wait.itemY) {
    held_.reset();
  }
  release();
  if (vector_) vector_->setTitle(title_, std::string(software));
}

const Framebuffer& RunPictures::png(const Display& display) {
  return scaled_ ? scaled_->framebuffer() : display.framebuffer();
}

void RunPictures::paint(const PaintedText& text) {
  if (scaled_) scaled_->text(text);
  if (vector_) vector_->text(text);
}

void RunPictures::release() {
  if (!held_) return;
  paint(held_->painted);
  held_.reset();
}

}  // namespace plot::render
