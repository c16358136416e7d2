// The Display (display.h): console and drawing surface over one framebuffer, in a
// window or headless.
//
// Sections:
//   2. Life of the window: open, close, screen area, the long-drawing pump
//   3. Console: print items, zones, line ends, keyboard lines
//   4. Drawing: clear, text, lines, the pen
//   5. End of the run: info values, stopRun, finishRecording
#include "display/display.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iostream>
#include <ostream>

#include "base/convert.h"
#include "base/text.h"
#include "base/version.h"
#include "raster/font.h"

namespace plot {
namespace {

constexpr int32_t zoneCells = 14;

// Window mode: the clock is read every pumpCalls draw calls (display.h), and the
// window handles its events when pumpInterval has passed since it last did.
constexpr int64_t pumpIntervalNs = 100'000'000;

int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t floorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

// ---------------------------------------------------------------------------
// 2. Life of the window
// ---------------------------------------------------------------------------

Display::Display(DisplayOptions options)
    : options_(std::move(options)), recorders_(options_.recorders), font_(std::make_unique<Font>()) {
  font_->setSize(10);
  if (options_.headless) {
    framebuffer_ = Framebuffer(options_.screenWidth, options_.screenHeight, options_.background);
    blank_ = true;
  }
}

// A framebuffer of that size (sizes below 1 count as 1) in the background colour:
// the one there is, when it has the size already, so a headless run allocates and
// fills it once.
void Display::resetFramebuffer(int32_t width, int32_t height) {
  const int32_t w = std::max<int32_t>(width, 1);
  const int32_t h = std::max<int32_t>(height, 1);
  if (framebuffer_.width() != w || framebuffer_.height() != h) {
    lines_.forget();
    framebuffer_ = Framebuffer(w, h, options_.background);
    blank_ = true;
  }
  paintBackground(ClearCause::windowOpened);
}

// The gathered segments are covered by the background anyway.
void Display::paintBackground(ClearCause cause) {
  lines_.forget();
  recorders_.each([&](Recorder& r) { r.clear(options_.background, cause); });
  if (!blank_) framebuffer_.fill(options_.background);
  blank_ = true;
}

Display::~Display() = default;

void Display::openWindow() {
  recorders_.each([](Recorder& r) { r.open(); });
  if (options_.headless) {
    resetFramebuffer(options_.screenWidth, options_.screenHeight);
    return;
  }
  if (!window_) window_ = std::make_unique<Window>();
  const ScreenRect area = window_->open(options_.programName);
  resetFramebuffer(area.width, area.height);
  windowOpen_ = true;
  window_->present(framebuffer_);
  lastPumpNs_ = steadyNs();
}

void Display::closeWindow() {
  recorders_.each([](Recorder& r) { r.close(); });
  flushLines();
  if (windowOpen_) window_->close();
  windowOpen_ = false;
}

ScreenRect Display::screenArea() {
  ScreenRect area{0, 0, options_.screenWidth, options_.screenHeight};
  if (!options_.headless) {
    if (!window_) window_ = std::make_unique<Window>();
    area = window_->usableBounds();
  }
  recorders_.each([&](Recorder& r) { r.screenArea(area); });
  return area;
}

// While a program draws, the window shows the picture so far and stays responsive.
void Display::pumpWindow() {
  drawCalls_ = 0;
  const int64_t now = steadyNs();
  if (now - lastPumpNs_ < pumpIntervalNs) return;
  lastPumpNs_ = now;
  if (window_->pollQuit(surface())) throw RunEnd{0};
}

// ---------------------------------------------------------------------------
// 3. Console
// ---------------------------------------------------------------------------

void Display::setTextSize(double points) {
  recorders_.each([&](Recorder& r) { r.textSize(points); });
  font_->setSize(points);
}

int32_t Display::lineHeight() const { return font_->lineHeight(); }

int32_t Display::paintText(int32_t x, int32_t y, std::string_view text, TextSource source, double givenX,
                           double givenY) {
  if (recorders_.any()) {
    const PaintedText painted{x,
                              y,
                              font_->ascender(),
                              font_->cellWidth(),
                              font_->size(),
                              font_->emPixels(),
                              lines_.pen().colour,
                              text,
                              font_->inkBox(x, y, text),
                              source,
                              givenX,
                              givenY};
    recorders_.each([&](Recorder& r) { r.text(painted); });
  }
  return font_->drawText(surface(), x, y, text, lines_.pen().colour);
}

void Display::printItem(std::string_view text) {
  itemStart_ = consoleLine_.size();
  itemX_ = printX_;
  itemY_ = printY_;
  const int32_t advance = paintText(printX_, printY_, text, TextSource::print, printX_, printY_);
  printX_ = saturateToInt(int64_t{printX_} + advance);
  consoleLine_ += text;
  consoleCells_ += Font::cellCount(text);
  lineOpen_ = true;
}

void Display::printText(std::string_view text) { printItem(text); }
void Display::printInteger(int32_t n) { printItem(formatNumber(n)); }
void Display::printReal(double x) { printItem(formatNumber(x)); }

void Display::printZone() {
  recorders_.each([](Recorder& r) { r.zone(); });
  const int64_t zoneWidth = int64_t{zoneCells} * font_->cellWidth();
  printX_ = saturateToInt((floorDiv(printX_, zoneWidth) + 1) * zoneWidth);
  const int64_t cells = (consoleCells_ / zoneCells + 1) * zoneCells;
  consoleLine_.append(static_cast<std::size_t>(cells - consoleCells_), ' ');
  consoleCells_ = cells;
  lineOpen_ = true;
}

// The console line ends: into the transcript, and kept for stopRun.
void Display::endConsoleLine() {
  if (options_.transcript != nullptr) {
    options_.transcript->write(consoleLine_.data(), static_cast<std::streamsize>(consoleLine_.size()));
    options_.transcript->put('\n');
  }
  lastConsoleLine_.swap(consoleLine_);
  consoleLine_.clear();
  consoleCells_ = 0;
  lineOpen_ = false;
  itemStart_ = 0;
}

void Display::newLine() {
  recorders_.each([](Recorder& r) { r.newLine(); });
  endConsoleLine();
  printX_ = 0;
  printY_ = saturateToInt(int64_t{printY_} + font_->lineHeight());
}

std::string Display::readKeyboardLine() {
  recorders_.each([](Recorder& r) { r.readLine(); });
  lastWait_.line = consoleLine_;
  lastWait_.itemStart = std::min(itemStart_, consoleLine_.size());
  lastWait_.itemX = itemX_;
  lastWait_.itemY = itemY_;
  if (options_.headless) {
    std::string answer;
    if (nextAnswer_ < options_.keyboardAnswers.size()) answer = options_.keyboardAnswers[nextAnswer_++];
    paintText(printX_, printY_, answer, TextSource::echo, printX_, printY_);
    return answer;
  }
  // No window to type into.
  if (!windowOpen_) return {};

  // The echo is drawn over a copy of the picture taken before it, so Backspace can
  // take characters back.
  window_->present(surface());
  const Framebuffer saved = framebuffer_;
  std::string line;
  for (;;) {
    WindowEvent event = window_->waitEvent(framebuffer_, -1);
    switch (event.kind) {
      case WindowEvent::Kind::text:
        line += event.text;
        break;
      case WindowEvent::Kind::backspace: {
        if (line.empty()) continue;
        std::size_t last = 0;
        for (std::size_t pos = 0; pos < line.size();) {
          last = pos;
          nextCodePoint(line, pos);
        }
        line.erase(last);
        break;
      }
      case WindowEvent::Kind::enter:
        lastPumpNs_ = steadyNs();
        return line;
      case WindowEvent::Kind::quit:
        throw RunEnd{0};
      case WindowEvent::Kind::none:
        continue;
    }
    framebuffer_ = saved;
    font_->drawText(framebuffer_, printX_, printY_, line, lines_.pen().colour);
    window_->present(framebuffer_);
  }
}

// ---------------------------------------------------------------------------
// 4. Drawing
// ---------------------------------------------------------------------------

void Display::clearWindow() {
  if (lineOpen_) endConsoleLine();
  if (options_.transcript != nullptr) options_.transcript->write("\f\n", 2);
  paintBackground(ClearCause::clearWindow);
  printX_ = 0;
  printY_ = 0;
}

void Display::setTextPosition(double x, double y) {
  recorders_.each([&](Recorder& r) { r.textPosition(x, y); });
  printX_ = pixelOf(x);
  printY_ = pixelOf(y);
}

void Display::drawText(double x, double y, std::string_view text) {
  paintText(pixelOf(x), pixelOf(y), text, TextSource::drawText, x, y);
  keepWindowAlive();
}

PixelPoint Display::drawSampleRun(PixelPoint from, const SampleRun& run, const RowMap& rowOf) {
  if (run.last < run.first) return from;
  blank_ = false;
  // The window's clock is looked at between pieces of samplesAPiece samples, as
  // drawLine looks at it every pumpCalls segments.
  constexpr int64_t samplesAPiece = int64_t{1} << 16;
  PixelPoint end = from;
  for (int64_t first = run.first; first <= run.last; first += samplesAPiece) {
    const int64_t last = std::min<int64_t>(first + samplesAPiece - 1, run.last);
    const SampleRun piece{run.values, static_cast<int32_t>(first), static_cast<int32_t>(last), run.x0,
                          run.dx};
    if (recorders_.any()) recorders_.each([&](Recorder& r) { r.sampleRun(end, piece, rowOf, lines_.pen()); });
    end = lines_.sampleRun(framebuffer_, end, piece, rowOf);
    if (windowOpen_) pumpWindow();
  }
  return end;
}

void Display::setLineStyle(LineStyle style) {
  recorders_.each([&](Recorder& r) { r.lineStyle(style); });
  Pen pen = lines_.pen();
  pen.style = style;
  setPen(pen);
}

void Display::setLineWidth(int32_t pixels) {
  recorders_.each([&](Recorder& r) { r.lineWidth(pixels); });
  Pen pen = lines_.pen();
  pen.width = pixels;
  setPen(pen);
}

void Display::setColour(int32_t index) {
  Pen pen = lines_.pen();
  pen.colour = palette[static_cast<std::size_t>(((index % 16) + 16) % 16)];
  recorders_.each([&](Recorder& r) { r.colour(index, pen.colour); });
  setPen(pen);
}

// ---------------------------------------------------------------------------
// 5. End of the run
// ---------------------------------------------------------------------------

std::string Display::infoText() { return options_.programName + " " + PLOT_VERSION; }

std::string Display::infoValue() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(buffer, length);
}

void Display::stopRun() {
  recorders_.each([](Recorder& r) { r.stop(); });
  // The message was printed and its line ended just before; an unfinished line is
  // the message itself.
  const std::string& message = lineOpen_ ? consoleLine_ : lastConsoleLine_;
  if (!message.empty()) {
    std::cerr.write(message.data(), static_cast<std::streamsize>(message.size()));
    std::cerr.put('\n');
    std::cerr.flush();
  }
  if (windowOpen_) {
    // The window stays open showing the message until Return, Escape or close.
    window_->present(surface());
    for (;;) {
      const WindowEvent event = window_->waitEvent(framebuffer_, -1);
      if (event.kind == WindowEvent::Kind::enter || event.kind == WindowEvent::Kind::quit) break;
    }
  }
  throw RunEnd{1};
}

void Display::finishRecording() {
  if (lineOpen_ && options_.transcript != nullptr) {
    options_.transcript->write(consoleLine_.data(), static_cast<std::streamsize>(consoleLine_.size()));
    options_.transcript->put('\n');
  }
  if (lineOpen_) {
    consoleLine_.clear();
    consoleCells_ = 0;
    lineOpen_ = false;
  }
  if (options_.transcript != nullptr) options_.transcript->flush();
  recorders_.each([](Recorder& r) { r.endOfRun(); });
}

}  // namespace plot
