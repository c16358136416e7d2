// The console of a Display (text_console.h).
#include "display/text_console.h"

#include <algorithm>
#include <ostream>
#include <utility>

#include "base/convert.h"
#include "display/painter.h"
#include "display/run_end.h"
#include "display/window_pump.h"
#include "raster/font.h"

namespace plot {
namespace {

// Keeps a console's print position in pixels beside the same line as text. Printing and zones
// advance both, and ending a line sends the text to the transcript, if there is one, and moves the
// position down. Waiting for Return first snapshots the unfinished line, then takes a prepared
// answer or runs a key loop until Return or quit.
constexpr int32_t zoneCells = 14;

}  // namespace

TextConsole::TextConsole(std::ostream* transcript, std::vector<std::string> answers)
    : transcript_(transcript), answers_(std::move(answers)) {}

void TextConsole::print(Painter& painter, std::string_view text) {
  // Taken before the text is appended and the position moves, so a later wait can tell where this
  // item begins.
  itemStart_ = line_.size();
  itemX_ = printX_;
  itemY_ = printY_;
  const int32_t advance = painter.paintText(printX_, printY_, text, TextSource::print);
  printX_ = saturateToInt(int64_t{printX_} + advance);
  line_ += text;
  cells_ += Font::cellCount(text);
  lineOpen_ = true;
}

void TextConsole::zone(int32_t cellWidth) {
  const int64_t zoneWidth = int64_t{zoneCells} * cellWidth;
  // A position already on a boundary still moves a whole zone: with cells 8 wide a zone is 112, so
  // 112 goes to 224 and 111 to 112. The text is padded by its own count, because setPosition moves
  // the pixels alone.
  printX_ = saturateToInt((floorDiv(int64_t{printX_}, zoneWidth) + 1) * zoneWidth);
  const int64_t cells = (cells_ / zoneCells + 1) * zoneCells;
  line_.append(static_cast<std::size_t>(cells - cells_), ' ');
  cells_ = cells;
  lineOpen_ = true;
}

// The console line ends: into the transcript, and kept for a fatal stop.
void TextConsole::endLine() {
  if (transcript_ != nullptr) {
    transcript_->write(line_.data(), static_cast<std::streamsize>(line_.size()));
    transcript_->put('\n');
  }
  lastLine_.swap(line_);
  line_.clear();
  cells_ = 0;
  lineOpen_ = false;
  itemStart_ = 0;
}

void TextConsole::newLine(int32_t lineHeight) {
  endLine();
  printX_ = 0;
  printY_ = saturateToInt(int64_t{printY_} + lineHeight);
}

void TextConsole::clear() {
  // With no line open, endLine would write a blank line and replace lastLine_ with an empty one.
  if (lineOpen_) endLine();
  if (transcript_ != nullptr) transcript_->write("\f\n", 2);
  printX_ = 0;
  printY_ = 0;
}

std::string TextConsole::readLine(Painter& painter, WindowPump& pump, bool headless) {
  lastWait_.line = line_;
  // finish empties line_ but leaves itemStart_, so the cap keeps item() within the string.
  lastWait_.itemStart = std::min(itemStart_, line_.size());
  lastWait_.itemX = itemX_;
  lastWait_.itemY = itemY_;
  if (headless) {
    std::string answer;
    // Once the answers run out, each further wait gets an empty line. The echo is only painted: it
    // enters neither line_ nor the print position.
    if (nextAnswer_ < answers_.size()) answer = answers_[nextAnswer_++];
    painter.paintText(printX_, printY_, answer, TextSource::echo);
    return answer;
  }
  // No window to type into.
  if (!pump.isOpen()) return {};

  // While the line is typed the window shows it over the picture, so Backspace can
  // take characters back; the picture takes the line once Return ends it.
  pump.present(painter.framebuffer());
  Framebuffer shown = painter.framebuffer();
  std::string line;
  for (;;) {
    WindowEvent event = pump.waitEvent(shown);
    switch (event.kind) {
      case WindowEvent::Kind::text:
        line += event.text;
        break;
      case WindowEvent::Kind::backspace: {
        if (line.empty()) continue;
        // Finds where the last character starts, so that all its bytes go: "aé" is three bytes,
        // last ends at 1 and "a" remains.
        std::size_t last = 0;
        for (std::size_t pos = 0; pos < line.size();) {
          last = pos;
          nextCodePoint(line, pos);
        }
        line.erase(last);
        break;
      }
      case WindowEvent::Kind::enter:
        pump.restartClock();
        painter.paintText(printX_, printY_, line, TextSource::echo);
        return line;
      case WindowEvent::Kind::quit:
        throw RunEnd{0};
      case WindowEvent::Kind::none:
        continue;
    }
    painter.previewText(shown, printX_, printY_, line);
    pump.present(shown);
  }
}

void TextConsole::finish() {
  if (lineOpen_ && transcript_ != nullptr) {
    transcript_->write(line_.data(), static_cast<std::streamsize>(line_.size()));
    transcript_->put('\n');
  }
  if (lineOpen_) {
    // The line does not pass to lastLine_ here, so stopMessage has to be read before this call.
    line_.clear();
    cells_ = 0;
    lineOpen_ = false;
  }
  if (transcript_ != nullptr) transcript_->flush();
}

}  // namespace plot
