/*
 * Passes painted segments, texts and clears on to the pictures a run needs or, for a figure, to
 * one recording that becomes pictures only at the end. The constructor picks between the two, and
 * the painting calls then go by whether figure_ is there. finish must run before drawFigure, which
 * draws from the recording and uses the title finish stored. A figure's own pictures exist only
 * once drawFigure has made them.
 */
#include "tools/plotrender/pictures.h"

#include <new>
#include <string_view>

#include "base/convert.h"
#include "tools/plotrender/messages.h"

namespace plot::render {

namespace {

// The caption: the closing prompt's console line before the prompt, without
// the blanks around it ("       Pn and Sn phases      type <return> to exit: ").
std::string captionOf(const KeyboardWait& wait) {
  const std::string_view line = std::string_view(wait.line).substr(0, wait.itemStart);
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // Seven blanks before a 16-character caption give first 7 and last 22, so 22 - 7 + 1 = 16
  // characters are copied.
  return std::string(line.substr(first, line.find_last_not_of(' ') - first + 1));
}

}  // namespace

RunPictures::RunPictures(int32_t width, int32_t height, int32_t scale, bool figure, PictureNeeds needs,
                         Rgb background, Palette palette)
    : needs_(needs), palette_(palette), scale_(scale) {
  if (figure) {
    if (needs.scaled || needs.svg || needs.pdf) figure_.emplace(width, height, background);
    // scaled_ and vector_ stay empty here, as the page size is not known until everything is
    // painted.
    return;
  }
  if (needs.scaled) scaled_.emplace(width, height, scale, background);
  if (needs.svg || needs.pdf)
    vector_.emplace(width, height, VectorFiles{needs.svg, needs.pdf, false, background});
}

void RunPictures::segment(const RecordedSegment& segment) {
  if (figure_) return figure_->segment(segment);
  if (scaled_) scaled_->line(segment.painted);
  if (vector_) vector_->line(segment.painted);
}

void RunPictures::text(const PaintedText& text) {
  if (figure_) return figure_->text(text);
  if (scaled_) scaled_->text(text);
  if (vector_) vector_->text(text);
}

void RunPictures::clear(Rgb background, ClearCause cause) {
  if (figure_) return figure_->clear(background, cause);
  if (scaled_) scaled_->clear(background, cause);
  if (vector_) vector_->clear(background, cause);
}

void RunPictures::finish(const KeyboardWait& wait, bool endedAtWait) {
  if (endedAtWait) title_ = captionOf(wait);
  // The prompt has to go before drawFigure measures the page, or it would count towards the page's
  // size.
  if (figure_ && endedAtWait) figure_->dropLastText(wait.item(), wait.itemX, wait.itemY);
  // A figure has no vector_ yet, so drawFigure sets the title again from title_.
  if (vector_) vector_->setTitle(title_, std::string(plot::render::software));
}

std::optional<std::string> RunPictures::drawFigure() {
  if (!figure_) return std::nullopt;
  const Rgb background = figureColour(palette_, figure_->background());
  if (needs_.scaled) {
    const InkBox page = figure_->page(scale_, palette_);
    // Checked before the allocation below; returning here or from the catch leaves vector_ empty,
    // so vector() must not be called after a message.
    if (!scaledPageFits(page))
      return message::figureTooLarge(scale_, page.width(), page.height(), largestScaledPixels);
    try {
      scaled_.emplace(scale_, page, background);
    } catch (const std::bad_alloc&) {
      return message::noMemoryForFigure(scale_);
    }
    figure_->drawInto(*scaled_, palette_);
  }
  if (needs_.svg || needs_.pdf) {
    // The vector page is measured at scale 1, whatever scale the PNG has.
    const InkBox page = figure_->page(1, palette_);
    vector_.emplace(saturateToInt(page.width()), saturateToInt(page.height()),
                    VectorFiles{needs_.svg, needs_.pdf, true, background, saturateToInt(page.left),
                                saturateToInt(page.top)});
    figure_->drawInto(*vector_, palette_);
    vector_->setTitle(title_, std::string(plot::render::software));
  }
  return std::nullopt;
}

const Framebuffer& RunPictures::png(const Display& display) {
  return scaled_ ? scaled_->framebuffer() : display.framebuffer();
}

std::string RunPictures::software() const {
  // Qualified because the member function software hides the namespace's name here.
  if (!figure_) return std::string(plot::render::software);
  return message::figureSoftware(paletteName(palette_));
}

}  // namespace plot::render
